#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

// The mapping between (distance, gravity) values and the pixels of the profile graph.
// Empty or reversed ranges are shown through the same substitutes as the axes use, so the
// mapping is finite for every stored range.
struct ProfileMapping {
    double xmin = 0.0, xmax = 1.0;
    double ylow = 0.0, yhigh = 100.0;
    int width = 0, height = 0;
    int leftMargin = 100, rightMargin = 20, bottomMargin = 30, topMargin = 25;

    QPointF valueToPixel(double x, double g) const;
    QPointF pixelToValue(double px, double py) const;

    double shownXSpan() const;
    double plotWidth() const;
    double plotHeight() const;
};

// Cuts the segment a-b to `rect`; false when nothing of it lies inside (or it is not finite).
// Keeps far-away or runaway values from ever reaching the painter as huge coordinates.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& rect);

// Thins a dense polyline for drawing: where more than four consecutive points fall into the
// same pixel column, only the first, the lowest, the highest and the last of them are kept
// (in their order). The chain of segments then covers the same pixels of that column and
// joins its neighbours as before. Points that are not finite are dropped.
std::vector<QPointF> thinnedPolyline(const std::vector<QPointF>& points);
