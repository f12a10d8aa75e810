// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/densityfitcolumns.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

// The constructor marks every logical vector changed and sets the order to the identity, so the
// first reduction() describes and appends all of them. Weighted copies get room only when the
// problem has weights, which must stay as given from here on.
DensityFitColumns::DensityFitColumns(DensityFitProblem problem) : p(std::move(problem)) {
    const size_t n = p.columns.size();
    const size_t vectors = vectorCount();
    onesColumn = p.ones.empty() ? std::vector<double>(p.measured.size(), 1.0) : p.ones;
    basis.reset(p.measured.size());
    order.resize(vectors);
    std::iota(order.begin(), order.end(), size_t(0));
    changed.assign(vectors, true);
    reduced.finite.assign(n, true);
    reduced.noEffect.assign(n, false);
    reduced.flat.assign(n, false);
    reduced.coordinates.assign(vectors * vectors, 0.0);
    if (!p.weights.empty())
        weighted.resize(vectors);
}

// Handing out the column marks it changed, so the next reduction() describes it again and rebuilds
// the basis from its place on. Writes made through a reference after that reduction go unseen
// until column(k) is called again.
std::vector<double>& DensityFitColumns::column(size_t k) {
    changed[k] = true;
    return p.columns[k];
}

// Marks measured - fixed changed, since that vector is rebuilt from p.fixed only in
// describe(rest()).
std::vector<double>& DensityFitColumns::fixed() {
    changed[rest()] = true;
    return p.fixed;
}

// Maps a logical vector to its stored entries, with the trend vectors following the ones at n + 1.
// Measured - fixed is only as current as the last describe() of rest().
const double* DensityFitColumns::raw(size_t vector) const {
    if (vector < p.columns.size())
        return p.columns[vector].data();
    if (vector == ones())
        return onesColumn.data();
    if (vector < rest())
        return p.trend[vector - ones() - 1].data();
    return measuredLessFixed.data();
}

const double* DensityFitColumns::data(size_t vector) const {
    return weighted.empty() ? raw(vector) : weighted[vector].data();
}

void DensityFitColumns::describe(size_t vector) {
    const auto finite = [](double v) { return std::isfinite(v); };
    if (vector < p.columns.size()) {
        // Vectorised reductions, since this runs at every step of a drag: the smallest and the
        // largest entry tell zero and flat columns.
        const std::vector<double>& c = p.columns[vector];
        const Eigen::Map<const Eigen::ArrayXd> entries(c.data(),
                                                       static_cast<Eigen::Index>(c.size()));
        // A NaN or an infinity makes the sum of every entry times 0 NaN.
        const bool allFinite = (entries * 0.0).sum() == 0.0;
        // An empty column counts as flat and as having no effect. {2, 2, 2} is flat but has an
        // effect, while {0, 0, 0} is both.
        const bool allSame = allFinite && (c.empty() || entries.minCoeff() == entries.maxCoeff());
        reduced.finite[vector] = allFinite;
        reduced.flat[vector] = allSame;
        reduced.noEffect[vector] = allSame && (c.empty() || c.front() == 0.0);
    } else if (vector == rest()) {
        const size_t rows = p.measured.size();
        measuredLessFixed.resize(rows);
        for (size_t i = 0; i < rows; ++i)
            measuredLessFixed[i] = p.measured[i] - (p.fixed.empty() ? 0.0 : p.fixed[i]);
        reduced.finiteRest = std::all_of(p.measured.begin(), p.measured.end(), finite) &&
                             std::all_of(p.fixed.begin(), p.fixed.end(), finite);
    }
    // Every described vector gets its weighted copy redone, the ones and trend vectors too, which
    // are described only on the first reduction.
    if (!weighted.empty()) {
        const double* from = raw(vector);
        std::vector<double>& to = weighted[vector];
        to.resize(p.measured.size());
        for (size_t i = 0; i < to.size(); ++i)
            to[i] = from[i] * p.weights[i];
    }
}

const DensityFitReduction& DensityFitColumns::reduction() {
    const size_t rows = p.measured.size();
    const size_t vectors = vectorCount();
    // On any length mismatch this returns at once with consistent false, leaving the basis, order
    // and coordinates as the last consistent call left them.
    reduced.consistent = order.size() == vectors && (p.fixed.empty() || p.fixed.size() == rows) &&
                         (p.weights.empty() || p.weights.size() == rows) &&
                         p.currentTrend.size() == p.trend.size() && onesColumn.size() == rows;
    for (const std::vector<double>& c : p.columns)
        reduced.consistent = reduced.consistent && c.size() == rows;
    for (const std::vector<double>& c : p.trend)
        reduced.consistent = reduced.consistent && c.size() == rows;
    if (!reduced.consistent)
        return reduced;

    // Everything from the first changed vector on is appended again, the changed ones last.
    size_t first = basis.size();
    // Only places already in the basis are scanned. With none, as on the first call, or with a
    // change at place 0, everything is rebuilt.
    for (size_t place = 0; place < first; ++place) {
        if (changed[order[place]]) {
            first = place;
            break;
        }
    }
    // For example, order 0,1,2,3,4 with vector 1 changed gives first = 1 and order 0,2,3,4,1. Four
    // vectors are appended now, but if only 1 changes next time, just one is.
    std::stable_partition(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(),
                          [this](size_t v) { return !changed[v]; });
    basis.truncate(first);
    for (size_t place = first; place < vectors; ++place) {
        const size_t v = order[place];
        if (changed[v])
            describe(v);
        changed[v] = false;
        basis.append(data(v));
    }

    for (size_t place = 0; place < vectors; ++place) {
        // Coordinates are stored under the logical index, not the place, so the layout
        // DensityFitReduction documents holds whatever the order.
        double* column = reduced.coordinates.data() + order[place] * vectors;
        for (size_t row = 0; row < vectors; ++row)
            column[row] = basis.coordinate(row, place);
    }
    reduced.anchor.clear();
    // An anchor row outside the rows, or any other rule, leaves anchor empty.
    if (p.offsetRule == DensityFitProblem::OffsetRule::Anchored && p.anchorRow >= 0 &&
        static_cast<size_t>(p.anchorRow) < rows) {
        const auto row = static_cast<size_t>(p.anchorRow);
        for (const std::vector<double>& c : p.columns)
            reduced.anchor.push_back(c[row]);
        for (const std::vector<double>& c : p.trend)
            reduced.anchor.push_back(c[row]);
        // These values are read unweighted. measuredLessFixed is filled here because rest() was
        // described on the first reduction.
        reduced.anchor.push_back(measuredLessFixed[row]);
    }
    return reduced;
}

DensityFitResult DensityFitColumns::solve() {
    return DensityFit::solve(p, reduction());
}
