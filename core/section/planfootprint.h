// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/model/strikeextent.h"

#include <QPointF>

#include <vector>

// How a horizontal body (prism or cylinder) lies in plan: its axis point, its strike (the
// azimuth, degrees clockwise from north: ahead runs along (sin a, cos a)) and the part of the
// across axis (cos a, -sin a) its section covers.
struct StrikeBody {
    QPointF axis;
    double azimuthDegrees = 0.0;
    double acrossLow = 0.0, acrossHigh = 0.0;
    StrikeExtent extent;
};

// The body's footprint in plan: for a finite strike the four corners of the ground it covers
// (an infinite side reaches out `farAway` metres); for a body infinite both ways the two ends
// of its strike line through the axis point, `farAway` metres each way.
std::vector<QPointF> strikeFootprint(const StrikeBody& body, double farAway);

// The unit vector from `from` towards `to`; east for two equal points.
QPointF lineDirection(QPointF from, QPointF to);

// Distance of `p` from the segment between `a` and `b`.
double distanceToSegment(QPointF p, QPointF a, QPointF b);
