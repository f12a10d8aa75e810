// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/offsetrecord.h"

#include "core/model/displayunits.h"

#include <algorithm>

void takeRegional(const ProjectOffsetRecord& record, OffsetSettings& settings) {
    settings.regional = record.regional;
}

void takeAnchor(const ProjectOffsetRecord& record, const std::vector<StationSet*>& sets,
                OffsetSettings& settings) {
    const auto count = static_cast<int>(sets.size());
    const auto pointCountOf = [&sets](int i) {
        return sets[static_cast<size_t>(i)]->getNumberOfPoints();
    };
    const bool named = static_cast<unsigned>(record.anchorSetIndex) < static_cast<unsigned>(count);
    if (!record.anchorTakesHold(count, pointCountOf) &&
        !(named && sets[static_cast<size_t>(record.anchorSetIndex)]->isMissing()))
        return;
    settings.anchorSet = sets[static_cast<size_t>(record.anchorSetIndex)];
    settings.anchorIndex = record.anchorPointIndex;
}

void storeRegional(const OffsetSettings& settings, ProjectOffsetRecord& record) {
    record.regional = settings.regional;
    for (FieldKind kind : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        const RegionalField& regional = settings.regional.of(kind);
        const bool anyCoefficient =
            std::any_of(regional.coefficients.begin(), regional.coefficients.end(),
                        [](double c) { return c != 0.0; });
        record.regionalTyped[static_cast<size_t>(kind)] =
            kind == FieldKind::gravity ? settings.type != bestfit : anyCoefficient;
    }
}

std::optional<double> noiseRecord(const StationSet& set) {
    if (set.getNoise() <= 0.0)
        return std::nullopt;
    const ScopedGravityUnit unit(set.getFileGravityUnit());
    return gravityToDisplay(set.getNoise());
}

OffsetSettings fittedManualOffset(const ProjectDocument& doc, double offset,
                                  const std::vector<int>& terms,
                                  const std::vector<double>& coefficients) {
    OffsetSettings settings = doc.offsetSettings();
    settings.type = manual;
    settings.manualOffset = offset;
    RegionalField& regional = settings.regional.of(FieldKind::gravity);
    if (regional.isConstant())
        return settings;
    regional = doc.gravityRegional();
    regional.setDegree(regional.degree);
    for (size_t k = 0; k < terms.size() && k < coefficients.size(); ++k) {
        const auto term = static_cast<size_t>(terms[k]);
        if (term < regional.coefficients.size())
            regional.coefficients[term] = coefficients[k];
    }
    return settings;
}
