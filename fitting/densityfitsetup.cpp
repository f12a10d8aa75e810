/*
 * Builds a DensityFitProblem from the chosen bodies and the observation sets: one unknown per
 * chosen body, one row per station that has a measured value, and a rule for the offset. Each row
 * holds the measurement, the part of the model sum not owed to active chosen bodies, and, for each
 * unknown, the body's effect per unit of its fitted value.
 */
#include "fitting/densityfitsetup.h"

#include "fitting/fitbody.h"
#include "model/massitem.h"
#include "observations/offsettype.h"

DensityFitProblem DensityFitSetup::problem(const std::vector<const MassItem*>& items,
                                           const std::vector<StationSet>& sets,
                                           const std::vector<Choice>& chosen, const Offset& offset,
                                           double damping) {
    DensityFitProblem p;
    p.damping = damping;
    p.currentOffset = offset.current;
    for (const Choice& choice : chosen) {
        const MassItem& item = *items[choice.item];
        // Unknowns are added in the order of chosen, so unknown k, current[k] and columns[k] all
        // belong to chosen[k]. The start value is the density, or the point mass for a cloud.
        p.addUnknown(item.getName(), {}, fittedValue(item), choice.lower, choice.upper);
    }

    // A body at value 0 has an empty cache column; its unit effect comes from a copy.
    std::vector<FitBody> copies;
    for (const Choice& choice : chosen)
        copies.push_back(FitBody::fromItem(*items[choice.item]));

    // Stays -1 unless the anchor station has a measured value; the offset rule below depends on
    // that.
    int anchorRow = -1;
    for (size_t s = 0; s < sets.size(); ++s) {
        const StationSet& set = sets[s];
        const std::vector<Point3D>& points = *set.points;
        const std::vector<double>& empirical = *set.empirical;
        for (size_t i = 0; i < points.size() && i < empirical.size(); ++i) {
            // A station without data gives no row, so row numbers count only measured stations.
            if (empirical[i] == NODATA_VALUE)
                continue;
            if (static_cast<int>(s) == offset.anchorSet &&
                static_cast<int>(i) == offset.anchorStation)
                anchorRow = static_cast<int>(p.measured.size());
            p.measured.push_back(empirical[i]);
            // Stations beyond the end of sums start from 0.
            double fixed = i < set.sums.size() ? set.sums[i] : 0.0;
            for (size_t k = 0; k < chosen.size(); ++k) {
                const size_t j = chosen[k].item;
                const MassItem& item = *items[j];
                const double value = p.current[k];
                const double effect = set.effect(i, j);
                // Only active bodies are in the sum, so only they are taken out of it; an inactive
                // body still gets a column.
                if (item.isActive())
                    fixed -= effect;
                // Dividing the cached effect by the current value gives the unit effect, e.g. an
                // effect of 0.6 at value 2.0 gives 0.3 per unit. At value 0 that division cannot
                // work, so the copy is evaluated with value 1.
                p.columns[k].push_back(value != 0.0 ? effect / value
                                                    : copies[k].effect(points[i], 1.0));
            }
            p.fixed.push_back(fixed);
        }
    }

    // Fitting the offset, or best-fit mode, leaves the offset free for the solver.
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
    return p;
}
