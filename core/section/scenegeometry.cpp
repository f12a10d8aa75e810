// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/section/scenegeometry.h"

#include <algorithm>
#include <cmath>

namespace scenegeometry {

// std::fmod keeps the sign of theta + alpha, so the remainder lies in (-kHalfTurn, kHalfTurn) and
// fabs folds both signs together. A sum of 3.1405 gives folded 3.1405, which is above kHalfTurn -
// 0.01 and so counts as perpendicular.
bool isStrikePerpendicular(double theta, double alpha) {
    const double remainder = std::fmod(theta + alpha, kHalfTurn);
    // A remainder just short of a half turn is as perpendicular as one just past it; the
    // plain remainder test would refuse a prism at azimuth 179.9 and accept one at 180.1.
    const double folded = std::fabs(remainder);
    return folded < kEditableTolerance || folded > kHalfTurn - kEditableTolerance;
}

// A cosine of exactly zero gives -1.
int orientationSign(double theta, double alpha) {
    return std::cos(theta + alpha) > 0 ? 1 : -1;
}

// A negative fmod result is shifted up by a half turn; phi = -0.5 gives 2.64159.
double obliquityFold(double phi) {
    double fold = std::fmod(phi, kHalfTurn);
    if (fold < 0)
        fold += kHalfTurn;
    return fold;
}

bool plusFaceFirst(double phi) {
    return obliquityFold(phi) <= kQuarterTurn;
}

// At phi = 0 the ends are full circles (endHalfWidth = r) with no band. At a quarter turn the ends
// shrink to zero width and the band is 2r long.
CylinderOutline cylinderOutline(double phi, double radiusPixels) {
    CylinderOutline outline;
    outline.endHalfWidth = std::fabs(std::cos(phi) * radiusPixels);
    outline.bandLength = std::fabs(2 * std::sin(phi) * radiusPixels);
    outline.plusFirst = plusFaceFirst(phi);
    return outline;
}

// The rectangle spans the band centred on the axis pixel plus one end half-width on each side.
// Taking fabs of the radius keeps the height positive for a negative radius.
QRectF cylinderRect(QPointF axisPixel, const CylinderOutline& outline, double radiusPixels) {
    const double r = std::fabs(radiusPixels);
    return QRectF(axisPixel.x() - outline.endHalfWidth - outline.bandLength / 2, axisPixel.y() - r,
                  outline.bandLength + 2 * outline.endHalfWidth, 2 * r);
}

double prismFaceShift(double phi, double extentPixels) {
    return std::fabs(2 * std::sin(phi) * extentPixels);
}

// Halving with size / 2.0 keeps odd sizes centred; size 7 puts the left edge 3.5 pixels left of
// the centre.
QRectF moveHandleRect(const QRectF& itemRect, int size) {
    const QPointF c = itemRect.center();
    return QRectF(c.x() - size / 2.0, c.y() - size / 2.0, size, size);
}

QRectF scaleHandleRect(const QRectF& itemRect, double radiusPixels, int size) {
    const QPointF c = itemRect.center();
    return QRectF(c.x() + radiusPixels - size / 2.0, c.y() - size / 2.0, size, size);
}

bool rectContains(const QRectF& rect, double x, double y) {
    const QRectF r = rect.normalized();
    return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
}

bool withinMargin(const QRectF& rect, double x, double y, double margin) {
    return rectContains(rect.normalized().adjusted(-margin, -margin, margin, margin), x, y);
}

// The negated comparison also sends NaN to kNoDistance.
int truncatedDistance(QPointF a, QPointF b) {
    const double d = std::hypot(a.x() - b.x(), a.y() - b.y());
    if (!(d < kNoDistance))
        return kNoDistance;
    return static_cast<int>(d);
}

// With no corners the result keeps distance kNoDistance and index 0, so callers must check the
// distance before using the index.
NearestHit nearestCorner(const std::vector<QPoint>& corners, QPoint p) {
    NearestHit best;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const int d = truncatedDistance(QPointF(corners[k]), QPointF(p));
        if (d < best.distance) {
            best.distance = d;
            best.index = static_cast<int>(k);
        }
    }
    return best;
}

// t is the length of the pointer's projection onto the edge, and h is the perpendicular distance.
// The last edge wraps from corner n-1 back to corner 0, and a single corner gives only a
// zero-length edge, which is skipped.
NearestHit nearestEdge(const std::vector<QPointF>& corners, QPointF p) {
    NearestHit best;
    const std::size_t n = corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const QPointF a = corners[k];
        const QPointF b = corners[(k + 1) % n];
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        const double wx = p.x() - a.x(), wy = p.y() - a.y();
        const double length = std::hypot(ex, ey);
        if (!(length > 0))
            continue; // a zero-length edge has no line to be near to
        const double t = (ex * wx + ey * wy) / length;
        // Rounding can make |w|^2 - t^2 slightly negative for a pointer on the line.
        const double h = std::sqrt(std::max(0.0, wx * wx + wy * wy - t * t));
        if (t > 0 && t < length && h < best.distance) {
            best.distance = static_cast<int>(h);
            best.index = static_cast<int>(k);
        }
    }
    return best;
}

// With offset 8 and interval 2, ticksAbove is 4. Label 0 then gives k = -5, an elevation of 10,
// and the labels step down by 2 to -14 at label 12. The k == 0 case is written as 0.0 so that -k *
// interval never yields a negative zero.
std::vector<double> depthTickElevations(double realzoffset, double interval) {
    std::vector<double> elevations;
    if (!std::isfinite(realzoffset) || !std::isfinite(interval) || !(interval > 0))
        return elevations;
    const double ticksAbove = realzoffset / interval;
    if (!std::isfinite(ticksAbove))
        return elevations;
    for (int label = 0; label < 13; ++label) {
        // Truncation toward zero, not flooring: at an offset between two ticks the first two
        // labels fall on the same tick, as the axis has always been drawn.
        const double k = std::trunc(label - ticksAbove - 1);
        elevations.push_back(k == 0 ? 0.0 : -k * interval);
    }
    return elevations;
}

// Example: interval 10 at exaggeration 3 wants 3.33 in decade 1. Step 5 exceeds that, so 2 is
// chosen. The 1e-9 slack keeps an exact 5 or 2 from being lost to rounding in log10 and pow.
double depthTickInterval(double distanceInterval, double exaggeration) {
    if (exaggeration == 1.0 || !std::isfinite(exaggeration) || !(exaggeration > 0) ||
        !std::isfinite(distanceInterval) || !(distanceInterval > 0))
        return distanceInterval;
    const double wanted = distanceInterval / exaggeration;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * decade <= wanted * (1 + 1e-9))
            return step * decade;
    return decade;
}

// Each pass steps the 1-2-5 ladder down once: 5 to 2, 2 to 1, 1 to 0.5. With interval 10, 20 px/m
// and a 100 px limit, 200 > 100 gives 5, and 100 is not above 100, so the result is 5.
double finerDepthInterval(double interval, double pixelsPerMetre, double maxPixels) {
    if (!std::isfinite(interval) || !(interval > 0) || !std::isfinite(pixelsPerMetre) ||
        !(pixelsPerMetre > 0) || !(maxPixels > 0))
        return interval;
    // A bounded number of steps: twelve of them make the interval 10^4 times finer.
    for (int step = 0; step < 12 && interval * pixelsPerMetre > maxPixels; ++step) {
        const double decade = std::pow(10.0, std::floor(std::log10(interval)));
        const double mantissa = interval / decade;
        interval = mantissa > 4.5 ? 2 * decade : mantissa > 1.5 ? decade : decade / 2;
    }
    return interval;
}

// On a tie the x movement is kept and y is held at the press.
QPoint heldToDominantAxis(QPoint press, QPoint pointer) {
    const QPoint way = pointer - press;
    if (std::abs(way.x()) >= std::abs(way.y()))
        return QPoint(pointer.x(), press.y());
    return QPoint(press.x(), pointer.y());
}

// After the flip, min then max clamps the label into the drawing. When the label is larger than
// the drawing, the left or top gap wins.
QPointF labelTopLeft(QPointF centre, QSizeF size, const QRectF& drawing, int handleSize) {
    constexpr double kGap = 2.0;
    const double half = handleSize / 2.0;
    double x = centre.x() + 3;
    double top = centre.y() + half + 1;
    if (top + size.height() > drawing.bottom() - kGap)
        top = centre.y() - half - 1 - size.height();
    x = std::max(std::min(x, drawing.right() - kGap - size.width()), drawing.left() + kGap);
    top = std::max(std::min(top, drawing.bottom() - kGap - size.height()), drawing.top() + kGap);
    return QPointF(x, top);
}

} // namespace scenegeometry
