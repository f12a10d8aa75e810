// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/boundedleastsquares.h"
#include "core/fitting/columnbasis.h"
#include "core/fitting/densityfit.h"
#include "core/fitting/densityfitcolumns.h"
#include "core/fitting/densityfitsetup.h"
#include "core/fitting/fitbody.h"
#include "core/kernels/effectevaluation.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "core/observations/regionalfield.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {
// Marks a side with no bound in the bound vectors below; bruteForceBounded never pins a variable
// to it.
constexpr double inf = std::numeric_limits<double>::infinity();
using LongMatrix = std::vector<std::vector<long double>>;

// Least squares by the normal equations in long double with Gaussian elimination: a path
// that shares nothing with the solver under test. Columns are scaled to unit maximum first,
// which keeps A^T A well inside long double's reach for the small fixtures used here.
std::vector<double> referenceLeastSquares(const LongMatrix& columns, const std::vector<double>& b) {
    // columns[j] is column j of A with m entries, so A is given column by column.
    const size_t n = columns.size();
    const size_t m = b.size();
    // Each column is divided by its largest magnitude; an all-zero column keeps scale 1 so nothing
    // divides by zero.
    std::vector<long double> scale(n, 1.0L);
    for (size_t j = 0; j < n; ++j) {
        long double largest = 0;
        for (long double v : columns[j])
            largest = std::max(largest, std::fabs(v));
        scale[j] = largest > 0 ? largest : 1.0L;
    }
    // Augmented normal equations: n rows of D^-1 A^T A D^-1 with D^-1 A^T b in the last column,
    // where D holds the scales.
    LongMatrix ata(n, std::vector<long double>(n + 1, 0.0L));
    for (size_t r = 0; r < n; ++r) {
        // Entry (r, c) is the dot product of scaled columns r and c over all m rows.
        for (size_t c = 0; c < n; ++c)
            for (size_t i = 0; i < m; ++i)
                ata[r][c] += columns[r][i] / scale[r] * columns[c][i] / scale[c];
        // Right-hand side: scaled column r against b, which itself is not scaled.
        for (size_t i = 0; i < m; ++i)
            ata[r][n] += columns[r][i] / scale[r] * b[i];
    }
    // Gauss-Jordan with partial pivoting: after step k, column k is zero in every row but k.
    for (size_t k = 0; k < n; ++k) {
        size_t pivot = k;
        for (size_t r = k + 1; r < n; ++r)
            if (std::fabs(ata[r][k]) > std::fabs(ata[pivot][k]))
                pivot = r;
        // Swapping whole rows carries the right-hand side along, since it sits in column n of each
        // row.
        std::swap(ata[k], ata[pivot]);
        for (size_t r = 0; r < n; ++r) {
            if (r == k)
                continue;
            const long double f = ata[r][k] / ata[k][k];
            // Starting at column k is enough because the columns before k in row k are already
            // zero.
            for (size_t c = k; c <= n; ++c)
                ata[r][c] -= f * ata[k][c];
        }
    }
    std::vector<double> x(n);
    for (size_t j = 0; j < n; ++j)
        x[j] = static_cast<double>(ata[j][n] / ata[j][j] / scale[j]);
    return x;
}

// Residual sum of squares ||b - A x||^2 with A given by columns, accumulated in long double.
double objective(const LongMatrix& columns, const std::vector<double>& b,
                 const std::vector<double>& x) {
    long double sum = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        long double r = b[i];
        for (size_t j = 0; j < x.size(); ++j)
            r -= columns[j][i] * x[j];
        sum += r * r;
    }
    return static_cast<double>(sum);
}

// The bounded optimum by trying every assignment of free / lower / upper to the variables
// and keeping the best feasible one; exponential, but exact and independent.
std::vector<double> bruteForceBounded(const LongMatrix& columns, const std::vector<double>& b,
                                      const std::vector<double>& lower,
                                      const std::vector<double>& upper) {
    const size_t n = columns.size();
    // Three states per variable give 3^n cases: 81 for four bodies, 243 for five unknowns.
    size_t combinations = 1;
    for (size_t j = 0; j < n; ++j)
        combinations *= 3;
    // best stays empty until a feasible case is found, and is returned empty if none is.
    std::vector<double> best;
    double bestValue = inf;
    for (size_t code = 0; code < combinations; ++code) {
        std::vector<int> state(n);
        size_t c = code;
        bool possible = true;
        // The case number read in base 3, one digit per variable: 0 free, 1 at lower, 2 at upper.
        // For n = 2, code 5 gives digits 2 then 1: x0 at upper, x1 at lower.
        for (size_t j = 0; j < n; ++j, c /= 3) {
            state[j] = static_cast<int>(c % 3);
            // A variable cannot sit on an infinite bound, so such cases are skipped.
            if ((state[j] == 1 && !std::isfinite(lower[j])) ||
                (state[j] == 2 && !std::isfinite(upper[j])))
                possible = false;
        }
        if (!possible)
            continue;
        // Pinned variables take their bound values exactly and move to the right-hand side,
        // leaving an unbounded problem in the free ones.
        std::vector<double> x(n, 0.0);
        std::vector<double> rhs = b;
        LongMatrix freeColumns;
        for (size_t j = 0; j < n; ++j) {
            if (state[j] == 0) {
                freeColumns.push_back(columns[j]);
                continue;
            }
            x[j] = state[j] == 1 ? lower[j] : upper[j];
            for (size_t i = 0; i < b.size(); ++i)
                rhs[i] -= static_cast<double>(columns[j][i] * x[j]);
        }
        // With every variable pinned there is nothing left to solve.
        const std::vector<double> z =
            freeColumns.empty() ? std::vector<double>{} : referenceLeastSquares(freeColumns, rhs);
        bool feasible = true;
        // k walks z in the order the free columns were pushed, which is increasing j.
        for (size_t j = 0, k = 0; j < n; ++j) {
            if (state[j] != 0)
                continue;
            x[j] = z[k++];
            // A free value may pass its bound by 1e-9 of the bound's size, so one landing on a
            // bound up to rounding still counts; a bound of 0 gets no slack.
            feasible = feasible && x[j] >= lower[j] - 1e-9 * std::fabs(lower[j]) &&
                       x[j] <= upper[j] + 1e-9 * std::fabs(upper[j]);
        }
        // The objective is taken over all columns with pinned and free values together, so every
        // case is compared on the same misfit.
        const double value = objective(columns, b, x);
        // Strict less-than keeps the first of equal cases; infeasible cases never win.
        if (feasible && value < bestValue) {
            bestValue = value;
            best = x;
        }
    }
    return best;
}

void closeRelative(double actual, double expected, double tolerance, const char* what) {
    // Relative error; for an expected 0 the 1e-300 floor leaves only an actual value of
    // essentially 0 within any practical tolerance.
    const double error = std::fabs(actual - expected) / std::max(std::fabs(expected), 1e-300);
    QVERIFY2(error <= tolerance, qPrintable(QStringLiteral("%1: %2 against %3 (relative %4)")
                                                .arg(QLatin1String(what))
                                                .arg(actual, 0, 'g', 17)
                                                .arg(expected, 0, 'g', 17)
                                                .arg(error)));
}

// A line of stations over one body of each kind; `scale` multiplies every value so a model
// 20 % off can be set beside the true one. With `finite` the cylinder and the prism end along
// their strike.
struct Scene {
    std::vector<std::unique_ptr<MassItem>> items;
    std::vector<Point3D> stations;
    std::vector<double> empirical;

    // scale multiplies every body's fitted value; at scale 1 they are sphere 450, cylinder -250,
    // prism -320 and cloud 3e9 per point, which the bounds and expectations below rely on.
    explicit Scene(double scale = 1.0, bool finite = false) {
        // 61 stations from x = -3000 to 3000 in steps of 100, y wobbling within ±10 and z stepping
        // 0, 5, ..., 30 by i % 7.
        for (int i = 0; i < 61; ++i)
            stations.emplace_back(-3000.0 + 100.0 * i, 10.0 * std::sin(i * 0.3), 5.0 * (i % 7));
        auto sphere = std::make_unique<SphereItem>(nullptr);
        sphere->setName(QStringLiteral("sphere"));
        sphere->setPosition(Point3D(-1500, 0, -400));
        sphere->setRadius(150);
        sphere->setDensity(450 * scale);
        auto cylinder = std::make_unique<CylinderItem>(nullptr);
        cylinder->setName(QStringLiteral("cylinder"));
        cylinder->setPosition(Point3D(0, 0, -900));
        cylinder->setAzimuth(10);
        cylinder->setRadius(300);
        cylinder->setDensity(-250 * scale);
        auto prism = std::make_unique<PolygonPrismItem>(nullptr);
        prism->setName(QStringLiteral("prism"));
        prism->setPosition(Point3D(1200, 0, -5));
        prism->setVertices({{-500, 0, 0}, {600, 0, 0}, {300, -450, 0}, {-400, -500, 0}});
        prism->setDensity(-320 * scale);
        auto cloud = std::make_unique<CloudItem>(nullptr);
        cloud->setName(QStringLiteral("cloud"));
        // Points relative to the cloud's position, spanning 110 x 60 x 100, which
        // defaultBoundsKeepContrastsPhysical uses.
        cloud->setPoints({{0, 0, 0}, {60, 0, -30}, {-50, 20, 40}, {30, -40, -60}});
        cloud->setPosition(Point3D(2400, 0, -300));
        cloud->setPointMass(3e9 * scale);
        // The cylinder ends 700 ahead and 1500 behind along its strike, the prism 900 each way.
        if (finite) {
            StrikeExtent extent;
            extent.ahead = 700;
            extent.behind = 1500;
            cylinder->setStrikeExtent(extent);
            extent.ahead = 900;
            extent.behind = 900;
            prism->setStrikeExtent(extent);
        }
        // The push order fixes the indices used throughout: 0 sphere, 1 cylinder, 2 prism, 3
        // cloud.
        items.push_back(std::move(sphere));
        items.push_back(std::move(cylinder));
        items.push_back(std::move(prism));
        items.push_back(std::move(cloud));
    }

    // Non-owning pointers, valid only while this Scene and its items live.
    std::vector<const MassItem*> itemList() const {
        std::vector<const MassItem*> list;
        for (const auto& item : items)
            list.push_back(item.get());
        return list;
    }

    // What the program's cache would hold for these items.
    std::vector<std::vector<double>> effects() const {
        std::vector<std::vector<double>> columns;
        // One column per item: its effect at every station, in the order of items.
        for (const auto& item : items)
            columns.push_back(evaluateGravityEffects(*item, stations, 1));
        return columns;
    }

    // Total effect per station over active items only; inactive items add nothing.
    std::vector<double> sums() const {
        const std::vector<std::vector<double>> columns = effects();
        std::vector<double> total(stations.size(), 0.0);
        for (size_t i = 0; i < stations.size(); ++i)
            for (size_t j = 0; j < items.size(); ++j)
                if (items[j]->isActive())
                    total[i] += columns[j][i];
        return total;
    }
};

// The fit as the program builds it, over one set: `model` is what the user has now, the
// empirical values come from elsewhere.
DensityFitProblem problemFor(const Scene& model, const std::vector<double>& empirical,
                             const std::vector<DensityFitSetup::Choice>& chosen,
                             const DensityFitSetup::Offset& offset, double damping = 0.0,
                             double weight = 1.0) {
    // The lambda below has no captures, so it reads the columns through this static, which
    // outlives the call; each call replaces the previous scene's columns.
    static std::vector<std::vector<double>> effects;
    effects = model.effects();
    DensityFitSetup::StationSet set;
    set.weight = weight;
    // The set keeps the addresses of the scene's stations and of empirical, so both must outlive
    // its use.
    set.points = &model.stations;
    set.empirical = &empirical;
    // sums holds the current model's total effect at each station.
    set.sums = model.sums();
    set.effect = [](size_t station, size_t item) { return effects[item][station]; };
    // One station set, the chosen bodies, the offset settings and the damping.
    return DensityFitSetup::problem(model.itemList(), {set}, chosen, offset, damping);
}

// One Choice per body by index, its other fields left at their defaults.
std::vector<DensityFitSetup::Choice> allOf(const Scene& scene) {
    std::vector<DensityFitSetup::Choice> chosen;
    for (size_t j = 0; j < scene.items.size(); ++j)
        chosen.push_back({j});
    return chosen;
}

// (A^T A)^-1 of the given columns by Gauss-Jordan elimination in long double, columns scaled
// to unit maximum on the way in and out.
LongMatrix normalInverse(const LongMatrix& columns) {
    const size_t n = columns.size();
    std::vector<long double> scale(n, 1.0L);
    for (size_t j = 0; j < n; ++j) {
        long double largest = 0;
        for (long double v : columns[j])
            largest = std::max(largest, std::fabs(v));
        scale[j] = largest > 0 ? largest : 1.0L;
    }
    // Augmented [N | I] with N the scaled normal matrix; elimination turns it into [I | N^-1].
    LongMatrix m(n, std::vector<long double>(2 * n, 0.0L));
    for (size_t r = 0; r < n; ++r) {
        for (size_t c = 0; c < n; ++c)
            for (size_t i = 0; i < columns[r].size(); ++i)
                m[r][c] += columns[r][i] / scale[r] * columns[c][i] / scale[c];
        m[r][n + r] = 1.0L;
    }
    for (size_t k = 0; k < n; ++k) {
        size_t pivot = k;
        for (size_t r = k + 1; r < n; ++r)
            if (std::fabs(m[r][k]) > std::fabs(m[pivot][k]))
                pivot = r;
        std::swap(m[k], m[pivot]);
        // Dividing the pivot row by its pivot makes the diagonal 1, so the other rows subtract f
        // times it with f read straight from column k.
        const long double d = m[k][k];
        for (long double& v : m[k])
            v /= d;
        for (size_t r = 0; r < n; ++r) {
            if (r == k)
                continue;
            const long double f = m[r][k];
            for (size_t c = 0; c < 2 * n; ++c)
                m[r][c] -= f * m[k][c];
        }
    }
    LongMatrix inverse(n, std::vector<long double>(n));
    // With N' = D^-1 N D^-1, the inverse of N is D^-1 N'^-1 D^-1, so entry (r, c) is divided by
    // both scales.
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            inverse[r][c] = m[r][n + c] / scale[r] / scale[c];
    return inverse;
}

// The regional trend of `field` at each station of the scene, about the stations' centroid.
std::vector<double> trendAt(const Scene& scene, const RegionalField& field, MapCentroid centroid) {
    std::vector<double> trend;
    // Only map coordinates relative to the centroid enter the trend; heights are ignored.
    for (const Point3D& s : scene.stations)
        trend.push_back(field.valueAt(s.x - centroid.x, s.y - centroid.y));
    return trend;
}

// Mean x and y of the stations, each station adding its share onto the MapCentroid's initial
// values.
MapCentroid centroidOf(const Scene& scene) {
    MapCentroid c;
    for (const Point3D& s : scene.stations) {
        c.x += s.x / static_cast<double>(scene.stations.size());
        c.y += s.y / static_cast<double>(scene.stations.size());
    }
    return c;
}

// The scene's sums plus a constant and Gaussian noise of the given standard deviation.
std::vector<double> noisyData(const Scene& truth, unsigned seed, double offset, double sigma) {
    // A fixed seed makes the noise, and so every expected number, the same on every run.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<double> empirical = truth.sums();
    for (double& e : empirical)
        e += offset + noise(random);
    return empirical;
}

// The degree set first decides how many coefficients there are; the loop fills that many from the
// five listed values.
RegionalField trueRegional(int degree) {
    RegionalField field;
    field.setDegree(degree);
    const double coefficients[] = {3e-9, -2e-8, 4e-13, -1e-12, 2e-11};
    for (size_t k = 0; k < field.coefficients.size(); ++k)
        field.coefficients[k] = coefficients[k];
    return field;
}

// Checks the offset, both misfits and every value for NaN and infinity alike.
bool noNaN(const DensityFitResult& r) {
    bool finite =
        std::isfinite(r.offset) && std::isfinite(r.rmsBefore) && std::isfinite(r.rmsAfter);
    for (double v : r.values)
        finite = finite && std::isfinite(v);
    return finite;
}
} // namespace

class TestDensityFit : public QObject {
    Q_OBJECT

private slots:
    // Data made by the true model plus a constant; the fit starts 20 % off.
    void recoversEveryValueAndTheOffsetWithoutNoise_data() {
        QTest::addColumn<int>("offsetMode");
        QTest::addColumn<bool>("fitOffset");
        QTest::addColumn<double>("startScale");
        QTest::addColumn<bool>("finite");
        // Two ways to obtain the offset: fitted as an unknown under manual mode, or the best-fit
        // mode with fitting off; the start is 80 % of the truth or all zero.
        QTest::newRow("fitted offset") << int(manual) << true << 0.8 << false;
        QTest::newRow("best-fit offset") << int(bestfit) << false << 0.8 << false;
        // Bodies at value 0 have empty cache columns: their unit effects are evaluated
        // afresh, and for bodies that end along their strike with the finite kernels.
        QTest::newRow("from zero values") << int(manual) << true << 0.0 << false;
        QTest::newRow("from zero values, finite strike") << int(manual) << true << 0.0 << true;
        QTest::newRow("finite strike") << int(bestfit) << false << 0.8 << true;
    }
    void recoversEveryValueAndTheOffsetWithoutNoise() {
        QFETCH(int, offsetMode);
        QFETCH(bool, fitOffset);
        QFETCH(double, startScale);
        QFETCH(bool, finite);
        const Scene truth(1.0, finite);
        const Scene start(startScale, finite);
        // A constant on every station; the fit must return it as the offset.
        const double trueOffset = 3.7e-5;
        std::vector<double> empirical = truth.sums();
        for (double& e : empirical)
            e += trueOffset;
        // Station 7 has no data, so 60 of the 61 stations are measured.
        empirical[7] = NODATA_VALUE;

        DensityFitSetup::Offset offset;
        offset.fit = fitOffset;
        offset.mode = offsetMode;
        // The starting offset is off from the true one, so it must be replaced, not kept.
        offset.current = 1e-6;
        const DensityFitProblem p = problemFor(start, empirical, allOf(start), offset);
        QCOMPARE(p.measured.size(), size_t(60));
        const DensityFitResult r = DensityFit::solve(p);
        QVERIFY2(r.solved(), qPrintable(r.message));
        QVERIFY2(r.message.isEmpty(), qPrintable(r.message));
        for (size_t j = 0; j < truth.items.size(); ++j)
            closeRelative(r.values[j], fittedValue(*truth.items[j]), 1e-9, "value");
        QVERIFY2(std::fabs(r.offset - trueOffset) < 1e-12, qPrintable(QString::number(r.offset)));
        QVERIFY(r.rmsBefore > 1e-6);
        // Exact data: the misfit before exceeds 1e-6 from the wrong values and offset, and after
        // the fit nearly nothing is left.
        QVERIFY(r.rmsAfter < 1e-13);
    }

    // With noise there is no true answer to compare with, only the least-squares one.
    void equalsAnIndependentLeastSquaresSolutionWithNoise() {
        const Scene truth;
        const Scene start(1.3);
        // True sums plus offset 2e-5 and noise of sigma 3e-7, seed 17.
        const std::vector<double> empirical = noisyData(truth, 17, 2e-5, 3e-7);

        DensityFitSetup::Offset offset;
        offset.fit = true;
        const DensityFitProblem p = problemFor(start, empirical, allOf(start), offset);
        const DensityFitResult r = DensityFit::solve(p);
        QVERIFY2(r.solved(), qPrintable(r.message));

        // The fitted design rebuilt by hand: the problem's body columns, then a column of ones for
        // the offset, so expected.back() is the offset.
        LongMatrix columns;
        for (const auto& column : p.columns)
            columns.emplace_back(column.begin(), column.end());
        columns.emplace_back(p.measured.size(), 1.0L);
        std::vector<double> b(p.measured.size());
        // b is what the chosen bodies and the offset must explain: the measured data minus the
        // fixed part of the model.
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = p.measured[i] - p.fixed[i];
        const std::vector<double> expected = referenceLeastSquares(columns, b);
        for (size_t j = 0; j < r.values.size(); ++j)
            closeRelative(r.values[j], expected[j], 1e-8, "value");
        closeRelative(r.offset, expected.back(), 1e-8, "offset");
        QVERIFY(r.rmsAfter < r.rmsBefore);
        // The misfit after should be about the noise level 3e-7.
        QVERIFY(r.rmsAfter > 2e-7 && r.rmsAfter < 4e-7);
    }

    // Bounds that cut off the free answer: the result is the best point inside the box, with
    // the bound values held exactly.
    void boundsThatExcludeTheFreeAnswer_data() {
        QTest::addColumn<std::vector<double>>("lower");
        QTest::addColumn<std::vector<double>>("upper");
        QTest::addColumn<int>("boundCount");
        // Bounds in scene order; the true sphere value 450 lies above the cap 300.
        QTest::newRow("sphere capped") << std::vector<double>{-inf, -inf, -inf, -inf}
                                       << std::vector<double>{300, inf, inf, inf} << 1;
        // The true cylinder value -250 lies below the floor -100 and the true prism value -320
        // above the cap -400.
        QTest::newRow("cylinder floored, prism capped")
            << std::vector<double>{-inf, -100, -inf, -inf}
            << std::vector<double>{inf, inf, -400, inf} << 2;
        // All four true values lie outside this box; the exhaustive search decides which end on a
        // bound, and the row expects three.
        QTest::newRow("everything in a narrow box")
            << std::vector<double>{0, 0, -200, 0} << std::vector<double>{200, 100, 0, 1e9} << 3;
        // Every true value lies inside these bounds, so no value may end on one.
        QTest::newRow("loose bounds change nothing") << std::vector<double>{0, -1000, -1000, 0}
                                                     << std::vector<double>{1000, 0, 0, 1e12} << 0;
    }
    void boundsThatExcludeTheFreeAnswer() {
        QFETCH(std::vector<double>, lower);
        QFETCH(std::vector<double>, upper);
        const Scene truth;
        const Scene start(0.9);
        // Seed 3, noise of sigma 1e-7 on the true sums.
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0.0, 1e-7);
        std::vector<double> empirical = truth.sums();
        for (double& e : empirical)
            e += noise(random);
        std::vector<DensityFitSetup::Choice> chosen;
        for (size_t j = 0; j < 4; ++j)
            chosen.push_back({j, lower[j], upper[j]});
        DensityFitSetup::Offset offset;
        offset.mode = manual;
        const DensityFitProblem p = problemFor(start, empirical, chosen, offset);
        const DensityFitResult r = DensityFit::solve(p);
        QVERIFY2(r.solved(), qPrintable(r.message));

        // The reference uses the four body columns only, without a column of ones.
        LongMatrix columns;
        for (const auto& column : p.columns)
            columns.emplace_back(column.begin(), column.end());
        std::vector<double> b(p.measured.size());
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = p.measured[i] - p.fixed[i];
        const std::vector<double> expected = bruteForceBounded(columns, b, lower, upper);
        QCOMPARE(expected.size(), size_t(4));
        int bound = 0;
        for (size_t j = 0; j < 4; ++j) {
            // Exact comparison is meant: the search sets a pinned value to the bound itself, so
            // the fit must report the bound unrounded.
            const bool expectedOnBound = expected[j] == lower[j] || expected[j] == upper[j];
            QCOMPARE(bool(r.onBound[j]), expectedOnBound);
            if (expectedOnBound) {
                QVERIFY(r.values[j] == lower[j] || r.values[j] == upper[j]);
                ++bound;
            }
            QVERIFY(r.values[j] >= lower[j] && r.values[j] <= upper[j]);
            closeRelative(r.values[j], expected[j], 1e-7, "value");
        }
        QFETCH(int, boundCount);
        // The number of values on a bound must match the row.
        QVERIFY2(bound == boundCount, qPrintable(QString::number(bound)));
    }

    // Random small problems, many with bounds active, against the exhaustive search.
    void activeSetMatchesExhaustiveSearch_data() {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 12; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void activeSetMatchesExhaustiveSearch() {
        QFETCH(int, seed);
        std::mt19937 random(static_cast<unsigned>(seed));
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        const int rows = 12;
        // Two to five unknowns by seed, at most 243 cases for the search.
        const int n = 2 + seed % 4;
        Eigen::MatrixXd a(rows, n);
        Eigen::VectorXd b(rows), lower(n), upper(n);
        for (int i = 0; i < rows; ++i) {
            // Right-hand side up to 3 in size against matrix entries within ±1.
            b(i) = 3 * u(random);
            for (int j = 0; j < n; ++j)
                a(i, j) = u(random);
        }
        for (int j = 0; j < n; ++j) {
            // Each finite bound sits 0.2 either side of a centre within ±0.3.
            const double centre = 0.3 * u(random);
            // A side is infinite by seed and index: for seed 3 and j = 1, (3 + 1) % 4 is 0, so x1
            // has no upper bound, while (3 + 1) % 3 is 1 and its lower bound stays.
            lower(j) = (seed + j) % 3 == 0 ? -inf : centre - 0.2;
            upper(j) = (seed + j) % 4 == 0 ? inf : centre + 0.2;
        }
        const BoundedLeastSquares::Result r = BoundedLeastSquares::solve(a, b, lower, upper);
        QVERIFY(r.converged);

        // The Eigen matrix copied out column by column for the search.
        LongMatrix columns(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < rows; ++i)
                columns[static_cast<size_t>(j)].push_back(a(i, j));
        const std::vector<double> expected =
            bruteForceBounded(columns, std::vector<double>(b.data(), b.data() + rows),
                              std::vector<double>(lower.data(), lower.data() + n),
                              std::vector<double>(upper.data(), upper.data() + n));
        for (int j = 0; j < n; ++j) {
            QVERIFY(r.x(j) >= lower(j) && r.x(j) <= upper(j));
            // Absolute tolerance, as the values are of order one.
            QVERIFY2(std::fabs(r.x(j) - expected[static_cast<size_t>(j)]) < 1e-9,
                     qPrintable(QStringLiteral("x%1 = %2, expected %3")
                                    .arg(j)
                                    .arg(r.x(j))
                                    .arg(expected[static_cast<size_t>(j)])));
        }
    }

    // Problems the data cannot answer: a clear message naming what is wrong, no numbers.
    void degenerateProblemsAreRefusedWithAReason_data() {
        QTest::addColumn<QString>("degeneracy");
        QTest::addColumn<QStringList>("messageHas");
        QTest::newRow("two identical bodies")
            << "twin" << QStringList{"cannot tell", "sphere", "twin", "damping"};
        QTest::newRow("a body with zero effect")
            << "empty cloud" << QStringList{"cloud", "no effect on any station"};
        QTest::newRow("no measured station")
            << "no data" << QStringList{"No station of the chosen observation sets"};
        QTest::newRow("fewer stations than unknowns")
            << "two stations" << QStringList{"Only 2 stations", "5 unknowns"};
        QTest::newRow("a body as flat as the offset")
            << "flat" << QStringList{"cannot tell", "slab", "the offset"};
        QTest::newRow("crossed bounds") << "crossed" << QStringList{"lower bound of sphere"};
        QTest::newRow("nothing chosen") << "nothing" << QStringList{"at least one body"};
    }
    void degenerateProblemsAreRefusedWithAReason() {
        QFETCH(QString, degeneracy);
        QFETCH(QStringList, messageHas);
        Scene scene;
        std::vector<double> empirical = scene.sums();
        DensityFitSetup::Offset offset;
        offset.fit = true;
        std::vector<DensityFitSetup::Choice> chosen = allOf(scene);
        if (degeneracy == "twin") {
            std::unique_ptr<MassItem> twin(scene.items[0]->clone());
            twin->setName(QStringLiteral("twin"));
            scene.items.push_back(std::move(twin));
            chosen.push_back({4});
        } else if (degeneracy == "empty cloud") {
            // A cloud with no points adds nothing at any station.
            static_cast<CloudItem*>(scene.items[3].get())->setPoints({});
        } else if (degeneracy == "no data") {
            empirical.assign(empirical.size(), NODATA_VALUE);
        } else if (degeneracy == "two stations") {
            // Only stations 0 and 1 keep data, against four bodies plus the offset.
            for (size_t i = 2; i < empirical.size(); ++i)
                empirical[i] = NODATA_VALUE;
        } else if (degeneracy == "flat") {
            // A cylinder so wide and deep that its effect is the same at every station.
            auto slab = std::make_unique<CylinderItem>(nullptr);
            slab->setName(QStringLiteral("slab"));
            // At 1e13 depth with radius 1e5 the effect barely changes along the 6 km line, so it
            // mimics the offset.
            slab->setPosition(Point3D(0, 0, -1e13));
            slab->setRadius(1e5);
            slab->setDensity(100);
            scene.items.push_back(std::move(slab));
            chosen.push_back({4});
        } else if (degeneracy == "crossed") {
            // Lower above upper for the sphere.
            chosen[0].lower = 500;
            chosen[0].upper = 400;
        } else if (degeneracy == "nothing") {
            // No bodies and no fitted offset leave nothing to solve.
            chosen.clear();
            offset.fit = false;
            offset.mode = manual;
        }
        const DensityFitResult r = DensityFit::solve(problemFor(scene, empirical, chosen, offset));
        QVERIFY(!r.solved());
        // A refused result must still carry no NaN or infinity.
        QVERIFY(noNaN(r));
        for (const QString& part : messageHas)
            QVERIFY2(r.message.contains(part), qPrintable(r.message));
    }

    // The ridge pulls towards the current values: strong damping barely moves them, and it
    // makes two identical bodies solvable, sharing what they explain.
    void dampingPullsTowardsTheCurrentValues() {
        const Scene truth;
        // The model starts at half the true values.
        Scene start(0.5);
        std::vector<double> empirical = truth.sums();
        DensityFitSetup::Offset offset;
        offset.mode = manual;

        // The same problem solved undamped and with damping 1e4.
        const DensityFitResult free =
            DensityFit::solve(problemFor(start, empirical, allOf(start), offset));
        const DensityFitResult stiff =
            DensityFit::solve(problemFor(start, empirical, allOf(start), offset, 1e4));
        QVERIFY(free.solved() && stiff.solved());
        for (size_t j = 0; j < 4; ++j) {
            const double current = fittedValue(*start.items[j]);
            // Damped values stay within 0.1 % of the start; undamped ones move by over 40 %, as
            // the truth is twice the start.
            QVERIFY(std::fabs(stiff.values[j] - current) < 1e-3 * std::fabs(current));
            QVERIFY(std::fabs(free.values[j] - current) > 0.4 * std::fabs(current));
        }
        QVERIFY(stiff.rmsAfter <= stiff.rmsBefore);

        // A clone of the half-valued sphere joins as item 4 with the same column.
        std::unique_ptr<MassItem> twin(start.items[0]->clone());
        start.items.push_back(std::move(twin));
        std::vector<DensityFitSetup::Choice> chosen = allOf(start);
        const DensityFitResult shared =
            DensityFit::solve(problemFor(start, empirical, chosen, offset, 1e-3));
        QVERIFY2(shared.solved(), qPrintable(shared.message));
        QVERIFY(noNaN(shared));
        QVERIFY(std::fabs(shared.values[0] - shared.values[4]) <
                1e-9 * std::fabs(shared.values[0]));
        closeRelative(shared.values[0] + shared.values[4], 450.0, 1e-3, "sum of twins");
    }

    // An anchored offset follows the densities: the fit keeps the anchor station exact.
    void anchoredOffsetFollowsTheValues() {
        const Scene truth;
        const Scene start(0.8);
        std::vector<double> empirical = truth.sums();
        for (double& e : empirical)
            e += 1e-5;
        DensityFitSetup::Offset offset;
        // The offset comes from station 20 of set 0 rather than being a free unknown.
        offset.mode = anchor;
        offset.anchorSet = 0;
        offset.anchorStation = 20;
        const DensityFitProblem p = problemFor(start, empirical, allOf(start), offset);
        // The problem must record the anchored rule.
        QCOMPARE(int(p.offsetRule), int(DensityFitProblem::OffsetRule::Anchored));
        const DensityFitResult r = DensityFit::solve(p);
        QVERIFY2(r.solved(), qPrintable(r.message));
        for (size_t j = 0; j < 4; ++j)
            closeRelative(r.values[j], fittedValue(*truth.items[j]), 1e-9, "value");
        // The offset reached through the anchor equals the true one.
        QVERIFY(std::fabs(r.offset - 1e-5) < 1e-12);
    }
    // The reduced vectors keep every length and every angle of the long ones, also for
    // vectors nearly or wholly in the span of the others, and after the last vectors were
    // replaced again and again as a drag replaces its body's column.
    void basisKeepsLengthsAndAngles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("independent") << "independent";
        QTest::newRow("nearly dependent") << "nearly";
        QTest::newRow("repeated") << "repeated";
        QTest::newRow("zero") << "zero";
        QTest::newRow("more vectors than entries") << "short";
    }
    void basisKeepsLengthsAndAngles() {
        QFETCH(QString, kind);
        // short gives 3 entries for 5 vectors, so they cannot all be independent.
        const size_t length = kind == "short" ? 3 : 500;
        std::mt19937 random(23);
        std::normal_distribution<double> gauss;
        // A Gaussian vector times size, from a generator seeded with 23.
        const auto randomVector = [&](double size) {
            std::vector<double> v(length);
            for (double& x : v)
                x = size * gauss(random);
            return v;
        };
        // Sizes as different as gravity columns, a column of ones and measured values.
        std::vector<std::vector<double>> vectors{randomVector(1e-8),
                                                 std::vector<double>(length, 1.0),
                                                 randomVector(1e-5), randomVector(3e-9)};
        // The fifth vector starts as an exact copy of the first; repeated keeps it so.
        std::vector<double> extra = vectors[0];
        // nearly adds tiny parts of vectors 2 and 1, zero clears it, the other kinds draw a new
        // vector.
        if (kind == "nearly")
            for (size_t i = 0; i < length; ++i)
                extra[i] += 1e-9 * vectors[2][i] + 1e-12 * vectors[1][i];
        else if (kind == "zero")
            extra.assign(length, 0.0);
        else if (kind != "repeated")
            extra = randomVector(2e-8);
        // Five vectors in all, the extra one last.
        vectors.push_back(extra);

        ColumnBasis basis;
        basis.reset(length);
        for (const std::vector<double>& v : vectors)
            basis.append(v.data());
        // A drag: the last two vectors replaced at every step, the last one most often.
        for (int step = 0; step < 6; ++step) {
            // Steps 0 and 3 drop the last two vectors, the others only the last one: with five
            // vectors keep is 3 or 4, and the dropped ones are appended again.
            const size_t keep = vectors.size() - (step % 3 == 0 ? 2 : 1);
            // The last vector is scaled entry by entry by about 0.1 % before each replacement, so
            // the basis must follow new values.
            for (double& x : vectors.back())
                x *= 1.0 + 1e-3 * gauss(random);
            basis.truncate(keep);
            for (size_t k = keep; k < vectors.size(); ++k)
                basis.append(vectors[k].data());
        }
        // Truncating and appending again leave one coordinate column per input vector.
        QCOMPARE(basis.size(), vectors.size());

        // Reference dot product accumulated in long double.
        const auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
            long double sum = 0;
            for (size_t i = 0; i < a.size(); ++i)
                sum += static_cast<long double>(a[i]) * b[i];
            return static_cast<double>(sum);
        };
        // For every pair with b <= a, the coordinates' dot product must equal the full vectors'
        // within 1e-13 of the product of their lengths.
        for (size_t a = 0; a < vectors.size(); ++a) {
            for (size_t b = 0; b <= a; ++b) {
                double reduced = 0;
                // Each coordinate column has as many rows as there are vectors.
                for (size_t row = 0; row < vectors.size(); ++row)
                    reduced += basis.coordinate(row, a) * basis.coordinate(row, b);
                const double exact = dot(vectors[a], vectors[b]);
                const double size =
                    std::sqrt(dot(vectors[a], vectors[a]) * dot(vectors[b], vectors[b]));
                QVERIFY2(std::fabs(reduced - exact) <= 1e-13 * size,
                         qPrintable(QStringLiteral("vectors %1 and %2: %3 against %4")
                                        .arg(a)
                                        .arg(b)
                                        .arg(reduced, 0, 'g', 17)
                                        .arg(exact, 0, 'g', 17)));
            }
        }
        // A zero vector must have exactly zero coordinates.
        if (kind == "zero")
            for (size_t row = 0; row < vectors.size(); ++row)
                QCOMPARE(basis.coordinate(row, vectors.size() - 1), 0.0);
    }

    // A problem kept between changes gives what a problem built afresh gives, step after
    // step: a fitted body moved, a body that is not fitted moved (the fixed part), both, and
    // changes that make the problem unsolvable and solvable again.
    void keptProblemSolvesAsAFreshOne_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("offsetMode");
        QTest::newRow("fitted sphere dragged") << "sphere" << int(bestfit);
        QTest::newRow("unfitted cylinder dragged") << "cylinder" << int(bestfit);
        QTest::newRow("both, manual offset") << "both" << int(manual);
        QTest::newRow("both, anchored offset") << "both" << int(anchor);
        QTest::newRow("sphere without effect and back") << "empty" << int(bestfit);
    }
    void keptProblemSolvesAsAFreshOne() {
        QFETCH(QString, change);
        QFETCH(int, offsetMode);
        const Scene truth;
        Scene model(0.8);
        // Seed 29, noise sigma 2e-7, constant 1e-5.
        std::mt19937 random(29);
        std::normal_distribution<double> noise(0.0, 2e-7);
        std::vector<double> empirical = truth.sums();
        for (double& e : empirical)
            e += 1e-5 + noise(random);
        // Station 11 has no data.
        empirical[11] = NODATA_VALUE;
        DensityFitSetup::Offset offset;
        offset.mode = offsetMode;
        offset.current = 2e-6;
        offset.anchorSet = 0;
        offset.anchorStation = 30;
        // The cylinder stays out of the fit, so moving it changes the fixed part.
        const std::vector<DensityFitSetup::Choice> chosen{{0}, {2}, {3}};
        // The chosen bodies are items 0, 2 and 3, so the cylinder belongs to the fixed part; the
        // kept problem is built and solved once before the steps.
        DensityFitColumns kept(problemFor(model, empirical, chosen, offset));
        kept.solve();

        auto* sphere = static_cast<SphereItem*>(model.items[0].get());
        auto* cylinder = static_cast<CylinderItem*>(model.items[1].get());
        // A position moved by dx in x and dz in z.
        const auto shifted = [](const MassItem& item, double dx, double dz) {
            const Point3D at = item.getPosition();
            return Point3D(at.x + dx, at.y, at.z + dz);
        };
        for (int step = 1; step <= 8; ++step) {
            const bool odd = step % 2 == 1;
            // The sphere moves 37 in x per step, alternately 11 down and 5 up.
            if (change == "sphere" || change == "both")
                sphere->setPosition(shifted(*sphere, 37.0, odd ? -11.0 : 5.0));
            if (change == "cylinder" || change == "both")
                cylinder->setPosition(shifted(*cylinder, -23.0, 13.0));
            // Radius 0 on odd steps leaves the sphere with no effect and the problem unsolvable;
            // radius 150 restores it.
            if (change == "empty")
                sphere->setRadius(odd ? 0.0 : 150.0);
            // The fitted values change between steps, as the live fit sets them.
            setFittedValue(*model.items[2], -320.0 * (0.8 + 0.01 * step));

            // Built after the prism's fitted value was set, so the fresh and kept problems see the
            // same current values.
            const DensityFitProblem fresh = problemFor(model, empirical, chosen, offset);
            // Only the sphere's column, k = 0, is copied into the kept problem; when just the
            // cylinder moves that column is unchanged.
            for (size_t k = 0; k < chosen.size(); ++k)
                if (chosen[k].item == 0 && change != "cylinder")
                    kept.column(k) = fresh.columns[k];
            // The fixed part holds the unfitted cylinder, so it is copied whenever the cylinder
            // moves.
            if (change == "cylinder" || change == "both")
                kept.fixed() = fresh.fixed;
            // The current values change every step through the prism.
            kept.problem().current = fresh.current;

            const DensityFitResult expected = DensityFit::solve(fresh);
            const DensityFitResult actual = kept.solve();
            const QString where = QStringLiteral("step %1").arg(step);
            // Solved state and message must agree, also on steps that refuse.
            QVERIFY2(actual.solved() == expected.solved(), qPrintable(where));
            QCOMPARE(actual.message, expected.message);
            if (!expected.solved())
                continue;
            for (size_t k = 0; k < chosen.size(); ++k)
                closeRelative(actual.values[k], expected.values[k], 1e-10, "value");
            closeRelative(actual.offset, expected.offset, 1e-10, "offset");
            closeRelative(actual.rmsBefore, expected.rmsBefore, 1e-10, "misfit before");
            closeRelative(actual.rmsAfter, expected.rmsAfter, 1e-10, "misfit after");
        }
    }
    // Data made by the true model, an offset and a regional trend, the fit starting 20 % off:
    // a fitted trend comes out with the offset, a held one is taken as typed.
    void regionalTrendIsFittedOrHeld_data() {
        QTest::addColumn<int>("degree");
        QTest::addColumn<bool>("fitted");
        QTest::addColumn<double>("weight");
        QTest::newRow("plane fitted") << 1 << true << 1.0;
        // Weight 1/3e-7 scales every row of the set.
        QTest::newRow("quadratic fitted, weighted") << 2 << true << 1.0 / 3e-7;
        QTest::newRow("plane held") << 1 << false << 1.0;
        QTest::newRow("quadratic held, weighted") << 2 << false << 1.0 / 3e-7;
    }
    void regionalTrendIsFittedOrHeld() {
        QFETCH(int, degree);
        QFETCH(bool, fitted);
        QFETCH(double, weight);
        const Scene truth;
        const Scene start(0.8);
        // Centroid of the truth's stations, which are the start's stations too.
        const MapCentroid centroid = centroidOf(truth);
        const RegionalField regional = trueRegional(degree);
        const double trueOffset = 2.5e-5;
        const std::vector<double> trend = trendAt(truth, regional, centroid);
        std::vector<double> empirical = truth.sums();
        for (size_t i = 0; i < empirical.size(); ++i)
            empirical[i] += trueOffset + trend[i];

        DensityFitSetup::Offset offset;
        // Fitted: best-fit offset starting at 0 with every trend coefficient zeroed. Held: manual
        // offset and trend at their true values.
        offset.mode = fitted ? bestfit : manual;
        offset.current = fitted ? 0.0 : trueOffset;
        offset.regional = regional;
        offset.centroid = centroid;
        if (fitted)
            offset.regional.coefficients.assign(regional.coefficients.size(), 0.0);
        const DensityFitProblem p = problemFor(start, empirical, allOf(start), offset, 0.0, weight);
        // One trend column per coefficient.
        QCOMPARE(p.trend.size(), regional.coefficients.size());
        const DensityFitResult r = DensityFit::solve(p);
        QVERIFY2(r.solved(), qPrintable(r.message));
        for (size_t j = 0; j < truth.items.size(); ++j)
            closeRelative(r.values[j], fittedValue(*truth.items[j]), 1e-7, "value");
        // The offset must come back within 1e-11.
        QVERIFY2(std::fabs(r.offset - trueOffset) < 1e-11, qPrintable(QString::number(r.offset)));
        for (size_t k = 0; k < r.trend.size(); ++k)
            closeRelative(r.trend[k], regional.coefficients[k], 1e-6, "regional");
        QVERIFY2(r.rmsAfter < 1e-12, qPrintable(QString::number(r.rmsAfter)));
        // Every value is counted: the bodies, and a free offset with its trend.
        QCOMPARE(r.uncertainty.size(), truth.items.size() + (fitted ? 1 + r.trend.size() : 0));
    }

    // Standard errors against the normal equations of a solve that shares nothing with the
    // fit: s^2 (A^T W A)^-1 with s^2 = RSS / (N - p), every fitted value in p.
    void standardErrorsEqualTheNormalEquations_data() {
        QTest::addColumn<int>("degree");
        QTest::addColumn<double>("weight");
        QTest::newRow("offset alone") << 0 << 1.0;
        QTest::newRow("plane, weighted") << 1 << 1.0 / 3e-7;
    }
    void standardErrorsEqualTheNormalEquations() {
        QFETCH(int, degree);
        QFETCH(double, weight);
        const Scene truth;
        const Scene start(1.3);
        // Seed 23, offset 2e-5, noise sigma 3e-7.
        const std::vector<double> empirical = noisyData(truth, 23, 2e-5, 3e-7);
        DensityFitSetup::Offset offset;
        offset.fit = true;
        offset.regional.setDegree(degree);
        offset.centroid = centroidOf(truth);
        const DensityFitProblem p = problemFor(start, empirical, allOf(start), offset, 0.0, weight);
        const DensityFitResult r = DensityFit::solve(p);
        QVERIFY2(r.solved(), qPrintable(r.message));

        // The design in the fit's order: bodies, a column of ones for the offset, then the trend
        // columns.
        LongMatrix columns;
        for (const auto& column : p.columns)
            columns.emplace_back(column.begin(), column.end());
        columns.emplace_back(p.measured.size(), 1.0L);
        for (const auto& column : p.trend)
            columns.emplace_back(column.begin(), column.end());
        std::vector<double> b(p.measured.size());
        // The weight multiplies both b and every column, so the reference minimizes the weighted
        // misfit; with weight w, W is w^2.
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = (p.measured[i] - p.fixed[i]) * weight;
        for (auto& column : columns)
            for (long double& v : column)
                v *= weight;
        const std::vector<double> x = referenceLeastSquares(columns, b);
        const double rss = objective(columns, b, x);
        // s^2 = RSS / (N - p): 61 stations and, with the offset alone, four bodies plus the offset
        // leave 56 degrees of freedom.
        const double s2 = rss / static_cast<double>(b.size() - columns.size());
        // Inverse of the weighted normal matrix A^T W A.
        const LongMatrix inverse = normalInverse(columns);
        QCOMPARE(r.uncertainty.size(), columns.size());
        for (size_t j = 0; j < columns.size(); ++j) {
            // Standard error of value j: the root of s^2 times the j-th diagonal entry.
            const double expected = std::sqrt(s2 * static_cast<double>(inverse[j][j]));
            closeRelative(r.uncertainty.standardErrors[j], expected, 1e-6, "standard error");
            QCOMPARE(r.uncertainty.note(j) == FitUncertainty::Note::AtBound, false);
        }
        // Correlation of values 0 and 1 from the same inverse: the off-diagonal entry over the
        // root of the two diagonal entries.
        const double expected01 =
            static_cast<double>(inverse[0][1] / std::sqrt(inverse[0][0] * inverse[1][1]));
        QVERIFY(std::fabs(r.uncertainty.correlation(0, 1) - expected01) < 1e-6);
        // Chi-square per station is the weighted residual sum over the station count.
        closeRelative(r.chiSquarePerStation, rss / static_cast<double>(b.size()), 1e-6,
                      "chi-square");
    }

    // A body so far away that it adds the same at every station trades one for one with the
    // offset: both are flagged, and the pair is named; a well-posed fit flags nothing.
    void strongCorrelationFlagsTheValuesTradedOff_data() {
        QTest::addColumn<bool>("farBody");
        QTest::newRow("far sphere beside the offset") << true;
        QTest::newRow("well posed") << false;
    }
    void strongCorrelationFlagsTheValuesTradedOff() {
        QFETCH(bool, farBody);
        Scene truth;
        // Data from the four bodies only: seed 5, offset 1e-5, noise sigma 1e-8.
        const std::vector<double> empirical = noisyData(truth, 5, 1e-5, 1e-8);
        if (farBody) {
            auto far = std::make_unique<SphereItem>(nullptr);
            far->setName(QStringLiteral("far"));
            // At 1e7 away the sphere adds nearly the same at every station, just like the offset.
            far->setPosition(Point3D(1e7, 0, -1000));
            far->setRadius(1000);
            far->setDensity(100);
            truth.items.push_back(std::move(far));
        }
        // Without the far body the offset is held where the data have it.
        DensityFitSetup::Offset offset;
        // Only the far-body case fits the offset.
        offset.fit = farBody;
        offset.mode = manual;
        offset.current = 1e-5;
        const DensityFitProblem p = problemFor(truth, empirical, allOf(truth), offset);
        const DensityFitResult r = DensityFit::solve(p);
        QVERIFY2(r.solved(), qPrintable(r.message));
        const FitUncertainty& u = r.uncertainty;
        // The offset's entry comes right after the bodies.
        const size_t offsetAt = truth.items.size();
        if (!farBody) {
            for (size_t k = 0; k < u.size(); ++k)
                QVERIFY2(u.note(k) == FitUncertainty::Note::None, qPrintable(u.names[k]));
            QVERIFY(u.strongPairs().empty());
            return;
        }
        QCOMPARE(u.names[offsetAt], QStringLiteral("offset"));
        // The far sphere is the last item, index 4.
        const size_t farAt = truth.items.size() - 1;
        QCOMPARE(u.note(farAt), FitUncertainty::Note::PoorlyDetermined);
        QCOMPARE(u.note(offsetAt), FitUncertainty::Note::PoorlyDetermined);
        const auto pairs = u.strongPairs();
        // The pair is listed as (far, offset).
        QVERIFY(std::find(pairs.begin(), pairs.end(), std::make_pair(farAt, offsetAt)) !=
                pairs.end());
        // The sphere near the line keeps a well-determined density.
        QCOMPARE(u.note(0), FitUncertainty::Note::None);
    }

    // Unless told otherwise a density stays within +-3000 kg/m^3 and a cloud's mass per point
    // within that times the volume each point stands for.
    void defaultBoundsKeepContrastsPhysical_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("bound");
        // The scene's cloud: four points in a 110 x 60 x 100 m box.
        QTest::newRow("sphere") << 0 << 3000.0;
        QTest::newRow("prism") << 2 << 3000.0;
        // The cloud's points span 110 x 60 x 100, 660000 over four points: 165000 each, so the
        // bound is 4.95e8.
        QTest::newRow("cloud") << 3 << 3000.0 * 110.0 * 60.0 * 100.0 / 4.0;
    }
    void defaultBoundsKeepContrastsPhysical() {
        QFETCH(int, item);
        QFETCH(double, bound);
        const Scene scene;
        const DensityBounds bounds = defaultDensityBounds(*scene.items[static_cast<size_t>(item)]);
        closeRelative(bounds.upper, bound, 1e-12, "upper");
        closeRelative(bounds.lower, -bound, 1e-12, "lower");
    }
};

QTEST_MAIN(TestDensityFit)
#include "tst_densityfit.moc"
