#pragma once

#include <QPointF>

// The mapping between map points, along-line distances and scene pixels of one cross section.
// Horizontal and vertical scales are equal so that bodies keep their true shape.
struct SectionGeometry {
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 0.0;
    double xmin = 0.0, xmax = 1.0;
    double realzoffset = 8.0;
    int leftMargin = 100, rightMargin = 20, topMargin = 25;
    int sceneWidth = 0;

    // Signed distance of the perpendicular projection of (x, y) from the start point,
    // computed in single precision (stored projects were made with these numbers).
    // Coincident end points have no direction: every point then projects onto the start (0).
    double alongLineDistance(double x, double y) const;
    double sectionLength() const { return alongLineDistance(x2, y2); }

    QPointF sectionToPixel(double s, double z) const;
    QPointF pixelToSection(double px, double py) const;
    double lengthToPixels(double metres) const;
    double pixelsToLength(double pixels) const;

    // Drawing width between the margins; at least one pixel so that a window narrower than
    // its margins still maps (and unmaps) finitely.
    double drawingWidth() const;
    // The shown x range; an empty, reversed or undefined range is shown as one metre.
    double shownSpan() const;
};
