// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/columnbasis.h"
#include "core/fitting/densityfit.h"

#include <cstddef>
#include <vector>

// A density fit that is solved again and again while the model changes a little at a time
// (the live fit during a drag): it keeps the problem and an orthonormal basis of its long
// vectors, so that a new column for one body, or a new fixed part, costs a few passes over
// the stations rather than building and factoring the whole problem. The vector changed last
// is kept last in the basis, so a drag of one body redoes one vector per step.
class DensityFitColumns {
public:
    explicit DensityFitColumns(DensityFitProblem problem = {});

    // Everything but the long vectors may be changed here at will (the current values, the
    // offset, bounds, damping); the long vectors only through the functions below.
    DensityFitProblem& problem() { return p; }
    const DensityFitProblem& problem() const { return p; }
    // Unknown k's column, to be filled with one entry per row before the next solve.
    std::vector<double>& column(size_t k);
    // The fixed part (the bodies that are not fitted), one entry per row, likewise.
    std::vector<double>& fixed();

    DensityFitResult solve();
    // The long vectors as they are now; what solve() works on.
    const DensityFitReduction& reduction();

private:
    // Logical vectors: 0..n-1 the unit columns, n the ones, n + 1..n + t the regional terms,
    // n + t + 1 measured - fixed.
    size_t ones() const { return p.columns.size(); }
    size_t rest() const { return p.columns.size() + p.trend.size() + 1; }
    size_t vectorCount() const { return rest() + 1; }
    const double* raw(size_t vector) const;
    const double* data(size_t vector) const;
    void describe(size_t vector);

    DensityFitProblem p;
    std::vector<double> onesColumn;
    std::vector<double> measuredLessFixed;
    // The vectors times the weights, when the problem has weights.
    std::vector<std::vector<double>> weighted;
    ColumnBasis basis;
    // The logical vector at each place of the basis, and which vectors changed since.
    std::vector<size_t> order;
    std::vector<bool> changed;
    DensityFitReduction reduced;
};
