// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/section/sectiongeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Zero, negative, infinite or NaN exaggerations fail this test, and every caller then uses 1.
bool usableExaggeration(double e) {
    return std::isfinite(e) && e > 0.0;
}

} // namespace

// The result is negative for points behind the start point, and it can exceed sectionLength for
// points beyond the end.
double SectionGeometry::alongLineDistance(double x, double y) const {
    const float dx = static_cast<float>(x2 - x1);
    const float dy = static_cast<float>(y2 - y1);
    const float wx = static_cast<float>(x - x1);
    const float wy = static_cast<float>(y - y1);
    const float length = std::sqrt(dx * dx + dy * dy);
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

// realzoffset is the elevation drawn at topMargin, and higher z moves up the screen. With w = 400
// and d = 100 (4 px/m) at e = 2, z one metre below realzoffset lands at topMargin + 8.
QPointF SectionGeometry::sectionToPixel(double s, double z) const {
    const double w = drawingWidth();
    const double d = shownSpan();
    const double e = usableExaggeration(exaggeration) ? exaggeration : 1.0;
    return QPointF(w * (s - xmin) / d + leftMargin, topMargin - (z - realzoffset) * (w / d) * e);
}

QPointF SectionGeometry::pixelToSection(double px, double py) const {
    const double w = drawingWidth();
    const double d = shownSpan();
    const double e = usableExaggeration(exaggeration) ? exaggeration : 1.0;
    // Exact algebraic inverse of sectionToPixel, using the same substituted span, width and
    // exaggeration.
    return QPointF(xmin + d * (px - leftMargin) / w, realzoffset - (py - topMargin) * (d / w) / e);
}

double SectionGeometry::lengthToPixels(double metres) const {
    return drawingWidth() * metres / shownSpan();
}

double SectionGeometry::pixelsToLength(double pixels) const {
    return shownSpan() * pixels / drawingWidth();
}

double SectionGeometry::depthToPixels(double metres) const {
    const double e = usableExaggeration(exaggeration) ? exaggeration : 1.0;
    return lengthToPixels(metres) * e;
}

double SectionGeometry::pixelsToDepth(double pixels) const {
    const double e = usableExaggeration(exaggeration) ? exaggeration : 1.0;
    return pixelsToLength(pixels) / e;
}

// The anchor is taken from the old view. Elevation from pixelToSection is realzoffset minus a term
// that does not depend on it, so evaluating with offset 0 gives that term negated, and subtracting
// it from the anchor yields the offset that keeps the anchor under the pixel.
SectionGeometry SectionGeometry::zoomedAbout(QPointF pixel, double factor) const {
    SectionGeometry g = *this;
    if (!std::isfinite(factor) || !(factor > 0.0) || !std::isfinite(pixel.x()) ||
        !std::isfinite(pixel.y()))
        return g;
    const QPointF anchor = pixelToSection(pixel.x(), pixel.y());
    const double span = std::clamp(shownSpan() / factor, kMinSpan, kMaxSpan);
    // xmin is placed so that the anchor's distance keeps the same pixel column; factor 2 on a span
    // of 100 leaves 50.
    g.xmin = anchor.x() - span * (pixel.x() - leftMargin) / drawingWidth();
    g.xmax = g.xmin + span;
    g.realzoffset = 0.0;
    g.realzoffset = anchor.y() - g.pixelToSection(pixel.x(), pixel.y()).y();
    return g;
}

// Dragging right by 10 pixels moves xmin left by 10 pixels' worth of distance. Dragging down
// raises realzoffset by the matching depth.
SectionGeometry SectionGeometry::pannedBy(QPointF pixels) const {
    SectionGeometry g = *this;
    const double ds = pixelsToLength(pixels.x());
    const double dz = pixelsToDepth(pixels.y());
    if (!std::isfinite(ds) || !std::isfinite(dz))
        return g;
    const double span = shownSpan();
    g.xmin = xmin - ds;
    g.xmax = g.xmin + span;
    g.realzoffset = realzoffset + dz;
    return g;
}

// Example: w = 400, h = 200, e = 1, s in [0, 100] and z in [0, 100] give byDepth 200 and span 220.
// That puts xmin at -60, shownDepth at 110 and realzoffset at 105.
SectionGeometry SectionGeometry::fitted(double sLow, double sHigh, double zLow, double zHigh,
                                        int sceneHeight, int bottomRoom, bool widthFirst) const {
    SectionGeometry g = *this;
    if (!std::isfinite(sLow) || !std::isfinite(sHigh) || !std::isfinite(zLow) ||
        !std::isfinite(zHigh) || sHigh < sLow || zHigh < zLow)
        return g;
    const double e = usableExaggeration(exaggeration) ? exaggeration : 1.0;
    const double w = drawingWidth();
    const double h = std::max(1, sceneHeight - topMargin - bottomRoom);
    // The span that shows the whole width, and the one that shows the whole depth at this
    // exaggeration; the larger one shows both. A tenth more leaves room around the content.
    const double byDepth = (zHigh - zLow) * e * w / h;
    // An empty s range cannot set a width, so it falls back to the whole-and-centred fit.
    const bool keepWidth = widthFirst && sHigh > sLow;
    const double wanted = keepWidth ? sHigh - sLow : 1.1 * std::max(sHigh - sLow, byDepth);
    const double span = std::clamp(wanted, kMinSpan, kMaxSpan);
    g.xmin = (sLow + sHigh) / 2 - span / 2;
    g.xmax = g.xmin + span;
    const double shownDepth = h * span / w / e;
    // When the elevations do not fit, their top is placed 5% of the shown depth below the top
    // edge.
    if (keepWidth && shownDepth < 1.1 * (zHigh - zLow))
        g.realzoffset = zHigh + 0.05 * shownDepth;
    else
        g.realzoffset = (zLow + zHigh) / 2 + shownDepth / 2;
    return g;
}
