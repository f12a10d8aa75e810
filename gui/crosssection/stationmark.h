// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

// How a set's stations are marked in the section drawing; the profile graph of that set shows
// the same mark in its legend, so that two sets drawn in one section can be told apart.
struct StationMark {
    QColor color = Qt::black;
    // Point down onto the station (a flown line's height reads off its tip); otherwise a small
    // square centred on it.
    bool triangle = false;
    bool operator==(const StationMark& o) const {
        return color == o.color && triangle == o.triangle;
    }
};

// The first set's stations: the black squares the drawing has always had.
StationMark firstSetStationMark();
// The second set's: reddish-purple triangles, apart from the black, the blue of measured marks
// and the orange of modeled curves, also in a greyscale print.
StationMark secondSetStationMark();

// Half the width of a triangle mark, in pixels.
constexpr double kStationTriangleHalf = 3.5;

// One mark at `at` (the station's pixel); `scale` enlarges it, e.g. for a legend sample.
void drawStationMark(QPainter& painter, QPointF at, const StationMark& mark, double scale = 1.0);
