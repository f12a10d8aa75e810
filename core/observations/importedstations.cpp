// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/observations/importedstations.h"

#include "core/files/columnfilereader.h"
#include "core/geo/crstransform.h"

#include <cmath>

namespace {
// When no sink is set, messages are simply dropped.
void report(const ObservationFileReader::LineSink& sink, const QString& text) {
    if (sink)
        sink(text);
}

// Stations PROJ could not place are dropped with their values, so every remaining station
// keeps its own gravity.
void dropUntransformed(ObservationFileContent& content, const std::vector<int>& lineNumbers,
                       const QString& target, const ObservationFileReader::LineSink& sink) {
    // The vectors are compacted in place: each kept station moves down to slot `kept`, together
    // with its gravity value, keeping file order. Then both vectors are cut to the kept count.
    // lineNumbers[i] must be the file row of point i.
    size_t kept = 0;
    for (size_t i = 0; i < content.points.size(); ++i) {
        if (std::isnan(content.points[i].x)) {
            report(sink, QStringLiteral("\tRow %1 skipped: its coordinates could not be "
                                        "transformed to %2.")
                             .arg(lineNumbers[i])
                             .arg(target));
            continue;
        }
        content.points[kept] = content.points[i];
        content.empiricalData[kept] = content.empiricalData[i];
        ++kept;
    }
    content.points.resize(kept);
    content.empiricalData.resize(kept);
}
} // namespace

ObservationFileContent readImportedStations(const QString& path, const ColumnLayout& layout,
                                            int gravityUnit, int distanceUnit,
                                            const QString& projectCrs,
                                            const ObservationFileReader::LineSink& sink) {
    ColumnFileContent columns = ColumnFileReader::readFile(path, layout, sink);
    ObservationFileContent content;
    content.opened = columns.opened;
    content.points = std::move(columns.points);
    content.empiricalData = std::move(columns.empiricalData);
    if (content.points.empty())
        return content;

    // Without a CRS in the layout, x, y and z are all plain distances, so the file's distance unit
    // converts them all.
    if (layout.crs.isEmpty()) {
        ObservationFileReader::convertToSI(content, gravityUnit, distanceUnit);
        return content;
    }
    // Map coordinates are in their CRS's own units; the file's distance unit is the
    // elevation's alone.
    std::vector<Point3D> horizontal = content.points;
    ObservationFileReader::convertToSI(content, gravityUnit, distanceUnit);
    for (size_t i = 0; i < horizontal.size(); ++i) {
        horizontal[i].z = content.points[i].z;
    }
    // With no project CRS, or a transform that cannot be built, the whole set comes back with no
    // stations and only the opened flag kept, instead of keeping stations in the file's frame.
    if (projectCrs.isEmpty()) {
        report(sink, QStringLiteral("\tStations given in %1 need a coordinate system for the "
                                    "project, and it has none.")
                         .arg(layout.crs));
        return ObservationFileContent{QString(), {}, {}, content.opened};
    }
    const CrsTransform transform(layout.crs, projectCrs);
    if (!transform.isValid()) {
        report(sink, QStringLiteral("\t") + transform.error());
        return ObservationFileContent{QString(), {}, {}, content.opened};
    }
    // After the transform, dropUntransformed removes each station whose x is NaN, together with
    // its value.
    transform.transform(horizontal);
    content.points = std::move(horizontal);
    dropUntransformed(content, columns.lineNumbers, projectCrs, sink);
    return content;
}
