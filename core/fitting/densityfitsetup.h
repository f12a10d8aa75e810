// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/densityfit.h"
#include "core/model/point3d.h"
#include "core/observations/regionalfield.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

class MassItem;

// Gathers a density fit from what the program already holds: the bodies, and per observation
// set its stations, measured values, cached effects and modeled sums. The cache holds each
// body's effect at its current value, so a unit column is that effect divided by the value;
// only a body whose value is 0 is evaluated afresh.
class DensityFitSetup {
public:
    // One observation set as the fit reads it.
    struct StationSet {
        const std::vector<Point3D>* points = nullptr;
        const std::vector<double>* empirical = nullptr;
        // Modeled sum of the active bodies at each station, offset not included.
        std::vector<double> sums;
        // Effect of body `item` at its current value at station `station`, in m/s^2.
        std::function<double(size_t station, size_t item)> effect;
        // Optional, the same for many stations at once: body `item`'s effects at `stations`
        // written to `out`, one call per body where `effect` costs one per station.
        std::function<void(size_t item, const std::vector<size_t>& stations, double* out)> gather;
        // Every station's weight in the fit: 1 / the standard deviation of the set's data.
        double weight = 1.0;
    };

    // Per set, the stations that are rows of the problem (those with a measured value), in
    // the order the rows take them.
    using Rows = std::vector<std::vector<size_t>>;

    struct Choice {
        size_t item = 0;
        double lower = -std::numeric_limits<double>::infinity();
        double upper = std::numeric_limits<double>::infinity();
    };

    // How the program sets its offset now, so the fit reports the misfit the program will
    // show; fitOffset turns any mode into a fitted manual offset.
    // The regional rides with the offset: fitted with a free one, held at `regional`'s
    // coefficients otherwise.
    struct Offset {
        bool fit = false;
        int mode = 2; // Offsettype: manual, anchor, best fit
        double current = 0.0;
        int anchorSet = -1; // index into the sets given
        int anchorStation = -1;
        RegionalField regional;
        MapCentroid centroid;
    };

    // `rows`, if given, receives the stations the rows stand for, so that a caller can
    // replace one body's column or the fixed part later without building the problem again.
    static DensityFitProblem problem(const std::vector<const MassItem*>& items,
                                     const std::vector<StationSet>& sets,
                                     const std::vector<Choice>& chosen, const Offset& offset,
                                     double damping, Rows* rows = nullptr);

    static Rows rowsOf(const std::vector<StationSet>& sets);
    // The regional's terms at the rows' stations (one vector per term) with their current
    // coefficients and term numbers. A fitted regional takes only the terms the stations
    // determine (a straight line shows no trend across it); a held one every term it has.
    static void regionalTerms(const std::vector<Point3D>& points, const Offset& offset, bool fitted,
                              std::vector<std::vector<double>>& trend, std::vector<double>& current,
                              std::vector<int>& terms);
    // The column of `item` (body number `index`, with the value `value`) at the rows: its
    // cached effect divided by its value, or, at value 0 (an empty cache column), its effect
    // at unit value evaluated afresh.
    static void unitColumn(const MassItem& item, size_t index, double value,
                           const std::vector<StationSet>& sets, const Rows& rows,
                           std::vector<double>& column);
    // The modeled sums at the rows less the cached effects of the active chosen bodies: what
    // the bodies that are not fitted add.
    static void fixedPart(const std::vector<const MassItem*>& items,
                          const std::vector<StationSet>& sets, const Rows& rows,
                          const std::vector<Choice>& chosen, std::vector<double>& fixed);
};
