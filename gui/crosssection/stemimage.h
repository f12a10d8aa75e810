// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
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
    // Called for every station at every drag step, hence here.
    //
    // The painter's rules for an aliased 1-pixel line that stands upright: it turns the ends
    // into 26.6 fixed point by truncation; a line shorter than a 64th of a pixel draws nothing,
    // one of length zero draws the pixel its start rounds to, any other covers, in the column
    // of its x, the rows from its top to its bottom, both ends included (square caps reach
    // half a pixel beyond each end).
    void addStem(int column, double x, double y0, double y1) {
        if (column < area.left() - 1 || column > area.right() + 1)
            return;
        if (std::fabs(y0 - y1) >= kShortStem && std::isfinite(y0) && std::isfinite(y1))
            addLine(column, y0, y1);
        else
            addShortStem(column, x, y0, y1);
    }
    // Stems that all start at one zero line, as a strip's do: after setZero(zero),
    // addStemFromZero(column, x, tip) draws what addStem(column, x, zero, tip) draws, paid as one
    // count at the tip; the shared ends are counted per column and placed once. clear() keeps
    // the zero line.
    void setZero(double zero);
    void addStemFromZero(int column, double x, double tip) {
        if (column < area.left() || column > area.right() || !std::isfinite(tip) ||
            !(std::fabs(zeroY - tip) >= kShortStem)) {
            addStem(column, x, zeroY, tip);
            return;
        }
        const int t = toFixed(std::clamp(tip, area.top() - 2.0, area.bottom() + 3.0));
        const auto offset = static_cast<size_t>(column - area.left());
        if (t < zeroFixed) {
            const int begin = std::max(fixedFloor(t), area.top());
            if (begin < upEnd) {
                ++edgeAt(begin, offset);
                ++upStems[offset];
            }
        } else if (t > zeroFixed) {
            const int end = std::min(fixedFloor(t) + 1, area.bottom() + 1);
            if (downBegin < end) {
                --edgeAt(end, offset);
                ++downStems[offset];
            }
        }
    }
    void addMark(const QRect& mark) {
        const int left = std::max(mark.left(), area.left());
        const int right = std::min(mark.right(), area.right());
        const int top = std::max(mark.top(), area.top());
        const int bottom = std::min(mark.bottom(), area.bottom());
        if (left > right || top > bottom)
            return;
        // Dense lines put many stations on the same or the next square one after the other:
        // a mark that overlaps or touches the last one over the same columns joins it, so that
        // the marks are filled once per pixel, not once per station. They are opaque, so only
        // the pixels they cover together count.
        if (!marks.empty()) {
            QRect& last = marks.back();
            if (last.left() == left && last.right() == right && top <= last.bottom() + 1 &&
                bottom >= last.top() - 1) {
                last.setTop(std::min(top, last.top()));
                last.setBottom(std::max(bottom, last.bottom()));
                return;
            }
        }
        marks.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    // The pixel column the painter draws a vertical line at x in.
    static int columnOf(double x);
    // The clip's pixels, to be drawn at clip.topLeft().
    const QImage& image();
    QRect clip() const { return area; }

private:
    // Below this length the painter may take the ends for one point (it compares them fuzzily).
    static constexpr double kShortStem = 1e-6;
    static int toFixed(double v) { return static_cast<int>(v * 64.0); }
    static int fixedFloor(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
    void addLine(int column, double y0, double y1) {
        // Beyond the clip every row is cut off anyway; this keeps the fixed point in range.
        const double top = area.top() - 2.0;
        const double bottom = area.bottom() + 3.0;
        int a = toFixed(std::clamp(y0, top, bottom));
        int b = toFixed(std::clamp(y1, top, bottom));
        if (a == b)
            return;
        if (a > b)
            std::swap(a, b);
        addColumnRun(column, fixedFloor(a), fixedFloor(b) + 1);
    }
    void addShortStem(int column, double x, double y0, double y1);
    void addColumnRun(int column, int rowBegin, int rowEnd) {
        if (column < area.left() || column > area.right())
            return;
        rowBegin = std::max(rowBegin, area.top());
        rowEnd = std::min(rowEnd, area.bottom() + 1);
        if (rowBegin >= rowEnd)
            return;
        const auto offset = static_cast<size_t>(column - area.left());
        ++edgeAt(rowBegin, offset);
        --edgeAt(rowEnd, offset);
    }
    // The boundary above `row` (up to the clip's bottom and one) in the column at `offset`.
    std::int32_t& edgeAt(int row, size_t offset) {
        return edges[static_cast<size_t>(row - area.top()) * static_cast<size_t>(area.width()) +
                     offset];
    }
    // The colour of a white pixel after n stems blended over it, for every n up to the count
    // where one more stem no longer changes it.
    static std::vector<QRgb> blendedColours(QColor stemColor);

    QRect area;
    QRgb markRgb;
    std::vector<QRgb> shades;
    // Per row boundary and column (a boundary's columns side by side, so that the picture is
    // summed a row at a time over all columns at once): stems starting minus stems ending
    // there.
    std::vector<std::int32_t> edges;
    // The stems covering each column of the row being made, while image() runs.
    std::vector<std::int32_t> covering;
    std::vector<QRect> marks;
    // The zero line of addStemFromZero in fixed point, the row after the last one an upward
    // stem covers and the first one a downward stem covers, and per column how many of each
    // end there.
    double zeroY = 0.0;
    int zeroFixed = 0, upEnd = 0, downBegin = 0;
    std::vector<std::int32_t> upStems, downStems;
    QImage picture;
};
