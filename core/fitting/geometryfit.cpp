// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/geometryfit.h"

#include <Eigen/Dense>
#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>

namespace {
using Rule = GeometryFitProblem::OffsetRule;
using What = GeometryFitProblem::What;

// Residuals in mGal: Ceres's gradient and cost tolerances are absolute, and gravity in m/s^2
// (around 1e-5) would satisfy them before the first step.
constexpr double kResidualScale = 1e5;
// Central differences err by O(h^2) in truncation and O(eps/h) in rounding; h = eps^(1/3)
// times the coordinate's scale balances the two at about 1e-11 of the derivative.
constexpr double kRelativeStep = 6.06e-6;
// Gravity changes over the depths and sizes of bodies, tens of metres and more, so a
// coordinate near 0 m still gets a step of that scale rather than a vanishing one.
constexpr double kLengthScale = 100.0;

// The station surface along the line: elevations at the stations' positions along it, each
// set's stations a line of their own, the lowest of them counting where they overlap (an
// airborne set never lifts the ground the bodies stay under).
class StationSurface {
public:
    StationSurface(const std::vector<Point3D>& stations, double lineX, double lineY) {
        addRun(stations.begin(), stations.end(), lineX, lineY);
    }
    explicit StationSurface(const GeometryFitProblem& p) {
        if (p.blocks.empty())
            addRun(p.stations.begin(), p.stations.end(), p.lineX, p.lineY);
        for (const GeometryFitProblem::Block& b : p.blocks)
            if (b.begin < b.end && b.end <= p.stations.size())
                addRun(p.stations.begin() + static_cast<std::ptrdiff_t>(b.begin),
                       p.stations.begin() + static_cast<std::ptrdiff_t>(b.end), p.lineX, p.lineY);
    }
    bool empty() const { return runs.empty(); }
    double at(double along) const {
        double lowest = std::numeric_limits<double>::infinity();
        for (const Run& run : runs)
            lowest = std::min(lowest, heightOf(run, along));
        return lowest;
    }

private:
    using Run = std::vector<std::pair<double, double>>;
    static constexpr double kHuge = std::numeric_limits<double>::max();

    void addRun(std::vector<Point3D>::const_iterator from, std::vector<Point3D>::const_iterator to,
                double lineX, double lineY) {
        Run points;
        for (auto s = from; s != to; ++s)
            points.emplace_back(s->x * lineX + s->y * lineY, s->z);
        std::sort(points.begin(), points.end());
        if (!points.empty())
            runs.push_back(std::move(points));
    }
    // Linear between stations, level beyond the ends; the lowest of stations at one place.
    static double heightOf(const Run& points, double along) {
        if (along <= points.front().first)
            return points.front().second;
        if (along >= points.back().first)
            return points.back().second;
        const auto upper =
            std::lower_bound(points.begin(), points.end(), std::make_pair(along, -kHuge));
        const auto lower = upper - 1;
        const double span = upper->first - lower->first;
        if (span <= 0.0)
            return std::min(lower->second, upper->second);
        const double t = (along - lower->first) / span;
        return lower->second + t * (upper->second - lower->second);
    }

    std::vector<Run> runs;
};

// How far above the surface a body reaches (negative: below it), metres.
double heightAboveSurface(const FitBody& b, const StationSurface& surface, double lineX,
                          double lineY) {
    const double along = b.position.x * lineX + b.position.y * lineY;
    double above = -std::numeric_limits<double>::infinity();
    switch (b.kind) {
    case FitBody::Kind::Sphere:
    case FitBody::Kind::Cylinder:
        above = b.position.z + std::fabs(b.radius) - surface.at(along);
        break;
    case FitBody::Kind::Prism:
        // Which way the outline's x runs along the line depends on the strike; the lower
        // surface of the two places is the one that counts.
        for (const Point3D& v : b.vertices) {
            const double ground = std::min(surface.at(along + v.x), surface.at(along - v.x));
            above = std::max(above, b.position.z + v.y - ground);
        }
        break;
    case FitBody::Kind::Cloud:
        for (const Point3D& q : b.points)
            above =
                std::max(above, b.position.z + q.z - surface.at(along + q.x * lineX + q.y * lineY));
        break;
    }
    return above;
}

// Whether segments ab and cd cross or touch.
bool segmentsMeet(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
    const auto side = [](const Point3D& p, const Point3D& q, const Point3D& r) {
        const double cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return (cross > 0.0) - (cross < 0.0);
    };
    const auto within = [](const Point3D& p, const Point3D& q, const Point3D& r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
               std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
    if (s1 != s2 && s3 != s4)
        return true;
    return (s1 == 0 && within(a, b, c)) || (s2 == 0 && within(a, b, d)) ||
           (s3 == 0 && within(c, d, a)) || (s4 == 0 && within(c, d, b));
}

// No two edges that are not neighbours meet: the outline bounds one area.
bool isSimplePolygon(const std::vector<Point3D>& v) {
    const size_t n = v.size();
    if (n < 4)
        return true;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (segmentsMeet(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

double pointToSegment(const Point3D& p, const Point3D& a, const Point3D& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// How close corner `c`'s two edges come to the edges that are not their neighbours: 0 where
// the outline touches itself, the distance it keeps from doing so otherwise.
double clearanceOfCorner(const std::vector<Point3D>& v, size_t c) {
    const size_t n = v.size();
    double clearance = std::numeric_limits<double>::infinity();
    if (n < 4)
        return clearance;
    for (size_t side = 0; side < 2; ++side) {
        const size_t i = side == 0 ? (c + n - 1) % n : c;
        const Point3D& a = v[i];
        const Point3D& b = v[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || (j + 1) % n == i || (i + 1) % n == j)
                continue;
            const Point3D& d = v[j];
            const Point3D& e = v[(j + 1) % n];
            if (segmentsMeet(a, b, d, e))
                return 0.0;
            clearance = std::min({clearance, pointToSegment(a, d, e), pointToSegment(b, d, e),
                                  pointToSegment(d, a, b), pointToSegment(e, a, b)});
        }
    }
    return clearance;
}

// The largest extent of a body's outline or size, metres: how far a corner may move by default.
double bodySize(const FitBody& b) {
    if (b.kind != FitBody::Kind::Prism || b.vertices.empty())
        return 2 * std::fabs(b.radius);
    double xLow = b.vertices.front().x, xHigh = xLow, yLow = b.vertices.front().y, yHigh = yLow;
    for (const Point3D& v : b.vertices) {
        xLow = std::min(xLow, v.x);
        xHigh = std::max(xHigh, v.x);
        yLow = std::min(yLow, v.y);
        yHigh = std::max(yHigh, v.y);
    }
    return std::max(xHigh - xLow, yHigh - yLow);
}

// The rows of one field in a run, as the problem gives them (every row gravity without).
std::vector<GeometryFitProblem::Block> blocksOf(const GeometryFitProblem& p) {
    if (!p.blocks.empty())
        return p.blocks;
    GeometryFitProblem::Block all;
    all.end = p.stations.size();
    return {all};
}

bool severalFields(const GeometryFitProblem& p) {
    return std::any_of(p.blocks.begin(), p.blocks.end(), [&p](const GeometryFitProblem::Block& b) {
        return b.field != p.blocks.front().field;
    });
}

// The modeled sums of the moving bodies plus the precomputed sum of the others, and the
// residuals with the offset rule applied: a free offset (and regional) is solved for by
// weighted least squares at every evaluation, so the fit moves only the geometry.
class Misfit {
public:
    explicit Misfit(const GeometryFitProblem& problem) : p(problem), blocks(blocksOf(problem)) {
        std::set<size_t> moved;
        for (const GeometryFitProblem::Parameter& parameter : p.parameters)
            moved.insert(parameter.body);
        moving.assign(moved.begin(), moved.end());
        still.assign(p.stations.size(), 0.0);
        scratch.resize(p.stations.size());
        for (size_t j = 0; j < p.bodies.size(); ++j) {
            if (moved.count(j))
                continue;
            evaluate(p.bodies[j]);
            for (size_t i = 0; i < p.stations.size(); ++i)
                still[i] += scratch[i];
        }
        const size_t rows = p.stations.size();
        weights = p.weights.size() == rows ? p.weights : std::vector<double>(rows, 1.0);
        general = !p.weights.empty() || !p.trend.empty() || !p.ones.empty();
        freeOffset = p.offsetRule == Rule::Free;
        for (size_t k = 0; k < p.trend.size(); ++k)
            freeTrend.push_back(freeOffset || (k < p.trendFree.size() && p.trendFree[k]));
        const auto freeCount = static_cast<Eigen::Index>(
            (freeOffset ? 1 : 0) + std::count(freeTrend.begin(), freeTrend.end(), true));
        if (general && freeCount > 0 && rows > 0) {
            const auto m = static_cast<Eigen::Index>(rows);
            Eigen::MatrixXd background(m, freeCount);
            for (Eigen::Index i = 0; i < m; ++i) {
                const auto row = static_cast<size_t>(i);
                const double w = weights[row];
                Eigen::Index c = 0;
                if (freeOffset)
                    background(i, c++) = w * one(row);
                for (size_t k = 0; k < p.trend.size(); ++k)
                    if (freeTrend[k])
                        background(i, c++) = w * p.trend[k][row];
            }
            backgroundQr.compute(background);
            solving = true;
        }
    }

    // residual_i = measured_i - modeled_i - offset - regional_i, in SI, times the row's
    // weight when `weighted`.
    void residuals(const std::vector<FitBody>& bodies, double* out, double* offsetUsed,
                   std::vector<double>* trendUsed = nullptr, bool weighted = true) const {
        const size_t rows = p.stations.size();
        for (size_t i = 0; i < rows; ++i)
            out[i] = p.measured[i] - still[i];
        for (size_t j : moving) {
            evaluate(bodies[j]);
            for (size_t i = 0; i < rows; ++i)
                out[i] -= scratch[i];
        }
        std::vector<double> trend = p.currentTrend;
        double offset = p.currentOffset;
        if (general) {
            background(out, offset, trend);
        } else {
            if (freeOffset && rows > 0) {
                double sum = 0.0;
                for (size_t i = 0; i < rows; ++i)
                    sum += out[i];
                offset = sum / static_cast<double>(rows);
            }
            if (p.offsetRule == Rule::Anchored)
                offset = out[p.anchorRow];
            for (size_t i = 0; i < rows; ++i)
                out[i] -= offset;
        }
        if (weighted && general)
            for (size_t i = 0; i < rows; ++i)
                out[i] *= weights[i];
        if (offsetUsed)
            *offsetUsed = offset;
        if (trendUsed)
            *trendUsed = trend;
    }

private:
    double one(size_t row) const { return p.ones.empty() ? 1.0 : p.ones[row]; }

    // The body's effect at every row, in each row's field, into scratch.
    void evaluate(const FitBody& body) const {
        for (const GeometryFitProblem::Block& b : blocks)
            body.fieldEffects(b.field, b.earth, p.stations.data() + b.begin, b.end - b.begin,
                              scratch.data() + b.begin);
    }

    // Takes the background off `out`: the held terms, the offset its rule gives (from the
    // anchor row once the held terms are off), then what weighted least squares finds for
    // the free ones.
    void background(double* out, double& offset, std::vector<double>& trend) const {
        const size_t rows = p.stations.size();
        if (solving) {
            Eigen::VectorXd b(static_cast<Eigen::Index>(rows));
            for (size_t i = 0; i < rows; ++i)
                b(static_cast<Eigen::Index>(i)) = weights[i] * out[i];
            std::vector<double> held(rows, 0.0);
            for (size_t k = 0; k < trend.size() && k < p.trend.size(); ++k)
                if (!freeTrend[k])
                    for (size_t i = 0; i < rows; ++i)
                        held[i] += trend[k] * p.trend[k][i];
            if (!freeOffset) {
                const double tied =
                    p.offsetRule == Rule::Anchored ? out[p.anchorRow] - held[p.anchorRow] : offset;
                for (size_t i = 0; i < rows; ++i)
                    held[i] += tied * one(i);
            }
            for (size_t i = 0; i < rows; ++i)
                b(static_cast<Eigen::Index>(i)) -= weights[i] * held[i];
            const Eigen::VectorXd c = backgroundQr.solve(b);
            Eigen::Index next = 0;
            if (freeOffset)
                offset = c(next++);
            for (size_t k = 0; k < trend.size(); ++k)
                if (freeTrend[k])
                    trend[k] = c(next++);
        }
        for (size_t k = 0; k < trend.size() && k < p.trend.size(); ++k)
            for (size_t i = 0; i < rows; ++i)
                out[i] -= trend[k] * p.trend[k][i];
        if (p.offsetRule == Rule::Anchored)
            offset = out[p.anchorRow];
        for (size_t i = 0; i < rows; ++i)
            out[i] -= offset * one(i);
    }

    const GeometryFitProblem& p;
    std::vector<GeometryFitProblem::Block> blocks;
    std::vector<size_t> moving;
    std::vector<double> still;
    std::vector<double> weights;
    bool general = false;
    bool freeOffset = false;
    bool solving = false;
    std::vector<bool> freeTrend;
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> backgroundQr;
    // Ceres calls from one thread only (num_threads = 1).
    mutable std::vector<double> scratch;
};

class MisfitCost : public ceres::CostFunction {
public:
    MisfitCost(const GeometryFitProblem& problem, const Misfit& misfit)
        : p(problem), misfit(misfit), bodies(problem.bodies) {
        set_num_residuals(static_cast<int>(problem.stations.size()));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(problem.parameters.size()));
    }

    bool Evaluate(double const* const* parameters, double* residuals,
                  double** jacobians) const override {
        const double* x = parameters[0];
        const size_t n = p.parameters.size();
        const size_t rows = p.stations.size();
        for (size_t k = 0; k < n; ++k)
            p.setValue(bodies, k, x[k]);
        // A step that breaks a physical bound is refused: the trust region shrinks and the
        // fit tries a shorter one, so the bodies approach the bound and stay on its side.
        if (!GeometryFit::violation(p, bodies).isEmpty())
            return false;
        misfit.residuals(bodies, residuals, nullptr);
        scale(residuals, rows);
        if (!jacobians || !jacobians[0])
            return allFinite(residuals, rows);

        std::vector<double> plus(rows), minus(rows);
        for (size_t k = 0; k < n; ++k) {
            const double h = kRelativeStep * std::max(std::fabs(x[k]), kLengthScale);
            p.setValue(bodies, k, x[k] + h);
            misfit.residuals(bodies, plus.data(), nullptr);
            p.setValue(bodies, k, x[k] - h);
            misfit.residuals(bodies, minus.data(), nullptr);
            p.setValue(bodies, k, x[k]);
            for (size_t i = 0; i < rows; ++i)
                jacobians[0][i * n + k] = kResidualScale * (plus[i] - minus[i]) / (2 * h);
        }
        return allFinite(residuals, rows) && allFinite(jacobians[0], rows * n);
    }

private:
    static void scale(double* values, size_t count) {
        for (size_t i = 0; i < count; ++i)
            values[i] *= kResidualScale;
    }
    static bool allFinite(const double* values, size_t count) {
        return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
    }

    const GeometryFitProblem& p;
    const Misfit& misfit;
    // Ceres evaluates on the calling thread only (num_threads = 1), so one scratch copy does.
    mutable std::vector<FitBody> bodies;
};

class Watcher : public ceres::IterationCallback {
public:
    Watcher(const std::atomic<bool>* cancel, const GeometryFit::Progress& progress, size_t rows)
        : cancel(cancel), progress(progress), rows(rows) {}

    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        if (progress && rows > 0)
            progress(summary.iteration,
                     std::sqrt(2 * summary.cost / static_cast<double>(rows)) / kResidualScale);
        if (cancel && cancel->load())
            return ceres::SOLVER_ABORT;
        return ceres::SOLVER_CONTINUE;
    }

private:
    const std::atomic<bool>* cancel;
    const GeometryFit::Progress& progress;
    size_t rows;
};

GeometryFitResult failure(const QString& message) {
    GeometryFitResult result;
    result.outcome = GeometryFitResult::Outcome::Failed;
    result.message = message;
    return result;
}

QString whatLabel(What what) {
    switch (what) {
    case What::AlongLine:
        return QStringLiteral("position along the line");
    case What::Elevation:
        return QStringLiteral("depth");
    case What::Radius:
        return QStringLiteral("radius");
    case What::CornerHeight:
        return QStringLiteral("corner depth");
    }
    return QString();
}

bool magneticRows(const GeometryFitProblem& p) {
    return std::any_of(p.blocks.begin(), p.blocks.end(), [](const GeometryFitProblem::Block& b) {
        return b.field == FieldKind::magnetic;
    });
}

// Whether a change of the body's shape shows in any row: its density in gravity and gradient
// rows, its magnetisation in magnetic ones.
bool seenByTheData(const GeometryFitProblem& p, const FitBody& body) {
    const bool massRows = p.blocks.empty() || std::any_of(p.blocks.begin(), p.blocks.end(),
                                                          [](const GeometryFitProblem::Block& b) {
                                                              return b.field != FieldKind::magnetic;
                                                          });
    return (massRows && body.value != 0.0) ||
           (magneticRows(p) && !body.source.magnetization.isZero());
}

QString checkProblem(const GeometryFitProblem& p) {
    const bool blocksFit = std::all_of(p.blocks.begin(), p.blocks.end(), [&p](const auto& b) {
        return b.begin <= b.end && b.end <= p.stations.size();
    });
    if (p.stations.size() != p.measured.size() || !blocksFit)
        return QStringLiteral("The fit was given inconsistent data.");
    if (p.measured.empty())
        return QStringLiteral("No station of the chosen observation sets has a measured value.");
    if (p.parameters.empty())
        return QStringLiteral("Choose at least one value to fit.");
    if (p.offsetRule == Rule::Anchored &&
        (p.anchorRow < 0 || static_cast<size_t>(p.anchorRow) >= p.measured.size()))
        return QStringLiteral("The anchor station has no measured value.");
    for (size_t k = 0; k < p.parameters.size(); ++k) {
        const GeometryFitProblem::Parameter& q = p.parameters[k];
        if (q.body >= p.bodies.size())
            return QStringLiteral("The fit was given inconsistent data.");
        const FitBody& body = p.bodies[q.body];
        const bool centre = body.kind != FitBody::Kind::Prism;
        const bool fits =
            (q.what == What::AlongLine || q.what == What::Elevation) ? centre
            : q.what == What::Radius
                ? body.kind == FitBody::Kind::Sphere || body.kind == FitBody::Kind::Cylinder
                : body.kind == FitBody::Kind::Prism && q.corner >= 0 &&
                      static_cast<size_t>(q.corner) < body.vertices.size();
        if (!fits)
            return QStringLiteral("%1 has no %2 to fit.").arg(body.name, whatLabel(q.what));
        if (!seenByTheData(p, body))
            return magneticRows(p) ? QStringLiteral("%1 has neither a density nor a magnetisation "
                                                    "the chosen sets see, so its shape has no "
                                                    "effect to fit.")
                                         .arg(body.name)
                                   : QStringLiteral("%1 has density 0, so its shape has no "
                                                    "effect to fit.")
                                         .arg(body.name);
        if (std::isnan(q.lower) || std::isnan(q.upper) || q.lower > q.upper)
            return QStringLiteral("The lower bound of %1 is above its upper bound.")
                .arg(p.label(k));
        const double v = p.value(p.bodies, k);
        if (!std::isfinite(v))
            return QStringLiteral("%1 is not a number.").arg(p.label(k));
    }
    return QString();
}
// Radii stay at least this, metres: a body of no size has no effect to fit.
constexpr double kSmallestRadius = 1e-3;

std::vector<QString> labels(const GeometryFitProblem& p) {
    std::vector<QString> names;
    for (size_t k = 0; k < p.parameters.size(); ++k)
        names.push_back(p.label(k));
    return names;
}

// A value whose body (for a corner: that corner) ended touching the station surface is at a
// bound too.
void markSurfaceContacts(const GeometryFitProblem& p, GeometryFitResult& result) {
    if (!p.keepBelowStations || p.stations.empty())
        return;
    const StationSurface surface(p);
    for (size_t k = 0; k < p.parameters.size(); ++k) {
        const GeometryFitProblem::Parameter& q = p.parameters[k];
        FitBody b = result.bodies[q.body];
        const double tolerance = 1e-4 * std::max(bodySize(b), 1.0);
        if (q.what == What::CornerHeight)
            b.vertices = {b.vertices[static_cast<size_t>(q.corner)]};
        if (heightAboveSurface(b, surface, p.lineX, p.lineY) > -tolerance)
            result.onBound[k] = true;
    }
}

// A corner that ended where its outline nearly touches itself is at a bound too.
void markOutlineContacts(const GeometryFitProblem& p, GeometryFitResult& result) {
    for (size_t k = 0; k < p.parameters.size(); ++k) {
        const GeometryFitProblem::Parameter& q = p.parameters[k];
        if (q.what != What::CornerHeight)
            continue;
        const FitBody& b = result.bodies[q.body];
        // Refused steps close in on the outline's own edges only so far: within a hundredth of
        // the body's size counts as touching.
        const double tolerance = 1e-2 * std::max(bodySize(b), 1.0);
        if (clearanceOfCorner(b.vertices, static_cast<size_t>(q.corner)) < tolerance)
            result.onBound[k] = true;
    }
}

// The standard errors from the (weighted) Jacobian at the solution; a free offset and
// regional are solved for at every step, so they count in p without columns of their own.
FitUncertainty uncertaintyAt(const GeometryFitProblem& p, const Misfit& misfit,
                             const GeometryFitResult& result) {
    const size_t n = p.parameters.size();
    const size_t rows = p.measured.size();
    if (rows == 0 || n == 0)
        return {};
    MisfitCost cost(p, misfit);
    std::vector<double> x = result.values;
    std::vector<double> residuals(rows);
    std::vector<double> rowMajor(rows * n);
    const double* parameters[] = {x.data()};
    double* jacobians[] = {rowMajor.data()};
    std::vector<double> jacobian(rows * n);
    double rss = 0.0;
    if (cost.Evaluate(parameters, residuals.data(), jacobians)) {
        for (size_t i = 0; i < rows; ++i)
            for (size_t k = 0; k < n; ++k)
                jacobian[k * rows + i] = rowMajor[i * n + k];
        for (double r : residuals)
            rss += r * r;
    } else {
        jacobian.clear();
    }
    const size_t background = p.offsetRule == Rule::Free ? 1 + p.trend.size() : 0;
    return FitUncertainty::fromJacobian(jacobian, rows, rss, rows, labels(p), result.values,
                                        result.onBound, background);
}
} // namespace

double GeometryFitProblem::value(const std::vector<FitBody>& from, size_t k) const {
    const Parameter& q = parameters[k];
    const FitBody& b = from[q.body];
    switch (q.what) {
    case What::AlongLine:
        return b.position.x * lineX + b.position.y * lineY;
    case What::Elevation:
        return b.position.z;
    case What::Radius:
        return b.radius;
    case What::CornerHeight:
        return b.vertices[static_cast<size_t>(q.corner)].y;
    }
    return 0.0;
}

void GeometryFitProblem::setValue(std::vector<FitBody>& in, size_t k, double v) const {
    const Parameter& q = parameters[k];
    FitBody& b = in[q.body];
    switch (q.what) {
    case What::AlongLine: {
        const double shift = v - (b.position.x * lineX + b.position.y * lineY);
        b.position.x += shift * lineX;
        b.position.y += shift * lineY;
        break;
    }
    case What::Elevation:
        b.position.z = v;
        break;
    case What::Radius:
        b.radius = v;
        break;
    case What::CornerHeight:
        b.vertices[static_cast<size_t>(q.corner)].y = v;
        break;
    }
}

QString GeometryFitProblem::label(size_t k) const {
    const Parameter& q = parameters[k];
    const QString name = q.body < bodies.size() ? bodies[q.body].name : QString();
    if (q.what == What::CornerHeight)
        return QStringLiteral("%1: depth of corner %2").arg(name).arg(q.corner + 1);
    return QStringLiteral("%1: %2").arg(name, whatLabel(q.what));
}

double GeometryFit::rms(const GeometryFitProblem& problem, const std::vector<FitBody>& bodies,
                        double* offsetUsed, std::vector<double>* trendUsed) {
    if (problem.measured.empty())
        return 0.0;
    GeometryFitProblem copy = problem;
    copy.bodies = bodies;
    copy.parameters.clear();
    const Misfit misfit(copy);
    std::vector<double> r(problem.measured.size());
    misfit.residuals(bodies, r.data(), offsetUsed, trendUsed, severalFields(problem));
    double sum = 0.0;
    for (double v : r)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(r.size()));
}

std::vector<double> GeometryFit::fieldRms(const GeometryFitProblem& problem,
                                          const std::vector<FitBody>& bodies) {
    std::vector<double> sums(3, 0.0), counts(3, 0.0);
    GeometryFitProblem copy = problem;
    copy.bodies = bodies;
    copy.parameters.clear();
    const Misfit misfit(copy);
    std::vector<double> r(problem.measured.size());
    misfit.residuals(bodies, r.data(), nullptr, nullptr, false);
    for (const GeometryFitProblem::Block& b : blocksOf(problem)) {
        const auto field = static_cast<size_t>(b.field);
        for (size_t i = b.begin; i < b.end && i < r.size(); ++i) {
            sums[field] += r[i] * r[i];
            counts[field] += 1.0;
        }
    }
    for (size_t f = 0; f < sums.size(); ++f)
        sums[f] = counts[f] > 0.0 ? std::sqrt(sums[f] / counts[f]) : 0.0;
    return sums;
}

QString GeometryFit::violation(const GeometryFitProblem& p, const std::vector<FitBody>& bodies) {
    std::set<size_t> moving;
    for (const GeometryFitProblem::Parameter& q : p.parameters)
        moving.insert(q.body);
    std::optional<StationSurface> surface;
    if (p.keepBelowStations && !p.stations.empty())
        surface.emplace(p);
    for (size_t j : moving) {
        const FitBody& b = bodies[j];
        const bool round = b.kind == FitBody::Kind::Sphere || b.kind == FitBody::Kind::Cylinder;
        if (round && !(b.radius > 0.0))
            return QStringLiteral("The radius of %1 is not above 0.").arg(b.name);
        if (b.kind == FitBody::Kind::Prism && !isSimplePolygon(b.vertices))
            return QStringLiteral("The outline of %1 crosses itself.").arg(b.name);
        if (surface && heightAboveSurface(b, *surface, p.lineX, p.lineY) > 0.0)
            return QStringLiteral("%1 reaches above the stations.").arg(b.name);
    }
    return QString();
}

namespace {
// How high a body's centre may rise with its shape as it is: the lowest stretch of the surface
// it can reach along the line, less how far the body reaches above its centre. A box bound is
// approached smoothly, where refused steps alone would stall short of the surface.
double highestCentre(const GeometryFitProblem& p, const StationSurface& surface, size_t body) {
    const FitBody& b = p.bodies[body];
    bool alongFree = false;
    for (const GeometryFitProblem::Parameter& q : p.parameters)
        alongFree = alongFree || (q.body == body && q.what == What::AlongLine);
    FitBody centred = b;
    centred.position.z = 0.0;
    if (!alongFree)
        return -heightAboveSurface(centred, surface, p.lineX, p.lineY);
    // Free to move along the line: below the lowest station, wherever it goes.
    const StationSurface level({Point3D(0.0, 0.0, 0.0)}, p.lineX, p.lineY);
    double lowest = std::numeric_limits<double>::infinity();
    for (const Point3D& s : p.stations)
        lowest = std::min(lowest, s.z);
    return lowest - heightAboveSurface(centred, level, p.lineX, p.lineY);
}

// The box each value may move in: the user's bounds, a positive radius, a centre below the
// station surface and a corner within the largest move of one fit.
void physicalBounds(const GeometryFitProblem& p, const std::vector<double>& start,
                    std::vector<double>& lower, std::vector<double>& upper) {
    const size_t n = p.parameters.size();
    lower.resize(n);
    upper.resize(n);
    std::optional<StationSurface> surface;
    if (p.keepBelowStations && !p.stations.empty())
        surface.emplace(p);
    for (size_t k = 0; k < n; ++k) {
        const GeometryFitProblem::Parameter& q = p.parameters[k];
        lower[k] = q.lower;
        upper[k] = q.upper;
        if (q.what == What::Radius)
            lower[k] = std::max(lower[k], kSmallestRadius);
        if (q.what == What::Elevation && surface)
            upper[k] = std::min(upper[k], highestCentre(p, *surface, q.body));
        if (q.what == What::CornerHeight) {
            const double reach =
                p.maxCornerMove >= 0.0 ? p.maxCornerMove : bodySize(p.bodies[q.body]);
            if (std::isfinite(reach) && reach > 0.0) {
                lower[k] = std::max(lower[k], start[k] - reach);
                upper[k] = std::min(upper[k], start[k] + reach);
            }
        }
    }
}
} // namespace

GeometryFitResult GeometryFit::solve(const GeometryFitProblem& p, const std::atomic<bool>* cancel,
                                     const Progress& progress) {
    const QString problemError = checkProblem(p);
    if (!problemError.isEmpty())
        return failure(problemError);
    const QString startError = violation(p, p.bodies);
    if (!startError.isEmpty())
        return failure(startError + QStringLiteral(" Bring the model within its physical bounds "
                                                   "before fitting, or turn the bound off."));

    const size_t n = p.parameters.size();
    std::vector<double> x(n), lower, upper;
    for (size_t k = 0; k < n; ++k)
        x[k] = p.value(p.bodies, k);
    physicalBounds(p, x, lower, upper);
    for (size_t k = 0; k < n; ++k)
        x[k] = std::clamp(x[k], lower[k], upper[k]);

    const Misfit misfit(p);
    ceres::Problem problem;
    auto* cost = new MisfitCost(p, misfit);
    problem.AddResidualBlock(cost, nullptr, x.data());
    for (size_t k = 0; k < n; ++k) {
        if (std::isfinite(lower[k]))
            problem.SetParameterLowerBound(x.data(), static_cast<int>(k), lower[k]);
        if (std::isfinite(upper[k]))
            problem.SetParameterUpperBound(x.data(), static_cast<int>(k), upper[k]);
    }

    Watcher watcher(cancel, progress, p.measured.size());
    ceres::Solver::Options options;
    options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
    options.linear_solver_type = ceres::DENSE_QR;
    options.max_num_iterations = p.maxIterations;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    options.minimizer_progress_to_stdout = false;
    // Noise-free data drive the cost to rounding level; the steps then stop it, at a
    // relative 1e-12 of the coordinates (well below a millimetre).
    options.function_tolerance = 1e-14;
    options.gradient_tolerance = 1e-16;
    options.parameter_tolerance = 1e-12;
    options.callbacks.push_back(&watcher);
    options.update_state_every_iteration = false;
    // Near a physical bound most trial steps cross it and are refused, each halving the
    // trust region: enough of them to close in on the bound rather than give up.
    options.max_num_consecutive_invalid_steps = 200;

    GeometryFitResult result;
    result.rmsBefore = rms(p, p.bodies);
    if (severalFields(p))
        result.fieldRmsBefore = fieldRms(p, p.bodies);
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);

    result.iterations = static_cast<int>(summary.iterations.size()) - 1;
    result.bodies = p.bodies;
    result.values = x;
    result.onBound.resize(n);
    for (size_t k = 0; k < n; ++k) {
        result.values[k] = std::clamp(x[k], lower[k], upper[k]);
        result.onBound[k] = result.values[k] == lower[k] || result.values[k] == upper[k];
        p.setValue(result.bodies, k, result.values[k]);
    }
    markSurfaceContacts(p, result);
    markOutlineContacts(p, result);
    result.rmsAfter = rms(p, result.bodies, &result.offset, &result.trend);
    if (severalFields(p))
        result.fieldRmsAfter = fieldRms(p, result.bodies);
    const bool finite = std::all_of(result.values.begin(), result.values.end(),
                                    [](double v) { return std::isfinite(v); }) &&
                        std::isfinite(result.rmsAfter) && std::isfinite(result.offset);

    if (cancel && cancel->load()) {
        result.outcome = GeometryFitResult::Outcome::Cancelled;
        result.message = QStringLiteral("The fit was cancelled.");
    } else if (!finite || summary.termination_type == ceres::FAILURE ||
               summary.termination_type == ceres::USER_FAILURE) {
        return failure(
            QStringLiteral("The fit failed: %1").arg(QString::fromStdString(summary.message)));
    } else if (summary.termination_type == ceres::CONVERGENCE) {
        result.outcome = GeometryFitResult::Outcome::Converged;
    } else {
        result.outcome = GeometryFitResult::Outcome::NotConverged;
        result.message =
            QStringLiteral("The fit did not converge in %1 iterations.").arg(result.iterations);
    }
    result.uncertainty = uncertaintyAt(p, misfit, result);
    if (!p.measured.empty()) {
        std::vector<double> r(p.measured.size());
        misfit.residuals(result.bodies, r.data(), nullptr);
        double sum = 0.0;
        for (double v : r)
            sum += v * v;
        result.chiSquarePerStation = sum / static_cast<double>(r.size());
    }
    return result;
}
