#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <vector>

// The residual strip's stems and marks, rasterised here instead of by QPainter: thousands of
// translucent stems blended one by one cost a drag step more than a millisecond, while counting
// the stems that cover each pixel and looking the colour up costs one pass over the stations
// and one over the pixels.
//
// The picture is the one QPainter paints on white within `clip` when it draws every stem as a
// line with a 1-pixel square-capped pen of `stemColor` (translucent) and then fills every mark
// with `markColor` (opaque), pixel for pixel, for a painter without scaling.
class StemImage {
public:
    StemImage(QRect clip, QColor stemColor, QColor markColor);

    // Starts a new picture of the same clip and colours.
    void clear();
    // A vertical stem from (x, y0) to (x, y1), in the painter's coordinates.
    void addStem(double x, double y0, double y1) { addStem(columnOf(x), x, y0, y1); }
    // The same with the column of x known (columnOf(x)): a strip keeps its stations' columns.
    void addStem(int column, double x, double y0, double y1);
    void addMark(const QRect& mark);
    // The pixel column the painter draws a vertical line at x in.
    static int columnOf(double x);
    // The clip's pixels, to be drawn at clip.topLeft().
    const QImage& image();
    QRect clip() const { return area; }

private:
    void addColumnRun(int column, int rowBegin, int rowEnd) {
        if (column < area.left() || column > area.right())
            return;
        rowBegin = std::max(rowBegin, area.top());
        rowEnd = std::min(rowEnd, area.bottom() + 1);
        if (rowBegin >= rowEnd)
            return;
        std::int32_t* edge = edges.data() + static_cast<size_t>(column - area.left()) * rows;
        ++edge[rowBegin - area.top()];
        --edge[rowEnd - area.top()];
    }
    // The colour of a white pixel after n stems blended over it, for every n up to the count
    // where one more stem no longer changes it.
    static std::vector<QRgb> blendedColours(QColor stemColor);

    QRect area;
    QRgb markRgb;
    std::vector<QRgb> shades;
    // Per column and row boundary (a column's boundaries side by side, as the stations of a
    // line come column after column): stems starting minus stems ending there.
    std::vector<std::int32_t> edges;
    int rows = 0; // boundaries per column: the clip's height and one
    std::vector<QRect> marks;
    QImage picture;
};
