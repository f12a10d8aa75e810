// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/files/projectrecords.h"

#include <optional>

// What a fitted offset of `field` makes of the document's settings: a manual offset with the
// fitted value, and that field's regional as now in use (fitted last, or typed) with the
// fitted coefficients put in (terms[k] is the RegionalField term of coefficients[k]). Every
// other field keeps the background it has now, frozen as a manual one where the mode was
// another, so that fitting one field moves no other field's curve.
OffsetSettings fittedManualOffset(const ProjectDocument& doc, double offset,
                                  const std::vector<int>& terms = {},
                                  const std::vector<double>& coefficients = {},
                                  FieldKind field = FieldKind::gravity);
// The settings of a manual offset that keeps every field's background as it is now.
OffsetSettings backgroundsAsManual(const ProjectDocument& doc);

// The offset's regional and a set's noise between the document and the project file's
// records, shared by every owner that reads or writes projects.

// The regional trends the record holds, taken into the settings.
void takeRegional(const ProjectOffsetRecord& record, OffsetSettings& settings);
// The settings' anchor as the record names it, once the named set and station exist. A set
// whose file is missing takes the anchor too, whatever station it names: the anchor stays the
// project's (written back as read) and holds again once the file is found; meanwhile the
// document ties nothing to it.
void takeAnchor(const ProjectOffsetRecord& record, const std::vector<StationSet*>& sets,
                OffsetSettings& settings);
// The settings' regional trends put into the record: a trend the offset's best fit fits is
// stored by its degree alone, a typed one (manual or anchored offset) with its coefficients.
void storeRegional(const OffsetSettings& settings, ProjectOffsetRecord& record);
// The set's standard deviation in its unit (its file's gravity unit, E or nT), as its "noise"
// line holds it; none when the set has none.
std::optional<double> noiseRecord(const StationSet& set);
