// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/stemimage.h"

#include <QPainter>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <map>

// A clip with no area becomes a null rectangle, so every buffer has zero width and image() returns
// an empty picture.
StemImage::StemImage(QRect clip, QColor stemColor, QColor markColor)
    : area(clip.normalized()), markRgb(markColor.rgb()), shades(blendedColours(stemColor)) {
    if (area.isEmpty())
        area = QRect();
    // There is one more row boundary than there are rows, because a run covering the bottom row
    // ends at bottom + 1.
    edges.assign(static_cast<size_t>(area.width()) * static_cast<size_t>(area.height() + 1), 0);
    if (!area.isEmpty())
        picture = QImage(area.size(), QImage::Format_RGB32);
    upStems.assign(static_cast<size_t>(std::max(area.width(), 0)), 0);
    downStems.assign(upStems.size(), 0);
    covering.assign(upStems.size(), 0);
    // Setting the zero line here gives upEnd and downBegin valid values before any caller sets its
    // own.
    setZero(0.0);
}

void StemImage::setZero(double zero) {
    zeroY = zero;
    // addLine's clamp, so that both ends are those it would take.
    zeroFixed = toFixed(std::clamp(zero, area.top() - 2.0, area.bottom() + 3.0));
    // With zero at 10.5, the fixed value is 672 and its floor is row 10. An upward stem therefore
    // covers through row 10, making upEnd 11, and a downward one starts at row 10, making
    // downBegin 10.
    upEnd = std::min(fixedFloor(zeroFixed) + 1, area.bottom() + 1);
    downBegin = std::max(fixedFloor(zeroFixed), area.top());
}

std::vector<QRgb> StemImage::blendedColours(QColor stemColor) {
    // Cached for each colour, so the painter is asked only the first time a colour is used; the
    // reference into the map lets the vector be filled in place.
    static std::map<QRgb, std::vector<QRgb>> known;
    std::vector<QRgb>& colours = known[stemColor.rgba()];
    if (!colours.empty())
        return colours;
    // Asked of QPainter itself, so that every rounding of its blending is the same here.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    colours.push_back(pixel.pixel(0, 0));
    // Entry n is the colour of white after n stems. Drawing stops when one more stem leaves the
    // pixel unchanged, or at 4096 entries; image() caps its counts at the last entry.
    while (colours.size() < 4096) {
        {
            QPainter painter(&pixel);
            painter.setPen(QPen(stemColor, 1));
            // This line from 0.25 to 0.75 lies entirely within pixel 0, so each draw blends
            // exactly one stem over it.
            painter.drawLine(QPointF(0.5, 0.25), QPointF(0.5, 0.75));
        }
        const QRgb next = pixel.pixel(0, 0);
        if (next == colours.back())
            break;
        colours.push_back(next);
    }
    return colours;
}

int StemImage::columnOf(double x) {
    // Far outside any clip: kept from overflowing the fixed point.
    return fixedFloor(toFixed(std::clamp(x, -1e6, 1e6)));
}

void StemImage::clear() {
    std::fill(edges.begin(), edges.end(), 0);
    std::fill(upStems.begin(), upStems.end(), 0);
    std::fill(downStems.begin(), downStems.end(), 0);
    marks.clear();
}

void StemImage::addShortStem(int column, double x, double y0, double y1) {
    if (!std::isfinite(y0) || !std::isfinite(y1))
        return;
    // The painter takes nearly equal ends (a fuzzy comparison) for a point.
    if (QPointF(x, y0) == QPointF(x, y1)) {
        // The 1e6 bound keeps qRound within int range. A point stem covers a single row, in the
        // column its x rounds to.
        if (std::fabs(y0) < 1e6) {
            const int row = qRound(y0);
            addColumnRun(qRound(x), row, row + 1);
        }
        return;
    }
    addLine(column, y0, y1);
}

const QImage& StemImage::image() {
    if (area.isEmpty())
        return picture;
    const auto w = static_cast<size_t>(area.width());
    const int h = area.height();
    const auto deepest = static_cast<std::int32_t>(shades.size() - 1);
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    // A count is only ever made where its shared end lies within the column.
    const auto placeEnds = [this, w](int row, const std::vector<std::int32_t>& counts, int sign) {
        if (row < area.top() || row > area.bottom() + 1)
            return;
        std::int32_t* edge = edges.data() + static_cast<size_t>(row - area.top()) * w;
        for (size_t c = 0; c < w; ++c)
            edge[c] += sign * counts[c];
    };
    // The shared ends counted by addStemFromZero are placed here: upward stems end at upEnd and
    // downward stems begin at downBegin.
    placeEnds(upEnd, upStems, -1);
    placeEnds(downBegin, downStems, 1);
    std::fill(upStems.begin(), upStems.end(), 0);
    std::fill(downStems.begin(), downStems.end(), 0);
    std::fill(covering.begin(), covering.end(), 0);
    const QRgb* shade = shades.data();
    // Summing the boundaries down each column gives the number of stems covering each pixel. For
    // example, +2 at row 3 and −1 at row 5 give 2 for rows 3 and 4 and 1 from row 5 on. Each
    // boundary is zeroed as it is read, so the next picture starts empty.
    for (int row = 0; row < h; ++row) {
        std::int32_t* __restrict edge = edges.data() + static_cast<size_t>(row) * w;
        std::int32_t* __restrict count = covering.data();
        auto* __restrict line = reinterpret_cast<QRgb*>(bits + row * stride);
        for (size_t c = 0; c < w; ++c) {
            count[c] += edge[c];
            edge[c] = 0;
            line[c] = shade[std::min(count[c], deepest)];
        }
    }
    // The boundary below the bottom row is never read in the loop, so it is cleared separately
    // here.
    std::fill_n(edges.data() + static_cast<size_t>(h) * w, w, 0);
    // Marks are filled after the stems and overwrite them because they are opaque; addMark has
    // already clipped them, so their local rectangles lie inside the picture.
    for (const QRect& mark : marks) {
        const QRect local = mark.translated(-area.topLeft());
        for (int row = local.top(); row <= local.bottom(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(bits + row * stride);
            std::fill(line + local.left(), line + local.right() + 1, markRgb);
        }
    }
    marks.clear();
    return picture;
}
