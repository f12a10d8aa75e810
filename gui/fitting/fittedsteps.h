// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/fitting/propertyfit.h"

#include <optional>
#include <vector>

class MassItem;
struct FitBody;

// The regional coefficients fitted with an offset.
struct FittedRegional {
    std::vector<int> terms; // RegionalField term of each coefficient
    std::vector<double> coefficients;
};

// A fit's result as one step of the history: every fitted value (density, or mass per point
// of a cloud) and, when given, the fitted offset, which becomes a manual one with the regional
// fitted with it. Bodies removed since the fit are left out.
void applyFittedValues(ProjectDocument& document, const std::vector<MassItem*>& targets,
                       const std::vector<double>& values, std::optional<double> fittedOffset,
                       const FittedRegional& regional = FittedRegional());
// The same for fitted densities and susceptibilities, a body possibly holding both, with the
// offsets as `offsets` give them if given; "Fit densities" while only densities are fitted.
void applyFittedProperties(ProjectDocument& document, const std::vector<MassItem*>& targets,
                           const std::vector<FittedProperty>& properties,
                           const std::vector<double>& values,
                           const std::optional<OffsetSettings>& offsets);
void applyFittedGeometry(ProjectDocument& document, const std::vector<MassItem*>& targets,
                         const std::vector<FitBody>& bodies, std::optional<double> fittedOffset,
                         const FittedRegional& regional = FittedRegional());
// The same with every field's offset and regional as `offsets` give them, if given.
void applyFittedGeometry(ProjectDocument& document, const std::vector<MassItem*>& targets,
                         const std::vector<FitBody>& bodies,
                         const std::optional<OffsetSettings>& offsets);
