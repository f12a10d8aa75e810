// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/densityfitsetup.h"

#include "core/fitting/backgroundfit.h"
#include "core/fitting/fitbody.h"
#include "core/model/massitem.h"
#include "core/observations/offsettype.h"

#include <algorithm>

namespace {
// This is the total number of stations with a measured value over all sets, which is the length of
// every long vector of the problem.
size_t rowCount(const DensityFitSetup::Rows& rows) {
    size_t count = 0;
    for (const std::vector<size_t>& stations : rows)
        count += stations.size();
    return count;
}

// Body `index`'s cached effects at the rows of one set, written to `out`.
void cachedEffects(const DensityFitSetup::StationSet& set, const std::vector<size_t>& stations,
                   size_t index, double* out) {
    // Either path writes one effect per station, in `stations` order, starting at `out`. The
    // caller has to advance its own pointer past them.
    if (set.gather) {
        set.gather(index, stations, out);
        return;
    }
    for (size_t i : stations)
        *out++ = set.effect(i, index);
}
} // namespace

namespace {
void addRegional(const std::vector<DensityFitSetup::StationSet>& sets,
                 const DensityFitSetup::Rows& rows, const DensityFitSetup::Offset& offset,
                 DensityFitProblem& p) {
    // Points are gathered set by set in row order, the order measured uses, so trend row r belongs
    // to measured row r.
    std::vector<Point3D> points;
    for (size_t s = 0; s < sets.size(); ++s)
        for (size_t i : rows[s])
            points.push_back((*sets[s].points)[i]);
    // Whether the offset is free decides which terms are kept, so this must run after problem()
    // has set offsetRule.
    DensityFitSetup::regionalTerms(points, offset,
                                   p.offsetRule == DensityFitProblem::OffsetRule::Free, p.trend,
                                   p.currentTrend, p.trendTerms);
}

void addWeights(const std::vector<DensityFitSetup::StationSet>& sets,
                const DensityFitSetup::Rows& rows, DensityFitProblem& p) {
    // Weights stay empty when every set weighs 1, which spares DensityFitColumns its weighted
    // copies. Otherwise each row takes its own set's weight.
    const bool weighted =
        std::any_of(sets.begin(), sets.end(), [](const auto& set) { return set.weight != 1.0; });
    if (!weighted)
        return;
    for (size_t s = 0; s < sets.size(); ++s)
        p.weights.insert(p.weights.end(), rows[s].size(), sets[s].weight);
}
} // namespace

void DensityFitSetup::regionalTerms(const std::vector<Point3D>& points, const Offset& offset,
                                    bool fitted, std::vector<std::vector<double>>& trend,
                                    std::vector<double>& current, std::vector<int>& terms) {
    const RegionalField& regional = offset.regional;
    // A constant regional field adds no trend vectors at all.
    if (regional.isConstant())
        return;
    std::vector<double> dx, dy;
    for (const Point3D& at : points) {
        dx.push_back(at.x - offset.centroid.x);
        dy.push_back(at.y - offset.centroid.y);
    }
    std::vector<int> kept;
    // A fitted background keeps only the terms BackgroundFit::determinedTerms returns for this
    // degree and these offsets from the centroid. A held one keeps every term.
    if (fitted) {
        kept = BackgroundFit::determinedTerms(regional.degree, dx, dy);
    } else {
        for (int k = 0; k < regional.termCount(); ++k)
            kept.push_back(k);
    }
    for (int k : kept) {
        std::vector<double> column(dx.size());
        for (size_t r = 0; r < dx.size(); ++r)
            column[r] = RegionalField::term(k, dx[r], dy[r]);
        // Results are appended to the caller's vectors, not replacing them. A term beyond the
        // stored coefficients starts at 0.
        trend.push_back(std::move(column));
        const auto at = static_cast<size_t>(k);
        current.push_back(at < regional.coefficients.size() ? regional.coefficients[at] : 0.0);
        terms.push_back(k);
    }
}

// Each set's rows are the station indices whose measured value is not NODATA_VALUE, up to the
// shorter of its points and its values.
DensityFitSetup::Rows DensityFitSetup::rowsOf(const std::vector<StationSet>& sets) {
    Rows rows(sets.size());
    for (size_t s = 0; s < sets.size(); ++s) {
        const std::vector<Point3D>& points = *sets[s].points;
        const std::vector<double>& empirical = *sets[s].empirical;
        for (size_t i = 0; i < points.size() && i < empirical.size(); ++i)
            if (empirical[i] != NODATA_VALUE)
                rows[s].push_back(i);
    }
    return rows;
}

void DensityFitSetup::unitColumn(const MassItem& item, size_t index, double value,
                                 const std::vector<StationSet>& sets, const Rows& rows,
                                 std::vector<double>& column) {
    column.resize(rowCount(rows));
    double* out = column.data();
    // The cache holds the effect at the body's current value, so dividing by that value gives the
    // effect per unit. For example, 5e-5 m/s^2 at 2500 kg/m^3 gives 2e-8 per kg/m^3.
    if (value != 0.0) {
        for (size_t s = 0; s < sets.size(); ++s) {
            cachedEffects(sets[s], rows[s], index, out);
            for (size_t r = 0; r < rows[s].size(); ++r, ++out)
                *out /= value;
        }
        return;
    }
    // A body at value 0 has an empty cache column; its unit effect comes from a copy.
    const FitBody copy = FitBody::fromItem(item);
    // The copy is evaluated at value 1 at each row's point, in the same set-by-set order as the
    // cached path.
    for (size_t s = 0; s < sets.size(); ++s) {
        const std::vector<Point3D>& points = *sets[s].points;
        for (size_t i : rows[s])
            *out++ = copy.effect(points[i], 1.0);
    }
}

void DensityFitSetup::fixedPart(const std::vector<const MassItem*>& items,
                                const std::vector<StationSet>& sets, const Rows& rows,
                                const std::vector<Choice>& chosen, std::vector<double>& fixed) {
    fixed.clear();
    fixed.reserve(rowCount(rows));
    // The fixed part starts from each set's sums at its rows, with 0 for stations past their end.
    // Each chosen active body's cached effect is then subtracted, leaving the part that is not
    // fitted.
    for (size_t s = 0; s < sets.size(); ++s)
        for (size_t i : rows[s])
            fixed.push_back(i < sets[s].sums.size() ? sets[s].sums[i] : 0.0);
    std::vector<double> effects(fixed.size());
    for (const Choice& choice : chosen) {
        // An inactive chosen item has nothing subtracted.
        if (!items[choice.item]->isActive())
            continue;
        double* out = effects.data();
        for (size_t s = 0; s < sets.size(); ++s) {
            cachedEffects(sets[s], rows[s], choice.item, out);
            // cachedEffects does not move `out`, so each set's block is stepped over here.
            out += rows[s].size();
        }
        for (size_t r = 0; r < fixed.size(); ++r)
            fixed[r] -= effects[r];
    }
}

DensityFitProblem DensityFitSetup::problem(const std::vector<const MassItem*>& items,
                                           const std::vector<StationSet>& sets,
                                           const std::vector<Choice>& chosen, const Offset& offset,
                                           double damping, Rows* rowsOut) {
    DensityFitProblem p;
    p.damping = damping;
    p.currentOffset = offset.current;
    // Rows are computed once, so the columns, measured, fixed, trend and weights all line up row
    // for row.
    const Rows rows = rowsOf(sets);
    for (const Choice& choice : chosen) {
        const MassItem& item = *items[choice.item];
        const double value = fittedValue(item);
        std::vector<double> column;
        unitColumn(item, choice.item, value, sets, rows, column);
        p.addUnknown(item.getName(), std::move(column), value, choice.lower, choice.upper);
    }
    p.measured.reserve(rowCount(rows));
    int anchorRow = -1;
    for (size_t s = 0; s < sets.size(); ++s) {
        for (size_t i : rows[s]) {
            // anchorRow is the anchor station's index among the concatenated rows. For example,
            // with sets of 3 and 4 rows, the second kept station of set 1 is row 4. It stays -1
            // when rowsOf dropped that station.
            if (static_cast<int>(s) == offset.anchorSet &&
                static_cast<int>(i) == offset.anchorStation)
                anchorRow = static_cast<int>(p.measured.size());
            p.measured.push_back((*sets[s].empirical)[i]);
        }
    }
    fixedPart(items, sets, rows, chosen, p.fixed);

    // The fit flag or best-fit mode takes precedence over an anchor.
    if (offset.fit || offset.mode == bestfit)
        p.offsetRule = DensityFitProblem::OffsetRule::Free;
    else if (offset.mode == anchor && anchorRow >= 0) {
        p.offsetRule = DensityFitProblem::OffsetRule::Anchored;
        p.anchorRow = anchorRow;
    } else {
        // A manual offset, or an anchor on a station without a measured value (whose offset
        // stays where it is).
        p.offsetRule = DensityFitProblem::OffsetRule::Fixed;
    }
    addRegional(sets, rows, offset, p);
    addWeights(sets, rows, p);
    // The copy of rows lets the caller map each row back to its set and station.
    if (rowsOut)
        *rowsOut = rows;
    return p;
}
