/*
 * Converts along-line distances and heights to scene pixels and back. One scale, drawing width
 * over shown span, serves both axes. Height realzoffset sits on the top margin, and smaller
 * heights lie lower.
 */
#include "crosssection/sectiongeometry.h"

#include <cmath>

double SectionGeometry::alongLineDistance(double x, double y) const {
    const float dx = static_cast<float>(x2 - x1);
    const float dy = static_cast<float>(y2 - y1);
    const float wx = static_cast<float>(x - x1);
    const float wy = static_cast<float>(y - y1);
    const float length = std::sqrt(dx * dx + dy * dy);
    // The negated test also catches a NaN length.
    if (!(length > 0.0f))
        return 0.0;
    const float dot = dx * wx + dy * wy;
    return static_cast<double>(dot / length);
}

double SectionGeometry::drawingWidth() const {
    const int w = sceneWidth - leftMargin - rightMargin;
    return w >= 1 ? static_cast<double>(w) : 1.0;
}

double SectionGeometry::shownSpan() const {
    const double d = xmax - xmin;
    return (std::isfinite(d) && d > 0.0) ? d : 1.0;
}

QPointF SectionGeometry::sectionToPixel(double s, double z) const {
    const double w = drawingWidth();
    const double d = shownSpan();
    // Example: sceneWidth 1000 with margins 100 and 20 gives w = 880; with xmin 0 and xmax 440
    // that is 2 pixels per metre, so s = 100 lands at px 300.
    return QPointF(w * (s - xmin) / d + leftMargin, topMargin - (z - realzoffset) * (w / d));
}

QPointF SectionGeometry::pixelToSection(double px, double py) const {
    const double w = drawingWidth();
    const double d = shownSpan();
    return QPointF(xmin + d * (px - leftMargin) / w, realzoffset - (py - topMargin) * (d / w));
}

double SectionGeometry::lengthToPixels(double metres) const {
    return drawingWidth() * metres / shownSpan();
}

double SectionGeometry::pixelsToLength(double pixels) const {
    return shownSpan() * pixels / drawingWidth();
}
