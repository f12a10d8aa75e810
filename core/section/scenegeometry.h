// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <vector>

// Pixel and angle arithmetic of the section drawing, kept free of widgets so that the hit
// tests and the obliquity rules can be checked on their own.
namespace scenegeometry {

// Half a turn as the section drawing has always rounded it; the editability tolerance and the
// near-face choice of oblique bodies are measured against this value, not against pi.
constexpr double kHalfTurn = 3.14159;
constexpr double kQuarterTurn = 1.570795;
constexpr double kEditableTolerance = 0.01;
// Start value of every nearest-corner or nearest-edge search: "nothing found".
constexpr int kNoDistance = 10000;
// Pixel coordinates are clamped to this magnitude so that bodies far outside the view, or
// NaN positions, never reach the painter as overflowing integers.
constexpr int kPixelLimit = 1000000;

// Truncation toward zero, clamped to +-kPixelLimit; NaN lands far outside (+kPixelLimit).
// Inline: they run for every station and corner of every paint.
inline double clampPixel(double value) {
    if (std::isnan(value))
        return kPixelLimit;
    return std::clamp(value, -double(kPixelLimit), double(kPixelLimit));
}
inline int truncatePixel(double value) {
    return static_cast<int>(std::trunc(clampPixel(value)));
}

// Strike of azimuth alpha (radians, clockwise from +y) crosses a line of direction theta
// (radians, counter-clockwise from +x) at a right angle, within kEditableTolerance.
bool isStrikePerpendicular(double theta, double alpha);
// +1 when a corner's across-strike axis points along the line, -1 when against it.
int orientationSign(double theta, double alpha);
// fmod(phi, kHalfTurn) folded into [0, kHalfTurn): which face of an oblique body is nearer.
double obliquityFold(double phi);
// The face shifted toward +s is drawn first (lies behind) when the fold is up to a quarter.
bool plusFaceFirst(double phi);

// Horizontal extent of an oblique cylinder in pixels: each end ellipse is 2*endHalfWidth
// wide, the band between the two end centres is bandLength long.
struct CylinderOutline {
    double endHalfWidth = 0.0;
    double bandLength = 0.0;
    bool plusFirst = true;
};
CylinderOutline cylinderOutline(double phi, double radiusPixels);
QRectF cylinderRect(QPointF axisPixel, const CylinderOutline& outline, double radiusPixels);
// Horizontal offset between the two drawn faces of an oblique prism whose polygon spans
// `extentPixels` (the larger of its pixel width and height).
double prismFaceShift(double phi, double extentPixels);

// Handles are squares of `size` pixels: the move handle centred on the body's rectangle,
// the scale handle `radiusPixels` to the right of that centre.
QRectF moveHandleRect(const QRectF& itemRect, int size);
QRectF scaleHandleRect(const QRectF& itemRect, double radiusPixels, int size);
// Edges included; works for rectangles of negative width or height too.
bool rectContains(const QRectF& rect, double x, double y);
bool withinMargin(const QRectF& rect, double x, double y, double margin);

// Euclidean distance truncated toward zero, clamped to kNoDistance for far or NaN points.
int truncatedDistance(QPointF a, QPointF b);

struct NearestHit {
    int distance = kNoDistance;
    int index = 0;
};
// Nearest corner to p; ties go to the first corner.
NearestHit nearestCorner(const std::vector<QPoint>& corners, QPoint p);
// Nearest edge k (corner k to corner (k + 1) mod n) of a closed polygon whose foot of the
// perpendicular from p falls strictly between the edge's ends.
NearestHit nearestEdge(const std::vector<QPointF>& corners, QPointF p);

// The 13 elevations labelled on the depth axis, spaced like the distance axis; empty when the
// interval or the offset makes no axis.
std::vector<double> depthTickElevations(double realzoffset, double interval);
// The depth axis's spacing under a vertical exaggeration: the distance axis's interval shrunk
// by the factor to the next 1, 2 or 5 times a power of ten at or below it, so the labels stay
// about as far apart on screen. Unchanged at factor 1.
double depthTickInterval(double distanceInterval, double exaggeration);
// A depth interval made finer, through the 1-2-5 steps, until labels lie at most `maxPixels`
// apart at `pixelsPerMetre`; so a zoomed or stretched drawing keeps several depth labels.
double finerDepthInterval(double interval, double pixelsPerMetre, double maxPixels);

// A Shift drag keeps to the axis along which the pointer has gone farther since the press
// (along the line on a tie).
QPoint heldToDominantAxis(QPoint press, QPoint pointer);

// Top-left corner of a body's label of `size`: just below the move handle (of `handleSize`
// pixels, centred at `centre`), or above it when there is no room below, and moved inside
// `drawing` so that none of it is cut.
QPointF labelTopLeft(QPointF centre, QSizeF size, const QRectF& drawing, int handleSize);

} // namespace scenegeometry
