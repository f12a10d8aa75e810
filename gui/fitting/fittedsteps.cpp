// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/fitting/fittedsteps.h"

#include "core/document/offsetrecord.h"
#include "core/fitting/fitbody.h"
#include "core/model/massitem.h"

#include <algorithm>
#include <memory>

namespace {
// Pairs each target with its fitted result, builds its new state with stateOf, and applies every
// state as one history step named by text.
template <typename Fitted, typename StateOf>
void applyFitted(ProjectDocument& document, const QString& text,
                 const std::vector<MassItem*>& targets, const std::vector<Fitted>& fitted,
                 StateOf stateOf, std::optional<double> fittedOffset,
                 const FittedRegional& regional) {
    std::vector<std::pair<MassItem*, MassItemState>> states;
    // Only as many pairs as the shorter list holds, e.g. 4 targets and 3 results give 3 states.
    const size_t count = std::min(targets.size(), fitted.size());
    for (size_t k = 0; k < count; ++k) {
        // A negative row means the body has left the document since the fit; it is skipped without
        // error.
        if (document.rowOf(targets[k]) >= 0)
            states.emplace_back(targets[k], stateOf(*targets[k], fitted[k]));
    }
    // Built even when no offset was fitted, using 0, but handed on only when fittedOffset holds a
    // value; otherwise the document gets nullptr and the offsets stay as they are.
    const OffsetSettings settings = fittedManualOffset(document, fittedOffset.value_or(0.0),
                                                       regional.terms, regional.coefficients);
    document.applyModelState(text, states, fittedOffset ? &settings : nullptr);
}
} // namespace

// Each target's new state comes from stateWithFittedValue, under the step name "Fit densities".
void applyFittedValues(ProjectDocument& document, const std::vector<MassItem*>& targets,
                       const std::vector<double>& values, std::optional<double> fittedOffset,
                       const FittedRegional& regional) {
    applyFitted(document, QStringLiteral("Fit densities"), targets, values, stateWithFittedValue,
                fittedOffset, regional);
}

void applyFittedProperties(ProjectDocument& document, const std::vector<MassItem*>& targets,
                           const std::vector<FittedProperty>& properties,
                           const std::vector<double>& values,
                           const std::optional<OffsetSettings>& offsets) {
    // A body fitted for both values takes both into one state: each on a copy in turn.
    std::vector<std::pair<MassItem*, std::unique_ptr<MassItem>>> copies;
    // Set once any fitted property is a susceptibility, which switches the step name to "Fit
    // properties".
    bool susceptibilities = false;
    // Stops at the shortest of the three lists; entries past it are ignored.
    for (size_t k = 0; k < targets.size() && k < properties.size() && k < values.size(); ++k) {
        if (document.rowOf(targets[k]) < 0)
            continue;
        // Example: targets [A, A] with properties [density, susceptibility] give one copy of A,
        // first given the density, then the susceptibility on top of it, so its single state holds
        // both.
        auto found = std::find_if(copies.begin(), copies.end(),
                                  [&](const auto& c) { return c.first == targets[k]; });
        if (found == copies.end()) {
            // The clone is owned by the unique_ptr and freed on return; the document's item is not
            // touched until applyModelState.
            copies.emplace_back(targets[k], std::unique_ptr<MassItem>(targets[k]->clone()));
            found = copies.end() - 1;
        }
        found->second->setState(PropertyFit::stateWith(*found->second, properties[k], values[k]));
        susceptibilities = susceptibilities || properties[k] == FittedProperty::susceptibility;
    }
    // States follow the order in which each body first appears among the targets.
    std::vector<std::pair<MassItem*, MassItemState>> states;
    for (const auto& [item, copy] : copies)
        states.emplace_back(item, copy->state());
    document.applyModelState(susceptibilities ? QStringLiteral("Fit properties")
                                              : QStringLiteral("Fit densities"),
                             states, offsets ? &*offsets : nullptr);
}

// Geometry counterpart of applyFittedValues: each state comes from stateWithGeometry with the
// body's fitted shape.
void applyFittedGeometry(ProjectDocument& document, const std::vector<MassItem*>& targets,
                         const std::vector<FitBody>& bodies, std::optional<double> fittedOffset,
                         const FittedRegional& regional) {
    applyFitted(document, QStringLiteral("Fit geometry"), targets, bodies, stateWithGeometry,
                fittedOffset, regional);
}

// Unlike the overload above, offsets are passed exactly as given instead of being built here from
// one fitted offset and its regional.
void applyFittedGeometry(ProjectDocument& document, const std::vector<MassItem*>& targets,
                         const std::vector<FitBody>& bodies,
                         const std::optional<OffsetSettings>& offsets) {
    std::vector<std::pair<MassItem*, MassItemState>> states;
    for (size_t k = 0; k < targets.size() && k < bodies.size(); ++k)
        if (document.rowOf(targets[k]) >= 0)
            states.emplace_back(targets[k], stateWithGeometry(*targets[k], bodies[k]));
    document.applyModelState(QStringLiteral("Fit geometry"), states, offsets ? &*offsets : nullptr);
}
