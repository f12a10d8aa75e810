// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/fitting/propertyfit.h"

#include <optional>
#include <vector>

class MassItem;

// A property fit kept in force while the geometry changes: after every change of a body the
// owner of the model asks for the values that fit the data now and sets them.
class LiveDensityFit {
public:
    struct Update {
        std::vector<MassItem*> items;
        std::vector<double> values;
        // What each value is; empty for densities alone.
        std::vector<FittedProperty> properties;
        // The offsets and regionals that follow, if they are fitted too: manual ones.
        std::optional<OffsetSettings> offsets;
    };

    virtual ~LiveDensityFit() = default;
    // Solves again over the effects as they stand; nothing when no fit can be made.
    virtual std::optional<Update> refit() = 0;
};
