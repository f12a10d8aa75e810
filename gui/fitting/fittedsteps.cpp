// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/fitting/fittedsteps.h"

#include "core/document/offsetrecord.h"
#include "core/fitting/fitbody.h"
#include "core/model/massitem.h"

#include <algorithm>

namespace {
template <typename Fitted, typename StateOf>
void applyFitted(ProjectDocument& document, const QString& text,
                 const std::vector<MassItem*>& targets, const std::vector<Fitted>& fitted,
                 StateOf stateOf, std::optional<double> fittedOffset,
                 const FittedRegional& regional) {
    std::vector<std::pair<MassItem*, MassItemState>> states;
    const size_t count = std::min(targets.size(), fitted.size());
    for (size_t k = 0; k < count; ++k) {
        if (document.rowOf(targets[k]) >= 0)
            states.emplace_back(targets[k], stateOf(*targets[k], fitted[k]));
    }
    const OffsetSettings settings = fittedManualOffset(document, fittedOffset.value_or(0.0),
                                                       regional.terms, regional.coefficients);
    document.applyModelState(text, states, fittedOffset ? &settings : nullptr);
}
} // namespace

void applyFittedValues(ProjectDocument& document, const std::vector<MassItem*>& targets,
                       const std::vector<double>& values, std::optional<double> fittedOffset,
                       const FittedRegional& regional) {
    applyFitted(document, QStringLiteral("Fit densities"), targets, values, stateWithFittedValue,
                fittedOffset, regional);
}

void applyFittedGeometry(ProjectDocument& document, const std::vector<MassItem*>& targets,
                         const std::vector<FitBody>& bodies, std::optional<double> fittedOffset,
                         const FittedRegional& regional) {
    applyFitted(document, QStringLiteral("Fit geometry"), targets, bodies, stateWithGeometry,
                fittedOffset, regional);
}
