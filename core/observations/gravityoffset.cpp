// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/observations/gravityoffset.h"

#include "core/observations/offsettype.h"

#include <algorithm>

// Only stations present in both vectors count. sum and count carry over between calls, so the
// offset is the mean over every set added. For example, residuals 2 and 4 from one set and 6 from
// another give 12 / 3 = 4.
void GravityOffset::BestFit::addStations(const std::vector<double>& empirical,
                                         const std::vector<double>& modeledSums) {
    const size_t n = std::min(empirical.size(), modeledSums.size());
    for (size_t i = 0; i < n; ++i) {
        if (empirical[i] == NODATA_VALUE)
            continue;
        sum += empirical[i] - modeledSums[i];
        ++count;
    }
}

GravityOffset::Anchor GravityOffset::anchor(const std::vector<double>& empirical, int index,
                                            double modeledSumAtIndex) {
    Anchor result;
    // A negative index is rejected before the cast to size_t, where it would wrap to a huge value.
    // Either way the default NoAnchor result with offset 0 comes back.
    if (index < 0 || static_cast<size_t>(index) >= empirical.size())
        return result;
    const double e = empirical[static_cast<size_t>(index)];
    if (e == NODATA_VALUE) {
        result.outcome = AnchorOutcome::NoEmpirical;
        return result;
    }
    result.outcome = AnchorOutcome::Tied;
    result.offset = e - modeledSumAtIndex;
    return result;
}

QString GravityOffset::noEmpiricalAtAnchorMessage(const QString& setName, int index) {
    // One substitution pass, so a set name holding "%2" stays as it is.
    return QStringLiteral("Cannot set anchor point to Observation Set \"%1\" point %2 because "
                          "there is no empirical data at this point.\n  Gravity offset set to "
                          "0.0.")
        .arg(setName, QString::number(index));
}
