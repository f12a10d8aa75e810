// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/backgroundfit.h"

#include <Eigen/Dense>

namespace {
// Relative pivot below which a term counts as undetermined by the stations' layout.
constexpr double kRankThreshold = 1e-10;
} // namespace

// Each design row holds 1 + terms entries: the constant first, then terms 0 to terms - 1.
BackgroundFit::BackgroundFit(int degree)
    : degree(degree), terms(RegionalField::termCount(degree)) {}

// The weight multiplies the whole row and its residual, so the least squares minimise the sum of
// weight^2 (residual - model)^2. With weight 2 and residual 3 the row holds 2, then 2 term_k for
// each term, and observed gets 6.
void BackgroundFit::addRow(double dx, double dy, double residual, double weight) {
    design.push_back(weight);
    for (int k = 0; k < terms; ++k)
        design.push_back(weight * RegionalField::term(k, dx, dy));
    observed.push_back(weight * residual);
    ++rows;
}

namespace {
// Divides each column by its norm and returns the norms. A zero column stays zero with scale 0,
// which solve() turns into a coefficient of 0.
Eigen::VectorXd unitColumns(Eigen::MatrixXd& a) {
    Eigen::VectorXd scale(a.cols());
    for (Eigen::Index j = 0; j < a.cols(); ++j) {
        scale(j) = a.col(j).norm();
        if (scale(j) > 0.0)
            a.col(j) /= scale(j);
    }
    return scale;
}
} // namespace

// Only the positions matter here: residuals are 0, and rows stop at the shorter of dx and dy. A
// term that depends on terms already kept is dropped, never one kept earlier. A single station
// keeps nothing, since every term column is then proportional to the constant.
std::vector<int> BackgroundFit::determinedTerms(int degree, const std::vector<double>& dx,
                                                const std::vector<double>& dy) {
    const int terms = RegionalField::termCount(degree);
    BackgroundFit fit(degree);
    for (size_t i = 0; i < dx.size() && i < dy.size(); ++i)
        fit.addRow(dx[i], dy[i], 0.0);
    std::vector<int> kept;
    if (fit.rows == 0)
        return kept;
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Eigen::MatrixXd a = Eigen::Map<const RowMajor>(fit.design.data(),
                                                   static_cast<Eigen::Index>(fit.rows), 1 + terms);
    unitColumns(a);
    // Terms in order, each kept when it adds a direction to the constant and those kept.
    Eigen::MatrixXd basis = a.leftCols(1);
    for (int k = 0; k < terms; ++k) {
        Eigen::MatrixXd candidate(a.rows(), basis.cols() + 1);
        candidate << basis, a.col(k + 1);
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(candidate);
        qr.setThreshold(kRankThreshold);
        // Full rank means the term's column is not a combination of the basis, within the relative
        // threshold.
        if (qr.rank() == candidate.cols()) {
            basis = candidate;
            kept.push_back(k);
        }
    }
    return kept;
}

BackgroundFit::Solution BackgroundFit::solve() const {
    Solution solution;
    solution.coefficients.assign(static_cast<std::size_t>(terms), 0.0);
    if (rows == 0)
        return solution;
    const Eigen::Index columns = 1 + terms;
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Eigen::MatrixXd a =
        Eigen::Map<const RowMajor>(design.data(), static_cast<Eigen::Index>(rows), columns);
    const Eigen::Map<const Eigen::VectorXd> b(observed.data(), static_cast<Eigen::Index>(rows));
    // Metres and square metres differ by orders of magnitude: unit columns keep the pivots
    // comparable.
    const Eigen::VectorXd scale = unitColumns(a);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
    qr.setThreshold(kRankThreshold);
    // Column-pivoting QR leaves the coefficients of dependent columns at zero.
    const Eigen::VectorXd x = qr.solve(b);
    for (Eigen::Index j = 0; j < columns; ++j) {
        // The solver worked on unit columns, so a solved 5 on a column of norm 1000 is a
        // coefficient of 0.005.
        const double value = scale(j) > 0.0 ? x(j) / scale(j) : 0.0;
        if (j == 0)
            solution.offset = value;
        else
            solution.coefficients[static_cast<std::size_t>(j - 1)] = value;
    }
    return solution;
}
