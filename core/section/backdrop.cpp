// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/section/backdrop.h"

#include "core/files/realtext.h"

#include <cmath>
#include <vector>

namespace {
constexpr int kFieldCount = 9;

bool readReal(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

QString real(double value) {
    return realText(value, 12);
}

// An edge dragged onto its opposite one keeps this share of the section's shown span away.
double minimumSize(const SectionGeometry& geometry) {
    // An edge dragged onto its opposite one keeps this share of the section's shown span away. The
    // same amount bounds the picture's width in along-line distance and its height in elevation.
    return geometry.shownSpan() * 1e-3;
}
} // namespace

namespace backdropline {

QString tag() {
    return QStringLiteral("backdrop");
}

// The checks run in a fixed order and the first failure is the one reported: first the field count
// and tag, then the seven numbers in line order, then the path, the elevations, the edges and the
// opacity.
std::optional<Backdrop> parse(const QStringList& fields, QString& problem) {
    if (fields.size() != kFieldCount || fields.at(0) != tag()) {
        problem = QStringLiteral("backdrop must have 8 parameters: the picture's file, x and y "
                                 "of its left edge, the elevation of its top, x and y of its "
                                 "right edge, the elevation of its bottom and its opacity");
        return std::nullopt;
    }
    Backdrop b;
    b.path = fields.at(1);
    // These follow the line's fields after the path, so fields 2 to 8 fill xLeft through opacity
    // in this order.
    double* const values[] = {&b.xLeft,  &b.yLeft,   &b.zTop,   &b.xRight,
                              &b.yRight, &b.zBottom, &b.opacity};
    for (int i = 0; i < 7; ++i)
        if (!readReal(fields.at(i + 2), *values[i])) {
            problem =
                QStringLiteral("backdrop: %1 could not be read as a number").arg(fields.at(i + 2));
            return std::nullopt;
        }
    if (b.path.isEmpty()) {
        problem = QStringLiteral("backdrop: the picture's file is not named");
        return std::nullopt;
    }
    // The negated comparison also rejects equal elevations, so a top of 10 over a bottom of 10 is
    // refused.
    if (!(b.zTop > b.zBottom)) {
        problem = QStringLiteral("backdrop: the top must lie above the bottom");
        return std::nullopt;
    }
    if (b.xLeft == b.xRight && b.yLeft == b.yRight) {
        problem = QStringLiteral("backdrop: the left and right edges are at the same place");
        return std::nullopt;
    }
    if (b.opacity < 0.0 || b.opacity > 1.0) {
        problem = QStringLiteral("backdrop: the opacity must be from 0 to 1");
        return std::nullopt;
    }
    return b;
}

// The fields go out in the order parse reads them, and the tab join matches the split that
// lineText applies before it parses again.
QString format(const Backdrop& b) {
    return QStringList{tag(),          b.path,          real(b.xLeft),
                       real(b.yLeft),  real(b.zTop),    real(b.xRight),
                       real(b.yRight), real(b.zBottom), real(b.opacity)}
        .join(QLatin1Char('\t'));
}

} // namespace backdropline

// A missing backdrop returns readLine as it stands, which is either empty or an unreadable line.
// Otherwise the read line is parsed again on each call. It is kept word for word only while it
// still yields an equal backdrop; any edit makes the backdrop be formatted anew.
QString StoredBackdrop::lineText() const {
    if (!backdrop)
        return readLine;
    if (!readLine.isEmpty()) {
        QString problem;
        const auto asRead = backdropline::parse(readLine.split(QLatin1Char('\t')), problem);
        if (asRead && *asRead == *backdrop)
            return readLine;
    }
    return backdropline::format(*backdrop);
}

BackdropPlacement placeBackdrop(const Backdrop& b, const SectionGeometry& g) {
    BackdropPlacement p;
    p.sLeft = g.alongLineDistance(b.xLeft, b.yLeft);
    p.sRight = g.alongLineDistance(b.xRight, b.yRight);
    p.zTop = b.zTop;
    p.zBottom = b.zBottom;
    return p;
}

// A section line of zero length has no direction, so every distance maps to its first end point
// instead of dividing by zero.
QPointF pointOnSectionLine(const SectionGeometry& g, double s) {
    const double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    const double length = std::hypot(dx, dy);
    if (!(length > 0.0))
        return QPointF(g.x1, g.y1);
    return QPointF(g.x1 + s * dx / length, g.y1 + s * dy / length);
}

Backdrop withCornerAt(const Backdrop& b, const SectionGeometry& g, BackdropCorner corner, double s,
                      double z) {
    const BackdropPlacement p = placeBackdrop(b, g);
    const double room = minimumSize(g);
    // On a mirrored placement the right edge lies at the smaller distance, so the limits and the
    // min/max choices below swap sides.
    const double direction = p.mirrored() ? -1.0 : 1.0;
    const bool left = corner == BackdropCorner::topLeft || corner == BackdropCorner::bottomLeft;
    const bool top = corner == BackdropCorner::topLeft || corner == BackdropCorner::topRight;
    Backdrop moved = b;
    if (left) {
        // Example: not mirrored, sRight 100 and room 1; dragging the left corner to s 150 gives
        // min(150, 99) = 99.
        const double limit = p.sRight - direction * room;
        const double sLeft = direction > 0 ? std::min(s, limit) : std::max(s, limit);
        // The moved edge is put back on the section line itself, whatever map point it had before.
        const QPointF at = pointOnSectionLine(g, sLeft);
        moved.xLeft = at.x();
        moved.yLeft = at.y();
    } else {
        const double limit = p.sLeft + direction * room;
        const double sRight = direction > 0 ? std::max(s, limit) : std::min(s, limit);
        const QPointF at = pointOnSectionLine(g, sRight);
        moved.xRight = at.x();
        moved.yRight = at.y();
    }
    if (top)
        moved.zTop = std::max(z, b.zBottom + room);
    else
        moved.zBottom = std::min(z, b.zTop - room);
    return moved;
}

// Opacity keeps its default of 1. The order of sLow and sHigh decides which edge becomes the left
// one.
Backdrop backdropFilling(const QString& path, const SectionGeometry& g, double sLow, double sHigh,
                         double zLow, double zHigh) {
    Backdrop b;
    b.path = path;
    const QPointF left = pointOnSectionLine(g, sLow), right = pointOnSectionLine(g, sHigh);
    b.xLeft = left.x();
    b.yLeft = left.y();
    b.xRight = right.x();
    b.yRight = right.y();
    b.zTop = zHigh;
    b.zBottom = zLow;
    return b;
}
