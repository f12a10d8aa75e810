// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/offsetrecord.h"

#include "core/model/displayunits.h"

void takeRegional(const ProjectOffsetRecord& record, OffsetSettings& settings) {
    settings.regional = record.regional;
}

void takeAnchor(const ProjectOffsetRecord& record, const std::vector<StationSet*>& sets,
                OffsetSettings& settings) {
    const auto count = static_cast<int>(sets.size());
    const auto pointCountOf = [&sets](int i) {
        return sets[static_cast<size_t>(i)]->getNumberOfPoints();
    };
    // The unsigned casts catch negative indices as well: -1 turns into a very large unsigned
    // value, so it is never below count and the set counts as not named.
    const bool named = static_cast<unsigned>(record.anchorSetIndex) < static_cast<unsigned>(count);
    // The anchor is taken when the record's own check passes for these sets, or when the named set
    // exists and its file is missing; otherwise the settings keep the anchor they had.
    if (!record.anchorTakesHold(count, pointCountOf) &&
        !(named && sets[static_cast<size_t>(record.anchorSetIndex)]->isMissing()))
        return;
    settings.anchorSet = sets[static_cast<size_t>(record.anchorSetIndex)];
    settings.anchorIndex = record.anchorPointIndex;
}

void storeRegional(const OffsetSettings& settings, ProjectOffsetRecord& record) {
    record.regional = settings.regional;
    // Every field's typed flag is set together, from the offset's mode alone: false under a best
    // fit, true under a manual or anchored offset.
    record.regionalTyped.fill(settings.type != bestfit);
}

std::optional<double> noiseRecord(const StationSet& set) {
    // Zero or negative noise means the set has none, so nothing is written for it.
    if (set.getNoise() <= 0.0)
        return std::nullopt;
    // The set's file gravity unit is held for the conversion below, so the value comes out in the
    // unit the set's file uses.
    const ScopedGravityUnit unit(set.getFileGravityUnit());
    return fieldToDisplay(set.getField(), set.getNoise());
}

OffsetSettings backgroundsAsManual(const ProjectDocument& doc) {
    OffsetSettings settings = doc.offsetSettings();
    // Manual settings already hold their own offsets and regionals, so they come back unchanged.
    if (settings.type == manual)
        return settings;
    settings.type = manual;
    // Each field's background in use, whether fitted or typed, becomes that field's manual offset
    // and regional, so no curve moves when the mode changes.
    for (FieldKind kind : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        const FieldBackground& inUse = doc.backgroundOf(kind);
        settings.setManualOffset(kind, inUse.offset);
        settings.regional.of(kind) = inUse.regional;
    }
    return settings;
}

OffsetSettings fittedManualOffset(const ProjectDocument& doc, double offset,
                                  const std::vector<int>& terms,
                                  const std::vector<double>& coefficients, FieldKind field) {
    OffsetSettings settings = backgroundsAsManual(doc);
    settings.setManualOffset(field, offset);
    RegionalField& regional = settings.regional.of(field);
    // A constant regional has no coefficients to fill in, so only the offset changes.
    if (regional.isConstant())
        return settings;
    regional = doc.backgroundOf(field).regional;
    regional.setDegree(regional.degree);
    // terms and coefficients are read in pairs up to the shorter list, and a term outside the
    // regional's coefficients is skipped. Example: terms {0, 2} with coefficients {1.5, -0.3} set
    // coefficient 0 to 1.5 and coefficient 2 to -0.3.
    for (size_t k = 0; k < terms.size() && k < coefficients.size(); ++k) {
        const auto term = static_cast<size_t>(terms[k]);
        if (term < regional.coefficients.size())
            regional.coefficients[term] = coefficients[k];
    }
    return settings;
}
