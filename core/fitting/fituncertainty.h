// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

// How well each value of a least-squares fit is known, from the linearised problem at the
// solution: covariance = s^2 (J^T J)^-1, with J the (weighted) derivatives of the residuals by
// every fitted value and s^2 = RSS / (N - p) the residual variance, N the stations and p every
// fitted value, the offset and regional coefficients included (Aster, Borchers & Thurber,
// "Parameter Estimation and Inverse Problems", 2nd ed., 2.2).
struct FitUncertainty {
    enum class Note { None, AtBound, PoorlyDetermined };
    // A correlation above this in magnitude means the data trade the two values off.
    static constexpr double strongCorrelation = 0.95;

    std::vector<QString> names;
    std::vector<double> values;
    // Infinite where the data do not determine the value (or there are no more stations than
    // values).
    std::vector<double> standardErrors;
    std::vector<bool> atBound;
    // p x p, row-major; NaN where a standard error is not finite.
    std::vector<double> correlations;
    double residualVariance = 0.0;

    // J column-major with `rows` rows, one column per value; rss the weighted sum of squared
    // residuals at the solution over `stations` stations.
    // `projectedOut` counts values fitted besides these whose columns J is already free of
    // (an offset solved for at every step): they count in p, not in the table.
    static FitUncertainty fromJacobian(const std::vector<double>& jacobian, std::size_t rows,
                                       double rss, std::size_t stations, std::vector<QString> names,
                                       std::vector<double> values, std::vector<bool> atBound,
                                       std::size_t projectedOut = 0);

    std::size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    double correlation(std::size_t i, std::size_t j) const {
        return correlations[i * values.size() + j];
    }
    // A value at its bound is named so first; otherwise poorly determined when its standard
    // error exceeds its magnitude or it correlates strongly with another value.
    Note note(std::size_t k) const;
    // "", "at bound" or "poorly determined".
    static QString noteText(Note note);
    // Every pair i < j whose correlation exceeds strongCorrelation in magnitude.
    std::vector<std::pair<std::size_t, std::size_t>> strongPairs() const;
};
