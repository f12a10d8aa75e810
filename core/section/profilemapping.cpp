// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/section/profilemapping.h"

#include "core/section/axisticks.h"
#include "core/section/polylinethinner.h"

#include <algorithm>
#include <cmath>

// An empty, reversed or NaN x range is drawn as one unit wide so that every division by the span
// stays finite; xmin = xmax = 5 gives 1.0.
double ProfileMapping::shownXSpan() const {
    const double d = xmax - xmin;
    return (std::isfinite(d) && d > 0.0) ? d : 1.0;
}

// When the margins are wider than the widget, the plot is one pixel wide rather than zero or
// negative. For example, width 100 with margins 100 and 20 gives -20, which becomes 1.
double ProfileMapping::plotWidth() const {
    const int w = width - leftMargin - rightMargin;
    return w >= 1 ? w : 1.0;
}

double ProfileMapping::plotHeight() const {
    const int h = height - topMargin - bottomMargin;
    return h >= 1 ? h : 1.0;
}

AxisScale ProfileMapping::xScale() const {
    AxisScale scale;
    scale.origin = xmin;
    scale.span = shownXSpan();
    scale.length = plotWidth();
    scale.base = leftMargin;
    return scale;
}

// The base is the bottom edge of the plot, and values grow upwards from it. With height 300 and
// bottomMargin 30, y.low maps to pixel 270 and y.high maps to 270 - plotHeight.
AxisScale ProfileMapping::yScale() const {
    const YRange y = shownYRange(ylow, yhigh);
    AxisScale scale;
    scale.origin = y.low;
    scale.span = y.high - y.low;
    scale.length = plotHeight();
    scale.base = height - bottomMargin;
    scale.downwards = true;
    return scale;
}

QPointF ProfileMapping::valueToPixel(double x, double g) const {
    return QPointF(xScale().pixel(x), yScale().pixel(g));
}

// Inverts xScale and yScale. py is turned into a height above the bottom edge (height - py -
// bottomMargin), so pixel 270 in a 300-high widget with a 30 bottom margin gives y.low.
QPointF ProfileMapping::pixelToValue(double px, double py) const {
    const YRange y = shownYRange(ylow, yhigh);
    return QPointF(xmin + shownXSpan() * (px - leftMargin) / plotWidth(),
                   y.low + (y.high - y.low) * (height - py - bottomMargin) / plotHeight());
}

// Any non-finite end is refused before the arithmetic, because comparisons with NaN are all false
// and would let such a segment through.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& rect) {
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
        !std::isfinite(b.y()))
        return false;
    // Liang-Barsky: walk the parameter t of a + t (b - a) into the four half-planes.
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    // Index 0..3 stands for the left, right, top and bottom edge. A negative p means the line
    // enters that half-plane as t grows, and a positive p means it leaves it.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(),
                         rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge lies wholly outside it when q is negative, and is
        // otherwise unaffected by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    // Both ends are computed from the unmodified a before a and b are overwritten.
    const QPointF start(a.x() + t0 * dx, a.y() + t0 * dy);
    const QPointF end(a.x() + t1 * dx, a.y() + t1 * dy);
    a = start;
    b = end;
    return true;
}

// The thinner appends to kept, and finish is called after the last point, before kept is returned.
std::vector<QPointF> thinnedPolyline(const std::vector<QPointF>& points) {
    std::vector<QPointF> kept;
    PolylineThinner thinner(kept);
    for (const QPointF& p : points)
        thinner.add(p);
    thinner.finish();
    return kept;
}
