// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <Eigen/Dense>

// Box-constrained linear least squares, min ||A x - b|| with lower <= x <= upper, by the
// active-set method of Stark & Parker (1995, "Bounded-variable least-squares: an algorithm
// and applications", Computational Statistics 10). Infinite bounds are allowed. Every
// subproblem over the free variables is solved by column-pivoting Householder QR, never by
// the normal equations, so the accuracy is that of A itself rather than of A^T A.
//
// A must have full column rank (the caller checks and explains when it has not); its columns
// should be scaled to comparable norms.
class BoundedLeastSquares {
public:
    enum class Bound { Free, Lower, Upper };

    struct Result {
        Eigen::VectorXd x;
        // Which bound each variable ended on; a variable on a bound holds the bound exactly.
        Eigen::Matrix<Bound, Eigen::Dynamic, 1> bound;
        bool converged = false;
        int iterations = 0;
    };

    static Result solve(const Eigen::MatrixXd& a, const Eigen::VectorXd& b,
                        const Eigen::VectorXd& lower, const Eigen::VectorXd& upper);
};
