// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <vector>

// The arithmetic of the gravity offset over plain vectors, free of any window: the best-fit
// constant accumulated set by set, and the offset tying the model to one anchor station.
class GravityOffset {
public:
    // Running least-squares constant: the mean of (empirical - modeled sum) over every
    // station that has an empirical value.
    class BestFit {
    public:
        // empirical[i] and modeledSums[i] belong to station i; NODATA_VALUE stations are
        // skipped.
        void addStations(const std::vector<double>& empirical,
                         const std::vector<double>& modeledSums);
        // 0 when no station had an empirical value.
        double offset() const { return count > 0 ? sum / static_cast<double>(count) : 0.0; }
        long long stationCount() const { return count; }

    private:
        double sum = 0.0;
        long long count = 0;
    };

    enum class AnchorOutcome {
        NoAnchor,    // index outside the stations: the previous offset stays
        NoEmpirical, // the anchor station has no measured value: the offset becomes 0
        Tied         // offset = empirical - modeled sum at the anchor
    };
    struct Anchor {
        AnchorOutcome outcome = AnchorOutcome::NoAnchor;
        double offset = 0.0;
    };
    static Anchor anchor(const std::vector<double>& empirical, int index, double modeledSumAtIndex);
    // The console line for an anchor station without an empirical value.
    static QString noEmpiricalAtAnchorMessage(const QString& setName, int index);
};
