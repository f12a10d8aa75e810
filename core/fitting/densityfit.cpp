// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/densityfit.h"

#include "core/fitting/boundedleastsquares.h"
#include "core/fitting/densityfitcolumns.h"
#include "core/observations/regionalfield.h"

#include <QStringList>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace {
using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;
using Rule = DensityFitProblem::OffsetRule;

// Relative size below which a pivot of the scaled problem counts as zero: a few hundred
// rounding errors of unit columns, far below any real difference between two bodies.
constexpr double kRankThreshold = 1e-10;
// Above this condition number of the scaled problem the values hang on details of the data
// that noise swamps; the fit is still given, with a caution.
constexpr double kIllConditioned = 1e6;

// Only the outcome and the message are set; values, offset and rms keep their defaults.
DensityFitResult failure(const QString& message) {
    DensityFitResult result;
    result.outcome = DensityFitResult::Outcome::Failed;
    result.message = message;
    return result;
}

// {A} gives "A", {A, B, C} gives "A, B and C", and an empty list gives an empty string.
QString joinNames(const QStringList& names) {
    if (names.size() <= 1)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

// True on an empty vector, so absent weights or an absent trend pass.
bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Returns an empty string when the problem and its reduction fit together, else the first message
// to show. The reduced coordinates form a square over n bodies, the ones vector, t trend vectors
// and the rest: 3 bodies and 2 trend terms make 7 vectors and 49 coordinates.
QString checkShape(const DensityFitProblem& p, const DensityFitReduction& reduced) {
    const size_t n = p.columns.size();
    const size_t vectors = n + p.trend.size() + 2;
    if (p.names.size() != n || p.current.size() != n || p.lower.size() != n ||
        p.upper.size() != n || !reduced.consistent || reduced.finite.size() != n ||
        reduced.coordinates.size() != vectors * vectors ||
        p.currentTrend.size() != p.trend.size() ||
        (!p.ones.empty() && p.ones.size() != p.measured.size()))
        return QStringLiteral("The fit was given inconsistent data.");
    for (size_t j = 0; j < n; ++j) {
        if (!reduced.finite[j])
            return QStringLiteral("%1 has an effect that is not a number at some station.")
                .arg(p.names[j]);
        // Infinite bounds pass; a NaN or a crossed pair does not.
        if (std::isnan(p.lower[j]) || std::isnan(p.upper[j]) || p.lower[j] > p.upper[j])
            return QStringLiteral("The lower bound of %1 is above its upper bound.")
                .arg(p.names[j]);
        if (!std::isfinite(p.current[j]))
            return QStringLiteral("The current value of %1 is not a number.").arg(p.names[j]);
    }
    if (!reduced.finiteRest || !std::isfinite(p.currentOffset) || !allFinite(p.currentTrend) ||
        !allFinite(p.weights))
        return QStringLiteral("The measured or modeled values hold something that is not a "
                              "number.");
    // The anchor vector holds the anchor station's entries for the bodies, then the trend terms,
    // then the rest: n + t + 1 values, read that way by misfitOf and solve.
    if (p.offsetRule == Rule::Anchored &&
        (p.anchorRow < 0 || static_cast<size_t>(p.anchorRow) >= p.measured.size() ||
         reduced.anchor.size() != vectors - 1))
        return QStringLiteral("The anchor station has no measured value.");
    return QString();
}

// The residual measured - fixed - sum_j values_j * column_j - offset - regional over the
// reduced vectors, whose length is that of the (weighted) residual over the stations; and the
// offset the rule gives `values`. `trend` holds the regional coefficients.
struct Misfit {
    double sumOfSquares = 0.0;
    double offset = 0.0;
};

// Picks the offset by the rule: Free takes fittedOffset, Fixed keeps currentOffset, and Anchored
// makes the model meet the anchor station, taking the anchor's rest less its bodies and trend at
// these values. With rest 5 at the anchor, bodies giving 3 and trend 0.5, the offset is 1.5.
Misfit misfitOf(const DensityFitProblem& p, const DensityFitReduction& reduced,
                const Eigen::Map<const MatrixXd>& vectors, const Eigen::Ref<const VectorXd>& values,
                double fittedOffset, const Eigen::Ref<const VectorXd>& trend) {
    const Index n = values.size();
    const Index t = trend.size();
    Misfit m;
    m.offset = p.offsetRule == Rule::Free ? fittedOffset : p.currentOffset;
    if (p.offsetRule == Rule::Anchored) {
        const Eigen::Map<const VectorXd> anchor(reduced.anchor.data(), n + t + 1);
        m.offset = anchor(n + t) - anchor.head(n).dot(values) - anchor.segment(n, t).dot(trend);
    }
    // Column order of the reduced vectors: bodies 0 to n - 1, the ones vector at n, trend terms at
    // n + 1 to n + t, and the rest last.
    const VectorXd residual = vectors.col(n + t + 1) - vectors.leftCols(n) * values -
                              m.offset * vectors.col(n) - vectors.middleCols(n + 1, t) * trend;
    m.sumOfSquares = residual.squaredNorm();
    return m;
}

// Returns 0 for no stations rather than dividing by zero.
double rmsOf(double sumOfSquares, size_t rows) {
    return rows > 0 ? std::sqrt(sumOfSquares / static_cast<double>(rows)) : 0.0;
}

// Given names are used only when there is one per trend term. Otherwise each term is named from
// its number in trendTerms, or from its position when trendTerms is short.
std::vector<QString> trendNames(const DensityFitProblem& p) {
    if (p.trendNames.size() == p.trend.size())
        return p.trendNames;
    std::vector<QString> names;
    for (size_t k = 0; k < p.trend.size(); ++k)
        names.push_back(RegionalField::termName(k < p.trendTerms.size() ? p.trendTerms[k]
                                                                        : static_cast<int>(k)));
    return names;
}

// The names of the unknowns that one null vector of the scaled matrix mixes: the values the
// data cannot tell apart.
QStringList entangled(const Eigen::ColPivHouseholderQR<MatrixXd>& qr, Index rank,
                      const QStringList& names) {
    const Index p = qr.cols();
    const MatrixXd r = qr.matrixR().topLeftCorner(std::min(qr.rows(), p), p);
    // This builds one null vector from the pivoted R. The column at pivot position rank is written
    // as a combination of the first rank columns by solving R11 z = R12, giving (-z, 1, 0, ...)
    // before the permutation is undone.
    VectorXd permuted = VectorXd::Zero(p);
    permuted(rank) = 1.0;
    if (rank > 0) {
        permuted.head(rank) = -r.topLeftCorner(rank, rank)
                                   .triangularView<Eigen::Upper>()
                                   .solve(r.block(0, rank, rank, 1));
    }
    const VectorXd v = qr.colsPermutation() * permuted;
    const double largest = v.cwiseAbs().maxCoeff();
    QStringList involved;
    // Unknowns whose entry exceeds 1e-8 of the largest are named. Two bodies with proportional
    // effects have equal or opposite unit columns, so both get entries of equal size and both
    // names appear.
    for (Index j = 0; j < p; ++j) {
        if (std::fabs(v(j)) > 1e-8 * largest)
            involved << names[static_cast<int>(j)];
    }
    return involved;
}
// Standard errors and correlations of every fitted value from the scaled system: its columns
// are the derivatives of the weighted residuals by value_j * scale_j.
FitUncertainty uncertaintyOf(const MatrixXd& scaled, const VectorXd& scale, double rss,
                             size_t stations, const QStringList& names,
                             const DensityFitResult& result,
                             const std::vector<double>& background) {
    const Index unknowns = scaled.cols();
    // Multiplying by scale undoes the unit scaling, so column j becomes the derivative by value_j
    // itself.
    MatrixXd jacobian = scaled;
    for (Index j = 0; j < unknowns; ++j)
        jacobian.col(j) *= scale(j);
    // Background values follow the bodies in column order, the free offset first and then the free
    // trend terms; none of them counts as on a bound.
    std::vector<double> values = result.values;
    std::vector<bool> atBound = result.onBound;
    values.insert(values.end(), background.begin(), background.end());
    atBound.resize(values.size(), false);
    std::vector<QString> labels;
    for (Index j = 0; j < unknowns; ++j) {
        const QString& name = names[static_cast<int>(j)];
        labels.push_back(name == QLatin1String("the offset") ? QStringLiteral("offset") : name);
    }
    return FitUncertainty::fromJacobian(
        std::vector<double>(jacobian.data(), jacobian.data() + jacobian.size()),
        static_cast<size_t>(scaled.rows()), rss, stations, std::move(labels), std::move(values),
        std::move(atBound));
}
} // namespace

// The five vectors grow together; checkShape refuses a problem whose sizes differ.
void DensityFitProblem::addUnknown(const QString& name, std::vector<double> column, double value,
                                   double lowerBound, double upperBound) {
    names.push_back(name);
    columns.push_back(std::move(column));
    current.push_back(value);
    lower.push_back(lowerBound);
    upper.push_back(upperBound);
}

// Evaluates directly over the stations, unweighted: fixed (when given) plus the bodies plus the
// trend, minus the offset times ones (1 when ones is empty). Trend terms beyond either vector are
// skipped, and currentTrend stands in when no fittedTrend is passed.
double DensityFit::rms(const DensityFitProblem& p, const std::vector<double>& values,
                       double fittedOffset, double* offsetUsed,
                       const std::vector<double>* fittedTrend) {
    const size_t rows = p.measured.size();
    const std::vector<double>& trend = fittedTrend ? *fittedTrend : p.currentTrend;
    std::vector<double> modeled(rows, 0.0);
    for (size_t i = 0; i < rows; ++i) {
        double sum = p.fixed.empty() ? 0.0 : p.fixed[i];
        for (size_t j = 0; j < values.size(); ++j)
            sum += values[j] * p.columns[j][i];
        for (size_t k = 0; k < trend.size() && k < p.trend.size(); ++k)
            sum += trend[k] * p.trend[k][i];
        modeled[i] = sum;
    }
    const auto ones = [&p](size_t i) { return p.ones.empty() ? 1.0 : p.ones[i]; };
    double offset = p.currentOffset;
    // Anchored sets the offset so that the anchor station's residual is 0: measured 10 and modeled
    // 7 there give an offset of 3. An anchor out of range keeps currentOffset.
    if (p.offsetRule == Rule::Free)
        offset = fittedOffset;
    else if (p.offsetRule == Rule::Anchored && p.anchorRow >= 0 &&
             static_cast<size_t>(p.anchorRow) < rows)
        offset = p.measured[static_cast<size_t>(p.anchorRow)] -
                 modeled[static_cast<size_t>(p.anchorRow)];
    // offsetUsed is written even when there are no stations, before the early return.
    if (offsetUsed)
        *offsetUsed = offset;
    if (rows == 0)
        return 0.0;
    double sumOfSquares = 0.0;
    for (size_t i = 0; i < rows; ++i) {
        const double r = p.measured[i] - modeled[i] - offset * ones(i);
        sumOfSquares += r * r;
    }
    return std::sqrt(sumOfSquares / static_cast<double>(rows));
}

DensityFitResult DensityFit::solve(const DensityFitProblem& p) {
    return DensityFitColumns(p).solve();
}

// Checks the shape, lays out the unknowns, moves the held parts to the right-hand side, scales,
// checks the rank, solves within the bounds, then unscales the values and reports the misfits.
DensityFitResult DensityFit::solve(const DensityFitProblem& p, const DensityFitReduction& reduced) {
    const QString shapeError = checkShape(p, reduced);
    if (!shapeError.isEmpty())
        return failure(shapeError);
    const auto rows = static_cast<Index>(p.measured.size());
    const auto n = static_cast<Index>(p.columns.size());
    const auto t = static_cast<Index>(p.trend.size());
    const bool freeOffset = p.offsetRule == Rule::Free;
    std::vector<Index> freeTrends;
    // With a free offset every trend term is fitted. Otherwise only the terms marked in trendFree
    // are fitted, and any term beyond a short trendFree is held.
    for (Index k = 0; k < t; ++k)
        if (freeOffset ||
            (static_cast<size_t>(k) < p.trendFree.size() && p.trendFree[static_cast<size_t>(k)]))
            freeTrends.push_back(k);
    // Unknowns are laid out as bodies 0 to n - 1, the offset at n when it is free, then the free
    // trend terms. With 2 bodies, a free offset and 3 trend terms, firstTrend is 3 and unknowns is
    // 6.
    const Index firstTrend = n + (freeOffset ? 1 : 0);
    const Index unknowns = firstTrend + static_cast<Index>(freeTrends.size());
    if (rows == 0)
        return failure(
            QStringLiteral("No station of the chosen observation sets has a measured value."));
    if (unknowns == 0)
        return failure(QStringLiteral("Choose at least one body to fit."));

    // The least-squares system over the reduced vectors: the same answer, n + t + 2 rows.
    const Index vectorCount = n + t + 2;
    // Column-major: column j holds vector j's coordinates.
    const Eigen::Map<const MatrixXd> vectors(reduced.coordinates.data(), vectorCount, vectorCount);
    const Eigen::Map<const VectorXd> currentTrend(p.currentTrend.data(), t);
    MatrixXd a(vectorCount, unknowns);
    a.leftCols(n) = vectors.leftCols(n);
    if (freeOffset)
        a.col(n) = vectors.col(n);
    // The trend vectors held at their coefficients go to the right-hand side.
    VectorXd heldTrend = currentTrend;
    // Each freed term is zeroed in heldTrend, so the right-hand side removes only the held terms.
    for (size_t i = 0; i < freeTrends.size(); ++i) {
        a.col(firstTrend + static_cast<Index>(i)) = vectors.col(n + 1 + freeTrends[i]);
        heldTrend(freeTrends[i]) = 0.0;
    }
    VectorXd b = vectors.col(n + t + 1);
    b -= vectors.middleCols(n + 1, t) * heldTrend;
    // A free offset is a column of a and an anchored one is removed below; only a fixed offset is
    // subtracted here.
    if (p.offsetRule == Rule::Fixed)
        b -= p.currentOffset * vectors.col(n);
    QStringList names;
    for (const QString& name : p.names)
        names << name;
    if (freeOffset)
        names << (p.offsetName.isEmpty() ? QStringLiteral("the offset") : p.offsetName);
    const std::vector<QString> allTrendNames = trendNames(p);
    for (Index k : freeTrends)
        names << allTrendNames[static_cast<size_t>(k)];

    // A body without effect would leave a zero column and no value to find.
    for (Index j = 0; j < n; ++j) {
        if (reduced.noEffect[static_cast<size_t>(j)])
            return failure(QStringLiteral("%1 has no effect on any station with a measured value.")
                               .arg(names[static_cast<int>(j)]));
    }
    if (p.offsetRule == Rule::Anchored) {
        // The offset ties the model to the anchor station, so only differences to it count:
        // every row less the anchor row, which is the ones column times the anchor values.
        const Eigen::Map<const VectorXd> anchorRow(reduced.anchor.data(), n + t + 1);
        // Subtracting the ones vector times the anchor's entry from each column measures every
        // station against the anchor, so the offset drops out of the unknowns.
        a.leftCols(n).noalias() -= vectors.col(n) * anchorRow.head(n).transpose();
        for (size_t i = 0; i < freeTrends.size(); ++i)
            a.col(firstTrend + static_cast<Index>(i)) -=
                anchorRow(n + freeTrends[i]) * vectors.col(n);
        // The anchor's rest, less its held trend, is taken off b in the same way; freed terms are
        // 0 in heldTrend.
        b -= (anchorRow(n + t) - anchorRow.segment(n, t).dot(heldTrend)) * vectors.col(n);
    }

    // Gravity columns are of order 1e-8 per unit density: unit columns make pivots, bounds
    // and the damping weight comparable across bodies and units.
    VectorXd scale(unknowns);
    for (Index j = 0; j < unknowns; ++j) {
        // A column the anchor takes up entirely is exactly zero over the stations; reduced,
        // it would be left with rounding.
        const bool takenUp =
            p.offsetRule == Rule::Anchored && j < n && reduced.flat[static_cast<size_t>(j)];
        scale(j) = takenUp ? 0.0 : a.col(j).norm();
        // Past index n only regional terms follow, so a zero column there is a term the station
        // layout cannot show.
        if (scale(j) == 0.0 && j > n)
            return failure(QStringLiteral("%1 is 0 at every station: the stations lie where "
                                          "that regional term cannot be told. Choose a lower "
                                          "degree of the regional.")
                               .arg(names[static_cast<int>(j)]));
        if (scale(j) == 0.0)
            return failure(QStringLiteral("%1 has the same effect at every station, which the "
                                          "anchored offset takes up entirely.")
                               .arg(names[static_cast<int>(j)]));
        // Each column now has norm 1, and the solver's unknown is value_j * scale_j.
        a.col(j) /= scale(j);
    }
    QString caution;
    // With damping, the extra rows below tie the bodies to their current values, and no rank check
    // is made.
    if (p.damping <= 0.0) {
        Eigen::ColPivHouseholderQR<MatrixXd> qr(a);
        qr.setThreshold(kRankThreshold);
        const Index rank = qr.rank();
        if (rank < unknowns) {
            // Fewer stations than unknowns explain the lost rank unless the offset is anchored;
            // every other case names the unknowns that one null vector mixes.
            if (rows < unknowns && p.offsetRule != Rule::Anchored)
                return failure(QStringLiteral("Only %1 stations have a measured value, too few "
                                              "for %2 unknowns.")
                                   .arg(rows)
                                   .arg(unknowns));
            return failure(QStringLiteral("The data cannot tell %1 apart: their effects at the "
                                          "stations with a measured value are proportional. "
                                          "Untick one of them or raise the damping.")
                               .arg(joinNames(entangled(qr, rank, names))));
        }
        const VectorXd diagonal = qr.matrixR().diagonal().cwiseAbs();
        // Column pivoting orders R's diagonal by decreasing size, so the first over the last
        // estimates the condition number: 1e3 over 1e-4 gives 1e7, which is above kIllConditioned.
        const double condition = diagonal(0) / diagonal(unknowns - 1);
        if (condition > kIllConditioned)
            caution = QStringLiteral("The fit is ill-conditioned (condition number %1): the "
                                     "data hardly determine the values. Raising the damping "
                                     "keeps them near the current ones.")
                          .arg(condition, 0, 'g', 2);
    }

    // The solver sees value_j * scale_j, so the body bounds are multiplied by scale; the offset
    // and trend terms stay unbounded.
    VectorXd lower(unknowns), upper(unknowns);
    for (Index j = 0; j < unknowns; ++j) {
        const bool body = j < n;
        lower(j) =
            body ? p.lower[static_cast<size_t>(j)] * scale(j) : -DensityFitProblem::unbounded;
        upper(j) = body ? p.upper[static_cast<size_t>(j)] * scale(j) : DensityFitProblem::unbounded;
    }
    MatrixXd system = a;
    VectorXd rhs = b;
    if (p.damping > 0.0) {
        // Extra rows damping * (y_j - y_j,current) = 0 for the bodies; the offset is free.
        const Index reducedRows = a.rows();
        // Adds one row per body: damping * y_j = damping * current_j * scale_j, with y_j the
        // scaled unknown; the offset and trend columns are 0 in these rows.
        system.conservativeResize(reducedRows + n, Eigen::NoChange);
        rhs.conservativeResize(reducedRows + n);
        system.bottomRows(n).setZero();
        for (Index j = 0; j < n; ++j) {
            system(reducedRows + j, j) = p.damping;
            rhs(reducedRows + j) = p.damping * p.current[static_cast<size_t>(j)] * scale(j);
        }
    }

    const BoundedLeastSquares::Result solution =
        BoundedLeastSquares::solve(system, rhs, lower, upper);
    // An unconverged solution is not used at all.
    if (!solution.converged)
        return failure(
            QStringLiteral("The fit did not converge after %1 steps.").arg(solution.iterations));

    DensityFitResult result;
    result.values.resize(static_cast<size_t>(n));
    result.onBound.resize(static_cast<size_t>(n));
    for (Index j = 0; j < n; ++j) {
        const auto k = static_cast<size_t>(j);
        const BoundedLeastSquares::Bound where = solution.bound(j);
        // Unscaling a bound could land one rounding error off it.
        if (where == BoundedLeastSquares::Bound::Lower)
            result.values[k] = p.lower[k];
        else if (where == BoundedLeastSquares::Bound::Upper)
            result.values[k] = p.upper[k];
        else
            result.values[k] = std::clamp(solution.x(j) / scale(j), p.lower[k], p.upper[k]);
        // A free value that clamps onto a bound also counts as on it.
        result.onBound[k] = where != BoundedLeastSquares::Bound::Free ||
                            result.values[k] == p.lower[k] || result.values[k] == p.upper[k];
    }
    // The offset reported later comes from misfitOf; for Anchored it is taken from the anchor, not
    // from this value.
    const double fittedOffset = freeOffset ? solution.x(n) / scale(n) : p.currentOffset;
    result.trend = p.currentTrend;
    // A term number falls back to the position k when trendTerms is short.
    for (Index k = 0; k < t; ++k)
        result.trendTerms.push_back(static_cast<size_t>(k) < p.trendTerms.size()
                                        ? p.trendTerms[static_cast<size_t>(k)]
                                        : static_cast<int>(k));
    std::vector<double> background;
    if (freeOffset)
        background.push_back(fittedOffset);
    for (size_t i = 0; i < freeTrends.size(); ++i) {
        const Index j = firstTrend + static_cast<Index>(i);
        result.trend[static_cast<size_t>(freeTrends[i])] = solution.x(j) / scale(j);
        background.push_back(result.trend[static_cast<size_t>(freeTrends[i])]);
    }
    const Eigen::Map<const VectorXd> current(p.current.data(), n);
    const Eigen::Map<const VectorXd> fitted(result.values.data(), n);
    const Eigen::Map<const VectorXd> fittedTrend(result.trend.data(), t);
    // Both misfits are taken over the reduced vectors, first with the current values, offset and
    // trend, then with the fitted ones.
    const Misfit before = misfitOf(p, reduced, vectors, current, p.currentOffset, currentTrend);
    const Misfit after = misfitOf(p, reduced, vectors, fitted, fittedOffset, fittedTrend);
    result.offset = after.offset;
    if (p.weights.empty()) {
        result.rmsBefore = rmsOf(before.sumOfSquares, p.measured.size());
        result.rmsAfter = rmsOf(after.sumOfSquares, p.measured.size());
    } else {
        // The reduced residual is the weighted one; the misfit is told in m/s^2.
        result.rmsBefore = rms(p, p.current, p.currentOffset);
        result.rmsAfter = rms(p, result.values, fittedOffset, nullptr, &result.trend);
    }
    // Taken from the reduced sum of squares, so it is weighted whenever weights are given.
    result.chiSquarePerStation = after.sumOfSquares / static_cast<double>(rows);
    if (!allFinite(result.values) || !std::isfinite(result.offset) ||
        !std::isfinite(result.rmsAfter) || !allFinite(result.trend))
        return failure(QStringLiteral("The fit gave no finite values; the data or the model "
                                      "hold values too large to work with."));
    // Uncertainties come from the undamped matrix a, so damped fits carry none.
    if (p.damping <= 0.0)
        result.uncertainty = uncertaintyOf(a, scale, after.sumOfSquares, p.measured.size(), names,
                                           result, background);
    result.outcome = DensityFitResult::Outcome::Solved;
    // The message is the caution, which stays empty for a well-conditioned or damped fit.
    result.message = caution;
    return result;
}
