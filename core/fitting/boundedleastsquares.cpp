// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/boundedleastsquares.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
using Bound = BoundedLeastSquares::Bound;
using Eigen::MatrixXd;
using Eigen::VectorXd;

std::vector<Eigen::Index> freeIndices(const Eigen::Matrix<Bound, Eigen::Dynamic, 1>& bound) {
    std::vector<Eigen::Index> free;
    for (Eigen::Index j = 0; j < bound.size(); ++j) {
        if (bound(j) == Bound::Free)
            free.push_back(j);
    }
    return free;
}

// Least-squares values of the free variables with the bound ones held where they are.
VectorXd solveFree(const MatrixXd& a, const VectorXd& b, const VectorXd& x,
                   const std::vector<Eigen::Index>& free) {
    VectorXd rhs = b;
    MatrixXd columns(a.rows(), static_cast<Eigen::Index>(free.size()));
    std::vector<bool> isFree(static_cast<size_t>(a.cols()), false);
    for (size_t k = 0; k < free.size(); ++k) {
        columns.col(static_cast<Eigen::Index>(k)) = a.col(free[k]);
        isFree[static_cast<size_t>(free[k])] = true;
    }
    for (Eigen::Index j = 0; j < a.cols(); ++j) {
        if (!isFree[static_cast<size_t>(j)])
            rhs -= a.col(j) * x(j);
    }
    return columns.colPivHouseholderQr().solve(rhs);
}
} // namespace

BoundedLeastSquares::Result BoundedLeastSquares::solve(const MatrixXd& a, const VectorXd& b,
                                                       const VectorXd& lower,
                                                       const VectorXd& upper) {
    const Eigen::Index n = a.cols();
    Result result;
    result.x = VectorXd::Zero(n);
    result.bound.setConstant(n, Bound::Free);
    if (n == 0) {
        result.converged = true;
        return result;
    }

    // Most fits never touch a bound: try the plain solution first.
    result.x = a.colPivHouseholderQr().solve(b);
    if (((result.x.array() >= lower.array()) && (result.x.array() <= upper.array())).all()) {
        result.converged = true;
        return result;
    }

    // Otherwise start from every bounded variable on one of its bounds.
    for (Eigen::Index j = 0; j < n; ++j) {
        if (std::isfinite(lower(j))) {
            result.x(j) = lower(j);
            result.bound(j) = Bound::Lower;
        } else if (std::isfinite(upper(j))) {
            result.x(j) = upper(j);
            result.bound(j) = Bound::Upper;
        } else {
            result.x(j) = 0.0;
        }
    }

    VectorXd& x = result.x;
    auto& bound = result.bound;
    const double scale = b.norm() + a.norm() * x.lpNorm<Eigen::Infinity>();
    const double tolerance = 1e-12 * std::max(scale, std::numeric_limits<double>::min());
    // Each outer step frees one variable and the inner steps only bind; a cycle would need
    // many more steps than this.
    const int maxIterations = 30 * static_cast<int>(n) + 30;
    std::vector<bool> refused(static_cast<size_t>(n), false);
    Eigen::Index entering = -1;

    while (result.iterations < maxIterations) {
        ++result.iterations;
        // Inner loop: move towards the free subproblem's solution, binding whatever it hits.
        bool enteringRefused = false;
        for (;;) {
            const std::vector<Eigen::Index> free = freeIndices(bound);
            if (free.empty())
                break;
            const VectorXd z = solveFree(a, b, x, free);
            // A variable just freed must move into the box; if rounding sends it back across
            // its own bound, it stays bound and the next best candidate is tried.
            if (entering >= 0) {
                const auto k = static_cast<Eigen::Index>(
                    std::find(free.begin(), free.end(), entering) - free.begin());
                const bool wasLower = x(entering) == lower(entering);
                const double value = z(k);
                if ((wasLower && value <= lower(entering)) ||
                    (!wasLower && value >= upper(entering))) {
                    bound(entering) = wasLower ? Bound::Lower : Bound::Upper;
                    refused[static_cast<size_t>(entering)] = true;
                    entering = -1;
                    enteringRefused = true;
                    break;
                }
                entering = -1;
            }
            double step = 1.0;
            Eigen::Index limiting = -1;
            for (size_t k = 0; k < free.size(); ++k) {
                const Eigen::Index j = free[k];
                const double target = z(static_cast<Eigen::Index>(k));
                double reach = 1.0;
                if (target < lower(j))
                    reach = (lower(j) - x(j)) / (target - x(j));
                else if (target > upper(j))
                    reach = (upper(j) - x(j)) / (target - x(j));
                else
                    continue;
                reach = std::clamp(reach, 0.0, 1.0);
                if (reach < step || limiting < 0) {
                    step = std::min(step, reach);
                    limiting = j;
                }
            }
            if (limiting < 0) {
                for (size_t k = 0; k < free.size(); ++k)
                    x(free[k]) = z(static_cast<Eigen::Index>(k));
                break;
            }
            for (size_t k = 0; k < free.size(); ++k) {
                const Eigen::Index j = free[k];
                const double target = z(static_cast<Eigen::Index>(k));
                x(j) += step * (target - x(j));
                bool toLower = false;
                if (j == limiting)
                    toLower = target < lower(j);
                else if (x(j) <= lower(j))
                    toLower = true;
                else if (x(j) < upper(j))
                    continue;
                x(j) = toLower ? lower(j) : upper(j);
                bound(j) = toLower ? Bound::Lower : Bound::Upper;
            }
        }
        if (!enteringRefused)
            std::fill(refused.begin(), refused.end(), false);

        // Optimality: a variable on its lower bound must not want to grow, one on its upper
        // bound must not want to shrink. Free the worst offender.
        const VectorXd gradient = a.transpose() * (b - a * x);
        Eigen::Index worst = -1;
        double worstValue = tolerance;
        for (Eigen::Index j = 0; j < n; ++j) {
            if (refused[static_cast<size_t>(j)])
                continue;
            const double pull = bound(j) == Bound::Lower   ? gradient(j)
                                : bound(j) == Bound::Upper ? -gradient(j)
                                                           : 0.0;
            if (pull > worstValue) {
                worstValue = pull;
                worst = j;
            }
        }
        if (worst < 0) {
            result.converged = true;
            break;
        }
        bound(worst) = Bound::Free;
        entering = worst;
    }

    // Free variables may sit a rounding error outside the box; the box is a promise.
    for (Eigen::Index j = 0; j < n; ++j)
        x(j) = std::clamp(x(j), lower(j), upper(j));
    return result;
}
