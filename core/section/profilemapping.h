// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

// One axis of the mapping with its range resolved once: mapping many values through it costs
// a subtraction, a division and a multiplication each, and gives the pixels valueToPixel gives,
// bit for bit.
struct AxisScale {
    double origin = 0.0, span = 1.0, length = 1.0, base = 0.0;
    bool downwards = false; // pixels grow as values fall (the y axis)

    double pixel(double value) const {
        const double t = (value - origin) / span * length;
        return downwards ? base - t : base + t;
    }
};

// The mapping between (distance, gravity) values and the pixels of the profile graph.
// Empty or reversed ranges are shown through the same substitutes as the axes use, so the
// mapping is finite for every stored range.
struct ProfileMapping {
    double xmin = 0.0, xmax = 1.0;
    double ylow = 0.0, yhigh = 100.0;
    int width = 0, height = 0;
    int leftMargin = 100, rightMargin = 20, bottomMargin = 30, topMargin = 25;

    QPointF valueToPixel(double x, double g) const;
    AxisScale xScale() const;
    AxisScale yScale() const;
    QPointF pixelToValue(double px, double py) const;

    double shownXSpan() const;
    double plotWidth() const;
    double plotHeight() const;
};

// Cuts the segment a-b to `rect`; false when nothing of it lies inside (or it is not finite).
// Keeps far-away or runaway values from ever reaching the painter as huge coordinates.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& rect);

// Thins a dense polyline for drawing as PolylineThinner does.
std::vector<QPointF> thinnedPolyline(const std::vector<QPointF>& points);
