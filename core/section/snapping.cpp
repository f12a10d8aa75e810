// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/section/snapping.h"

#include <cmath>

namespace snapping {

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// The test is a square around b, not a circle: each axis is checked on its own.
bool near(QPointF a, QPointF b, double tolerance) {
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// Twice the signed area; positive when the corners run counter-clockwise (y up).
double twiceSignedArea(const std::vector<QPointF>& corners) {
    // Shoelace sum over the closed ring, with the last corner paired back to the first. An empty
    // list gives 0.
    double area = 0.0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const QPointF a = corners[i];
        const QPointF b = corners[(i + 1) % corners.size()];
        area += a.x() * b.y() - b.x() * a.y();
    }
    return area;
}

} // namespace

// A zero, NaN or infinite length leaves valid false, with the default direction (1, 0).
SectionLine sectionLine(double x1, double y1, double x2, double y2) {
    SectionLine line;
    line.x1 = x1;
    line.y1 = y1;
    const double length = std::hypot(x2 - x1, y2 - y1);
    if (!(length > 0.0) || !std::isfinite(length))
        return line;
    line.ux = (x2 - x1) / length;
    line.uy = (y2 - y1) / length;
    line.valid = true;
    return line;
}

// along is the axis point's projection onto the line. For a line along +x, azimuth 0 gives across
// = 1 and azimuth pi gives -1, which mirrors the corners.
PrismFrame prismFrame(const SectionLine& line, const Point3D& axis, double azimuthRadians) {
    PrismFrame frame;
    frame.along = (axis.x - line.x1) * line.ux + (axis.y - line.y1) * line.uy;
    // The across axis points to (cos, -sin) of the azimuth in the map.
    frame.across = std::cos(azimuthRadians) * line.ux - std::sin(azimuthRadians) * line.uy;
    frame.elevation = axis.z;
    return frame;
}

QPointF cornerInSection(const PrismFrame& frame, double a, double b) {
    return QPointF(frame.along + frame.across * a, frame.elevation + b);
}

// Inverse of cornerInSection, dividing the along offset by across.
QPointF cornerFromSection(const PrismFrame& frame, QPointF point) {
    return QPointF((point.x() - frame.along) / frame.across, point.y() - frame.elevation);
}

// t is the signed distance along the strike from the axis point to the line, positive ahead.
// Example: line on the x axis, axis point (0, 5), azimuth pi gives offset 5, crossing -1 and t =
// 5, so the body reaches the line when ahead is at least 5 - 1e-3.
bool reachesSection(const SectionLine& line, const Point3D& axis, double azimuthRadians,
                    double ahead, double behind) {
    if (std::isinf(ahead) && std::isinf(behind))
        return true;
    // The strike runs to (sin, cos) of the azimuth; where it meets the line, its distance from
    // the axis point is the axis point's distance from the line over the crossing's sine.
    const double nx = -line.uy, ny = line.ux;
    const double offset = (axis.x - line.x1) * nx + (axis.y - line.y1) * ny;
    const double crossing = std::sin(azimuthRadians) * nx + std::cos(azimuthRadians) * ny;
    // A strike parallel to the line reaches it only when the axis point itself lies on the line.
    if (std::fabs(crossing) < 1e-12)
        return std::fabs(offset) <= kSharedTolerance;
    const double t = -offset / crossing;
    return t <= ahead + kSharedTolerance && -t <= behind + kSharedTolerance;
}

// A line along +x gives 0 degrees and a line along +y gives -90. With the latter, prismFrame's
// across becomes 1.
double alongLineAzimuth(const SectionLine& line) {
    return std::atan2(-line.uy, line.ux) * kDegreesPerRadian;
}

// A positive area means counter-clockwise, so the list is reversed behind its first corner: [A, B,
// C, D] becomes [A, D, C, B]. Zero-area and empty lists come back unchanged, so front() is never
// reached on an empty list.
std::vector<QPointF> clockwiseFromFirst(const std::vector<QPointF>& corners) {
    if (twiceSignedArea(corners) <= 0.0)
        return corners;
    std::vector<QPointF> reversed;
    reversed.reserve(corners.size());
    reversed.push_back(corners.front());
    for (auto it = corners.rbegin(); it + 1 != corners.rend(); ++it)
        reversed.push_back(*it);
    return reversed;
}

// One point can match corners of several outlines, which is how a shared corner is found.
std::vector<CornerRef> cornersAt(const std::vector<Outline>& outlines, QPointF point,
                                 double tolerance) {
    std::vector<CornerRef> found;
    for (std::size_t o = 0; o < outlines.size(); ++o)
        for (std::size_t k = 0; k < outlines[o].size(); ++k)
            if (near(outlines[o][k], point, tolerance))
                found.push_back({static_cast<int>(o), static_cast<int>(k)});
    return found;
}

// A two-corner outline has edges 0 and 1 joining the same pair, so both can match.
std::vector<EdgeRef> edgesBetween(const std::vector<Outline>& outlines, QPointF a, QPointF b,
                                  double tolerance) {
    std::vector<EdgeRef> found;
    for (std::size_t o = 0; o < outlines.size(); ++o) {
        const Outline& corners = outlines[o];
        const std::size_t n = corners.size();
        if (n < 2)
            continue;
        for (std::size_t k = 0; k < n; ++k) {
            const QPointF p = corners[k], q = corners[(k + 1) % n];
            const bool forward = near(p, a, tolerance) && near(q, b, tolerance);
            const bool backward = near(p, b, tolerance) && near(q, a, tolerance);
            if (forward || backward)
                found.push_back({static_cast<int>(o), static_cast<int>(k)});
        }
    }
    return found;
}

// Corners are searched first, and any corner within radius is returned even if an edge lies
// nearer. Because of <=, the later of equally near candidates wins.
Snap snapPointer(const std::vector<Outline>& pixelOutlines, QPointF pointer, double radius,
                 const std::vector<bool>& skip) {
    const auto skipped = [&skip, &pixelOutlines](std::size_t o) {
        // A skip list of any other length is ignored entirely.
        return skip.size() == pixelOutlines.size() && skip[o];
    };
    Snap best;
    double bestDistance = radius;
    for (std::size_t o = 0; o < pixelOutlines.size(); ++o) {
        if (skipped(o))
            continue;
        for (std::size_t k = 0; k < pixelOutlines[o].size(); ++k) {
            const QPointF c = pixelOutlines[o][k];
            const double d = std::hypot(c.x() - pointer.x(), c.y() - pointer.y());
            if (d <= bestDistance) {
                bestDistance = d;
                best = {Snap::Kind::corner, static_cast<int>(o), static_cast<int>(k), 0.0, c};
            }
        }
    }
    if (best.kind == Snap::Kind::corner)
        return best;
    // The edge pass starts again from the full radius.
    bestDistance = radius;
    for (std::size_t o = 0; o < pixelOutlines.size(); ++o) {
        const Outline& corners = pixelOutlines[o];
        const std::size_t n = corners.size();
        if (skipped(o) || n < 2)
            continue;
        for (std::size_t k = 0; k < n; ++k) {
            const QPointF a = corners[k], b = corners[(k + 1) % n];
            const double ex = b.x() - a.x(), ey = b.y() - a.y();
            const double squared = ex * ex + ey * ey;
            if (!(squared > 0.0) || !std::isfinite(squared))
                continue;
            const double t = ((pointer.x() - a.x()) * ex + (pointer.y() - a.y()) * ey) / squared;
            // Feet at or beyond an edge's ends are left to the corner pass.
            if (t <= 0.0 || t >= 1.0)
                continue;
            const QPointF foot(a.x() + t * ex, a.y() + t * ey);
            const double d = std::hypot(foot.x() - pointer.x(), foot.y() - pointer.y());
            if (d <= bestDistance) {
                bestDistance = d;
                best = {Snap::Kind::edge, static_cast<int>(o), static_cast<int>(k), t, foot};
            }
        }
    }
    return best;
}

} // namespace snapping
