// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <vector>

// An orthonormal basis of a few long vectors and each vector's coordinates in it: a thin QR
// factorisation built one vector at a time by classical Gram-Schmidt, every vector
// orthogonalised twice, which keeps the basis orthogonal to working precision (Giraud, Langou,
// Rozloznik & van den Eshof 2005, "Rounding error analysis of the classical Gram-Schmidt
// orthogonalization process", Numerische Mathematik 101). Vectors come and go at the end
// only: a caller that changes one vector again and again keeps it last and redoes that one
// alone. Storage stays between uses, so a vector replaced at every step allocates nothing.
class ColumnBasis {
public:
    // Drops every vector; the next ones have `length` entries.
    void reset(std::size_t length);
    std::size_t length() const { return rows; }
    std::size_t size() const { return count; }
    // Keeps the first `keep` vectors.
    void truncate(std::size_t keep);
    // Appends the vector at `v` (length() entries), which must stay there until the next call
    // (its direction may be made only when another vector follows it). A vector in the span of
    // the earlier ones gets a last coordinate of (nearly) zero; a zero vector exactly zero.
    void append(const double* v);
    // Vector `column`'s coordinate along basis vector `row`; 0 below the diagonal.
    double coordinate(std::size_t row, std::size_t column) const;

private:
    // Orthogonalises the vector at place `count` - 1 and stores its direction.
    void orthogonalise(const double* v);

    std::size_t rows = 0;
    std::size_t count = 0;
    // The last vector's direction is not made yet; it is at `pending`.
    const double* pending = nullptr;
    std::vector<double> q;                     // rows x count, column-major
    std::vector<std::vector<double>> triangle; // column k holds k + 1 coordinates
    std::vector<double> work;
    std::vector<double> projection;
};
