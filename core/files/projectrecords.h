#pragma once

#include "core/files/columnlayout.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Plain values that travel between the project file text and whoever owns the model: the
// writer takes them, the reader hands them to its sink. They carry no widgets, so the GUI and
// command-line tools share them.

// Offset settings as the "offset" header line holds them; the reader keeps a pending copy.
struct ProjectOffsetRecord {
    int mode = 2; // bestfit
    int anchorSetIndex = 0;
    int anchorPointIndex = 0;
    double manualOffset = 0.0;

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
    QString name;
    QString source;
    int fileGravityUnit = 0;
    int fileDistanceUnit = 0;
    // A set imported from a column file: the "columns" line right after the set's own.
    std::optional<ColumnLayout> columns;
    // Any further lines up to the next set, as they were read. Only a set whose file is
    // missing keeps them, to write them back unchanged.
    QStringList laterLines;
};

// One "CrossSection" line. Metres and m/s^2; when read, a field that did not parse is empty
// and its value stays as the new cross section has it.
struct ProjectCrossSectionRecord {
    std::optional<int> observationSetIndex;
    bool automaticBounds = true;
    std::optional<double> x1, x2, y1, y2;
    bool automaticYAxis = true;
    std::optional<double> ylow, yhigh, ytick0, ytickinterval, xmin, xmax, realzoffset;
};
