// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/columnbasis.h"

#include <Eigen/Dense>

#include <cmath>
#include <limits>

namespace {
using Eigen::Index;
using Matrix = Eigen::Map<Eigen::MatrixXd>;
using Vector = Eigen::Map<Eigen::VectorXd>;
using ConstVector = Eigen::Map<const Eigen::VectorXd>;

// The share of a vector's squared length that must lie outside the basis for that remainder's
// length to be taken from Pythagoras: the subtraction then loses at most 8 bits, leaving the
// length good to about 1e-13, as good as the least-squares answer needs.
constexpr double kPythagorasShare = 1.0 / 256.0;
// A remainder this much shorter than its vector is rounding alone.
constexpr double kRounding = 16 * std::numeric_limits<double>::epsilon();
} // namespace

void ColumnBasis::reset(std::size_t length) {
    rows = length;
    count = 0;
    pending = nullptr;
    work.resize(length);
}

void ColumnBasis::truncate(std::size_t keep) {
    if (keep >= count)
        return;
    count = keep;
    pending = nullptr;
}

void ColumnBasis::append(const double* v) {
    if (pending) {
        const double* last = pending;
        pending = nullptr;
        --count;
        orthogonalise(last);
    }
    const auto m = static_cast<Index>(rows);
    const auto k = static_cast<Index>(count);
    if (triangle.size() < count + 1)
        triangle.resize(count + 1);
    std::vector<double>& coordinates = triangle[count];
    coordinates.assign(count + 1, 0.0);

    // Nothing depends on the last vector's direction until another vector follows it: its
    // coordinates come from one pass over the basis, the length of what is left over from
    // Pythagoras, unless nearly all of it lies in the basis already.
    const ConstVector c(v, m);
    Vector d(coordinates.data(), k);
    if (k > 0)
        d.noalias() = Matrix(q.data(), m, k).transpose() * c;
    const double whole = c.squaredNorm();
    const double outside = whole - d.squaredNorm();
    if (std::isfinite(whole) && outside >= kPythagorasShare * whole) {
        coordinates[count] = std::sqrt(outside);
        pending = v;
        ++count;
        return;
    }
    orthogonalise(v);
}

void ColumnBasis::orthogonalise(const double* v) {
    const auto m = static_cast<Index>(rows);
    const auto k = static_cast<Index>(count);
    if (q.size() < rows * (count + 1))
        q.resize(rows * (count + 1));
    if (triangle.size() < count + 1)
        triangle.resize(count + 1);
    projection.resize(count);
    std::vector<double>& coordinates = triangle[count];
    coordinates.assign(count + 1, 0.0);

    const Matrix basis(q.data(), m, k);
    Vector e(work.data(), m);
    Vector d(projection.data(), k);
    e = ConstVector(v, m);
    if (k > 0) {
        // The second pass takes off what rounding left of the first; a third would change
        // nothing.
        Vector sum(coordinates.data(), k);
        for (int pass = 0; pass < 2; ++pass) {
            d.noalias() = basis.transpose() * e;
            e.noalias() -= basis * d;
            sum += d;
        }
    }
    // What is left of a vector in the span of the others is rounding; made a direction of its
    // own, it would not be orthogonal to the rest where the others fill every dimension
    // already (fewer stations than vectors), and the vectors after it would go wrong.
    const double norm = e.norm();
    Vector direction(q.data() + rows * count, m);
    if (norm > kRounding * ConstVector(v, m).norm()) {
        direction = e / norm;
        coordinates[count] = norm;
    } else {
        direction.setZero();
        coordinates[count] = std::isfinite(norm) ? 0.0 : norm;
    }
    ++count;
}

double ColumnBasis::coordinate(std::size_t row, std::size_t column) const {
    if (column >= count || row > column)
        return 0.0;
    return triangle[column][row];
}
