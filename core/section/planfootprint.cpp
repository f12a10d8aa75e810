// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/section/planfootprint.h"

#include <algorithm>
#include <cmath>

std::vector<QPointF> strikeFootprint(const StrikeBody& body, double farAway) {
    // For azimuth 0, along is (0, 1) (north) and across is (1, 0) (east).
    const double a = body.azimuthDegrees * M_PI / 180.0;
    const QPointF along(std::sin(a), std::cos(a));
    const QPointF across(std::cos(a), -std::sin(a));
    // Clamping to farAway turns an infinite side into one farAway metres long.
    const double ahead = std::min(body.extent.ahead, farAway);
    const double behind = std::min(body.extent.behind, farAway);
    if (body.extent.isInfinite())
        return {body.axis - along * farAway, body.axis + along * farAway};
    // The corners run behind-low, behind-high, ahead-high, ahead-low, so consecutive points trace
    // the outline.
    return {body.axis + across * body.acrossLow - along * behind,
            body.axis + across * body.acrossHigh - along * behind,
            body.axis + across * body.acrossHigh + along * ahead,
            body.axis + across * body.acrossLow + along * ahead};
}

QPointF lineDirection(QPointF from, QPointF to) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    return length > 0.0 ? d / length : QPointF(1.0, 0.0);
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    // Starting at t = 0 makes a segment of zero length measure from a.
    double t = 0.0;
    if (length2 > 0.0)
        t = std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / length2, 0.0, 1.0);
    const QPointF nearest = a + d * t;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}
