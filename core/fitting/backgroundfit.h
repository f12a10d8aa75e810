// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/observations/regionalfield.h"

#include <cstddef>
#include <vector>

// The offset and a regional trend that best explain what the bodies leave over, by weighted
// linear least squares: residual_i = measured_i - modeled sum_i, fitted by
// offset + sum_k c_k term_k(dx_i, dy_i). Rows are added set by set.
class BackgroundFit {
public:
    explicit BackgroundFit(int degree);

    // One station: its position about the centroid, what the bodies leave over, and its weight
    // (1 / the data's standard deviation; 1 when none is given).
    void addRow(double dx, double dy, double residual, double weight = 1.0);
    std::size_t rowCount() const { return rows; }

    struct Solution {
        double offset = 0.0;
        std::vector<double> coefficients; // termCount(degree) of them
    };
    // 0 and zeros without rows. Terms the stations cannot tell from the others (a straight
    // line cannot show a trend across it) are left at 0.
    Solution solve() const;

    // The terms (RegionalField::term numbers) that stations at these positions about the
    // centroid can tell from the constant and from each other, in increasing order.
    static std::vector<int> determinedTerms(int degree, const std::vector<double>& dx,
                                            const std::vector<double>& dy);

private:
    int degree;
    int terms;
    std::size_t rows = 0;
    std::vector<double> design;   // row-major, (1 + terms) per row, weighted
    std::vector<double> observed; // weighted
};
