#pragma once

#include "core/document/projectdocument.h"

#include <optional>
#include <vector>

class MassItem;
struct FitBody;

// A fitted offset is a manual one: the document's settings with that value.
OffsetSettings fittedOffsetSettings(const ProjectDocument& document, double value);

// A fit's result as one step of the history: every fitted value (density, or mass per point
// of a cloud) and, when given, the fitted offset. Bodies removed since the fit are left out.
void applyFittedValues(ProjectDocument& document, const std::vector<MassItem*>& targets,
                       const std::vector<double>& values, std::optional<double> fittedOffset);
void applyFittedGeometry(ProjectDocument& document, const std::vector<MassItem*>& targets,
                         const std::vector<FitBody>& bodies, std::optional<double> fittedOffset);
