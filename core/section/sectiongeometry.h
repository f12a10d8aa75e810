// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>

// The mapping between map points, along-line distances and scene pixels of one cross section.
// The vertical scale is the horizontal one times the exaggeration; at 1 bodies keep their true
// shape.
struct SectionGeometry {
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 0.0;
    double xmin = 0.0, xmax = 1.0;
    double realzoffset = 8.0;
    double exaggeration = 1.0;
    int leftMargin = 100, rightMargin = 20, topMargin = 25;
    int sceneWidth = 0;

    // Signed distance of the perpendicular projection of (x, y) from the start point,
    // computed in single precision (stored projects were made with these numbers).
    // Coincident end points have no direction: every point then projects onto the start (0).
    double alongLineDistance(double x, double y) const;
    double sectionLength() const { return alongLineDistance(x2, y2); }

    QPointF sectionToPixel(double s, double z) const;
    QPointF pixelToSection(double px, double py) const;
    // Horizontal lengths.
    double lengthToPixels(double metres) const;
    double pixelsToLength(double pixels) const;
    // Vertical lengths, stretched by the exaggeration.
    double depthToPixels(double metres) const;
    double pixelsToDepth(double pixels) const;

    // Drawing width between the margins; at least one pixel so that a window narrower than
    // its margins still maps (and unmaps) finitely.
    double drawingWidth() const;
    // The shown x range; an empty, reversed or undefined range is shown as one metre.
    double shownSpan() const;

    // The same section seen closer (factor > 1) or farther, with the section point under
    // `pixel` staying under it. The shown span is kept between kMinSpan and kMaxSpan.
    SectionGeometry zoomedAbout(QPointF pixel, double factor) const;
    // The drawing dragged by `pixels`: what lay under the pointer stays under it.
    SectionGeometry pannedBy(QPointF pixels) const;
    // A view whose drawing (sceneHeight pixels tall, `bottomRoom` of them kept free below)
    // shows the along-line range [sLow, sHigh] and the elevations [zLow, zHigh]. Whole and
    // centred, with a little room around, unless `widthFirst`: then exactly [sLow, sHigh]
    // across, and the elevations centred when they fit, else from the top down.
    SectionGeometry fitted(double sLow, double sHigh, double zLow, double zHigh, int sceneHeight,
                           int bottomRoom, bool widthFirst = false) const;

    static constexpr double kMinSpan = 1e-2;
    static constexpr double kMaxSpan = 1e8;
};
