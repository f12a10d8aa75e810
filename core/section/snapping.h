// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/model/point3d.h"

#include <QPointF>

#include <vector>

// The arithmetic behind tracing bodies in a section drawing: where a prism's corners lie in
// the section plane, which corners of neighbouring prisms are one shared corner, and what a
// corner being placed snaps to. Free of widgets, so that it is checked on its own.
namespace snapping {

// Corners of different prisms this close in the section plane (metres, along the line and in
// elevation) are one shared corner.
constexpr double kSharedTolerance = 1e-3;

// The section line as the tracing sees it: its start and unit direction, in double precision
// (the drawing's own single-precision projection would blur corners of far-apart prisms by
// more than the shared tolerance in a large map frame).
struct SectionLine {
    double x1 = 0.0, y1 = 0.0;
    double ux = 1.0, uy = 0.0;
    bool valid = false;
};
SectionLine sectionLine(double x1, double y1, double x2, double y2);

// How the corner (a, b) of a prism lands in the section: s = along + across * a,
// z = elevation + b.
struct PrismFrame {
    double along = 0.0;
    double across = 1.0;
    double elevation = 0.0;
};
PrismFrame prismFrame(const SectionLine& line, const Point3D& axis, double azimuthRadians);
QPointF cornerInSection(const PrismFrame& frame, double a, double b);
// The corner values (a, b) that put a corner of the prism at `point` (s, z) of the section.
QPointF cornerFromSection(const PrismFrame& frame, QPointF point);

// Whether a body of this strike reaches the section line: always for an infinite strike,
// else when the line crosses its strike axis between `behind` and `ahead` of the axis point.
bool reachesSection(const SectionLine& line, const Point3D& axis, double azimuthRadians,
                    double ahead, double behind);

// The azimuth (degrees) that lays a prism's across axis along the section line, so that it
// is drawn as its corners are given, not mirrored: atan2(-u_y, u_x).
double alongLineAzimuth(const SectionLine& line);

// The corners in the order a prism stores them: clockwise as seen in the drawing (along the
// line to the right, elevation up), starting from the first one given.
std::vector<QPointF> clockwiseFromFirst(const std::vector<QPointF>& corners);

// One outline of the drawing: a prism's corners, as section points or as pixels.
using Outline = std::vector<QPointF>;

struct CornerRef {
    int outline = -1;
    int corner = -1;
    bool operator==(const CornerRef& o) const { return outline == o.outline && corner == o.corner; }
};
// Every corner within `tolerance` of `point` on both axes, in outline order.
std::vector<CornerRef> cornersAt(const std::vector<Outline>& outlines, QPointF point,
                                 double tolerance = kSharedTolerance);

// Edge k of an outline runs from corner k to corner k + 1 (the last back to the first).
struct EdgeRef {
    int outline = -1;
    int edge = -1;
};
// Every edge whose two ends lie within `tolerance` of `a` and `b`, either way round.
std::vector<EdgeRef> edgesBetween(const std::vector<Outline>& outlines, QPointF a, QPointF b,
                                  double tolerance = kSharedTolerance);

// What a pointer snapped to, in the outlines' pixels: a corner, or the foot of the pointer on
// an edge at `fraction` of its way from its first corner.
struct Snap {
    enum class Kind { none, corner, edge };
    Kind kind = Kind::none;
    int outline = -1;
    int index = -1;
    double fraction = 0.0;
    QPointF pixel;
};
// Corners within `radius` pixels win over nearer edges; outlines marked in `skip` (when it is
// as long as the list) take no part.
Snap snapPointer(const std::vector<Outline>& pixelOutlines, QPointF pointer, double radius,
                 const std::vector<bool>& skip = {});

} // namespace snapping
