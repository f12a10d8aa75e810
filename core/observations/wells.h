// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/columnlayout.h"
#include "core/section/sectiongeometry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QTextStream;

// Boreholes with formation tops: shown beside the model in the sections and the plan, the
// hardest constraint a modeller has, used in no calculation.
struct WellTop {
    QString formation;
    double depth = 0.0; // metres below the collar, measured along a vertical hole
};

struct Well {
    QString name;
    double x = 0.0, y = 0.0; // in the project's frame, metres
    double collar = 0.0;     // elevation, metres
    std::vector<WellTop> tops;

    double topElevation(const WellTop& top) const { return collar - top.depth; }
    // The deepest top's depth; 0 without tops.
    double totalDepth() const;
};

// Where the values of a well file are: one row per top. In `columns`, x and y are the
// collar's map position, z its elevation and g the depth of the top below it; crs is that of
// x and y.
struct WellColumns {
    ColumnLayout columns;
    int name = 1; // 1-based column numbers
    int formation = 6;

    bool operator==(const WellColumns& o) const {
        return columns == o.columns && name == o.name && formation == o.formation;
    }
};

// A project's well file as its "wells" line in the header keeps it.
struct WellSource {
    QString path; // relative ones from the project's folder
    WellColumns layout;
    int distanceUnit = 0;      // of the file's lengths: 0 m, 1 ft
    double showWithin = 500.0; // metres from a section's line

    bool operator==(const WellSource& o) const {
        return path == o.path && layout == o.layout && distanceUnit == o.distanceUnit &&
               showWithin == o.showWithin;
    }
    bool operator!=(const WellSource& o) const { return !(*this == o); }
};

// "wells, PATH, DISTANCE, DELIMITER, HEADER_ROWS, NAME, X, Y, COLLAR, DEPTH, FORMATION, UNIT,
// CRS": the file, the distance from a section's line within which wells are shown (metres),
// how the file is read (columns counted from 1) and the unit of its lengths (0 m, 1 ft), CRS
// the EPSG code of x and y or "-".
namespace wellline {
QString tag();
std::optional<WellSource> parse(const QStringList& fields, QString& problem);
QString format(const WellSource& source);
} // namespace wellline

struct WellFileContent {
    std::vector<Well> wells; // in the order their first rows come
    int tops = 0;
    int skippedRows = 0;
    bool opened = false;
    QString problem; // why nothing could be placed, when nothing could
};

using WellLineSink = std::function<void(const QString&)>;

// Reads the wells, lengths in metres and x, y moved from the file's CRS into `projectCrs`.
// A row without a name, a number where one is needed or a place PROJ can give is skipped and
// reported; a well's collar is that of its first row.
WellFileContent readWellFile(const QString& path, const WellSource& source,
                             const QString& projectCrs, const WellLineSink& sink = {});
WellFileContent readWellStream(QTextStream& in, const WellSource& source, const QString& projectCrs,
                               const WellLineSink& sink = {});

// A well as a section sees it: at along-line distance `along`, `offset` metres from the line
// (positive to the left when looking along it).
struct WellInSection {
    const Well* well = nullptr;
    double along = 0.0;
    double offset = 0.0;
};

// The wells within `within` metres of the section's line (the whole line, not only between its
// end points), projected onto it, in the order given.
std::vector<WellInSection> wellsNearSection(const std::vector<Well>& wells,
                                            const SectionGeometry& geometry, double within);
