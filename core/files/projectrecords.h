// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/columnlayout.h"
#include "core/model/magnetization.h"
#include "core/observations/regionalfield.h"
#include "core/section/axisticks.h"
#include "core/section/backdrop.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>

// Plain values that travel between the project file text and whoever owns the model: the
// writer takes them, the reader hands them to its sink. They carry no widgets, so the GUI and
// command-line tools share them.

// Offset settings as the "offset" header line holds them; the reader keeps a pending copy.
struct ProjectOffsetRecord {
    int mode = 2; // bestfit
    int anchorSetIndex = 0;
    int anchorPointIndex = 0;
    double manualOffset = 0.0;
    // The "regional" lines after it, per field; typed: the line gave coefficients (a trend
    // the user set) rather than a degree alone (a trend fitted with the offset).
    RegionalFields regional;
    std::array<bool, 3> regionalTyped{};
    // The manual offsets of the other fields (s^-2 and T), each on a "fieldoffset" line of its
    // own in the header, in E and nT there; a zero one has no line.
    double manualGradientOffset = 0.0;
    double manualMagneticOffset = 0.0;

    // Whether the named anchor exists yet: both indices compare as unsigned, so a negative one
    // never names a set or point. pointCountOf is asked only for an index below setCount.
    bool anchorTakesHold(int setCount, const std::function<int(int)>& pointCountOf) const {
        if (static_cast<unsigned>(anchorSetIndex) >= static_cast<unsigned>(setCount))
            return false;
        return static_cast<unsigned>(anchorPointIndex) <
               static_cast<unsigned>(pointCountOf(anchorSetIndex));
    }
};

// The four display-unit codes in the order the "displayunits" line holds them.
struct ProjectDisplayUnitsRecord {
    int gravity = 1;
    int distance = 0;
    int density = 0;
    int mass = 0;
};

// One "ObservationSet" line: the stations stay in their own file.
struct ProjectObservationSetRecord {
    ProjectObservationSetRecord() = default;
    // The values of the set's own line (and its columns): the lines that may follow it keep
    // their defaults until given.
    ProjectObservationSetRecord(QString name, QString source, int fileGravityUnit,
                                int fileDistanceUnit,
                                std::optional<ColumnLayout> columns = std::nullopt)
        : name(std::move(name)), source(std::move(source)), fileGravityUnit(fileGravityUnit),
          fileDistanceUnit(fileDistanceUnit), columns(std::move(columns)) {}

    QString name;
    QString source;
    int fileGravityUnit = 0;
    int fileDistanceUnit = 0;
    // A set imported from a column file: its "columns" line.
    std::optional<ColumnLayout> columns;
    // The data's standard deviation in the set's file unit: a "noise" line after the set's.
    std::optional<double> noise;
    // What the set measures, from its "field" line (none: gravity); the unit fields above then
    // hold for gravity only.
    FieldKind field = FieldKind::gravity;
    EarthField earthField; // of a magnetic set
    // A "field" line that could not be read: the set is kept but used in no fit or misfit, and
    // the line is written back exactly as it was.
    QString unreadFieldLine;
    // Every line that followed the set's own line, as read, those of unknown tags among them.
    QStringList linesAsRead;
    // Written with linesAsRead in place of the values above: a set whose file is missing
    // goes back to the project exactly as it came, lines of later versions included.
    bool writeAsRead = false;
};

// One "CrossSection" line. Metres and m/s^2; when read, a field that did not parse is empty
// and its value stays as the new cross section has it.
struct ProjectCrossSectionRecord {
    std::optional<int> observationSetIndex;
    bool automaticBounds = true;
    std::optional<double> x1, x2, y1, y2;
    bool automaticYAxis = true;
    std::optional<double> ylow, yhigh, ytick0, ytickinterval, xmin, xmax, realzoffset;
    // The picture behind the bodies, from the "backdrop" line; none: no such line.
    StoredBackdrop backdrop;
    // The set shown in a second profile above the first, from the "secondset" line: an index
    // into the project's sets like observationSetIndex; none: no such line.
    std::optional<int> secondSetIndex;
    // The second profile's y axis set by hand, from the "secondyaxis" line (SI units of the
    // second set's field); none: no such line, the axis follows the values.
    std::optional<YAxisValues> secondYAxis;
};
