// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/fituncertainty.h"

#include <QString>

#include <limits>
#include <vector>

// The linear fit of body densities (or a cloud's mass per point) to measured gravity, over
// plain numbers so the batch tool, the dialog, the live fit during a drag and the tests share
// it. Row i is one station with a measured value:
//   measured_i ~ fixed_i + sum_j value_j * column_j[i] + offset + sum_k c_k * trend_k[i]
// where column j is body j's effect at unit value (m/s^2 per kg/m^3, or per kg for a cloud),
// fixed holds the active bodies that are not fitted and trend k is a regional term at the
// station (RegionalField::term), whose coefficient follows the offset's rule. With weights,
// row i counts weights[i] times (1 / the data's standard deviation).
struct DensityFitProblem {
    // How the offset follows the fitted values, so the misfit is the one the program will
    // show once the values are applied.
    enum class OffsetRule {
        Fixed,   // currentOffset stays
        Free,    // fitted with the values (also what a best-fit offset amounts to)
        Anchored // measured - modeled at row anchorRow, zero misfit there
    };

    std::vector<QString> names;
    std::vector<std::vector<double>> columns;
    std::vector<double> measured;
    std::vector<double> fixed;
    std::vector<double> current;
    // -inf / +inf for no bound.
    std::vector<double> lower;
    std::vector<double> upper;
    OffsetRule offsetRule = OffsetRule::Fixed;
    double currentOffset = 0.0;
    // What the offset multiplies at each row: empty for 1 everywhere; a fit over several
    // fields gives it to one field's rows and each other field's offset a trend vector.
    std::vector<double> ones;
    // The name the offset is reported by (empty: "offset").
    QString offsetName;
    int anchorRow = -1;
    // The regional terms, one entry per row each, and their coefficients now; fitted with a
    // free offset, held otherwise.
    std::vector<std::vector<double>> trend;
    std::vector<double> currentTrend;
    // The RegionalField term each trend vector is (empty: 0, 1, 2, ...), for its name, and the
    // names to report them by where the term alone does not tell (empty: from the terms).
    std::vector<int> trendTerms;
    std::vector<QString> trendNames;
    // Trend vectors fitted whatever the offset's rule (empty: none but by a free offset): the
    // background of another field that its own best fit finds while this one is tied.
    std::vector<bool> trendFree;
    // One per row, or empty for all 1; fixed once a DensityFitColumns holds the problem.
    std::vector<double> weights;
    // Ridge weight towards the current values, dimensionless: 1 makes a change of one value
    // cost as much as the misfit that change would explain on its own. 0 is none.
    double damping = 0.0;

    static constexpr double unbounded = std::numeric_limits<double>::infinity();

    // Appends one unknown with its column; bounds default to none.
    void addUnknown(const QString& name, std::vector<double> column, double value,
                    double lowerBound = -unbounded, double upperBound = unbounded);
};

struct DensityFitResult {
    enum class Outcome { Solved, Failed };
    Outcome outcome = Outcome::Failed;
    // Why it failed, or a caution about a solved but ill-conditioned or unfinished fit.
    QString message;
    std::vector<double> values;
    std::vector<bool> onBound;
    double offset = 0.0;
    // The regional coefficients in use after the fit (fitted with a free offset), and the
    // RegionalField term each is.
    std::vector<double> trend;
    std::vector<int> trendTerms;
    // sqrt(mean(residual^2)) over the rows, m/s^2, with the current and the fitted values.
    double rmsBefore = 0.0;
    double rmsAfter = 0.0;
    // sum((weight * residual)^2) / rows after the fit: near 1 when fitted to the noise.
    double chiSquarePerStation = 0.0;
    // Every fitted value (bodies, then a free offset and the regional coefficients) with its
    // standard error and correlations; empty for a damped fit.
    FitUncertainty uncertainty;

    bool solved() const { return outcome == Outcome::Solved; }
};

// A problem's long vectors (a row per station) told by their lengths and angles alone, which
// is all least squares needs: the coordinates of the n unit columns, the column of ones the
// offset multiplies, the t regional terms and measured - fixed (all weighted) in an
// orthonormal basis of their span. The fit then solves a system of n + t + 2 rows, however
// many stations there are, with the same answer
// (Golub & Van Loan, "Matrix Computations", 4th ed., 5.3: least squares via thin QR).
struct DensityFitReduction {
    // Column-major, (n + t + 2) squared: columns 0..n-1 the unit columns, n the ones,
    // n + 1..n + t the regional terms, n + t + 1 measured - fixed.
    std::vector<double> coordinates;
    // Row anchorRow, unweighted, of the unit columns, the regional terms and, last, of
    // measured - fixed; for an anchored offset.
    std::vector<double> anchor;
    // Per unit column: every entry finite; every entry 0; every entry the same.
    std::vector<bool> finite;
    std::vector<bool> noEffect;
    std::vector<bool> flat;
    bool finiteRest = true; // measured and fixed
    bool consistent = true; // every long vector has one entry per row
};

class DensityFit {
public:
    static DensityFitResult solve(const DensityFitProblem& problem);
    // The same over the problem's long vectors reduced; `problem` gives everything else (its
    // long vectors are not read, only how many rows they have).
    static DensityFitResult solve(const DensityFitProblem& problem,
                                  const DensityFitReduction& reduced);
    // The misfit of `values` with the offset the rule gives them; what rmsAfter reports.
    // `fittedTrend` holds the regional coefficients of a free offset (none: the current ones).
    static double rms(const DensityFitProblem& problem, const std::vector<double>& values,
                      double fittedOffset, double* offsetUsed = nullptr,
                      const std::vector<double>* fittedTrend = nullptr);
};
