// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/stemimage.h"

#include <QPainter>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <map>

StemImage::StemImage(QRect clip, QColor stemColor, QColor markColor)
    : area(clip.normalized()), markRgb(markColor.rgb()), shades(blendedColours(stemColor)) {
    if (area.isEmpty())
        area = QRect();
    rows = area.height() + 1;
    edges.assign(static_cast<size_t>(area.width()) * static_cast<size_t>(area.height() + 1), 0);
    if (!area.isEmpty())
        picture = QImage(area.size(), QImage::Format_RGB32);
    upStems.assign(static_cast<size_t>(std::max(area.width(), 0)), 0);
    downStems.assign(upStems.size(), 0);
    setZero(0.0);
}

void StemImage::setZero(double zero) {
    zeroY = zero;
    // addLine's clamp, so that both ends are those it would take.
    zeroFixed = toFixed(std::clamp(zero, area.top() - 2.0, area.bottom() + 3.0));
    upEnd = std::min(fixedFloor(zeroFixed) + 1, area.bottom() + 1);
    downBegin = std::max(fixedFloor(zeroFixed), area.top());
}

std::vector<QRgb> StemImage::blendedColours(QColor stemColor) {
    static std::map<QRgb, std::vector<QRgb>> known;
    std::vector<QRgb>& colours = known[stemColor.rgba()];
    if (!colours.empty())
        return colours;
    // Asked of QPainter itself, so that every rounding of its blending is the same here.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    colours.push_back(pixel.pixel(0, 0));
    while (colours.size() < 4096) {
        {
            QPainter painter(&pixel);
            painter.setPen(QPen(stemColor, 1));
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
    const int w = area.width();
    const int h = area.height();
    const auto deepest = static_cast<std::int32_t>(shades.size() - 1);
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    for (int c = 0; c < w; ++c) {
        std::int32_t* edge = edges.data() + static_cast<size_t>(c) * static_cast<size_t>(rows);
        // A count is only ever made where its shared end lies within the column.
        if (upStems[static_cast<size_t>(c)] != 0)
            edge[upEnd - area.top()] -= upStems[static_cast<size_t>(c)];
        if (downStems[static_cast<size_t>(c)] != 0)
            edge[downBegin - area.top()] += downStems[static_cast<size_t>(c)];
        upStems[static_cast<size_t>(c)] = downStems[static_cast<size_t>(c)] = 0;
        uchar* pixel = bits + c * static_cast<qsizetype>(sizeof(QRgb));
        std::int32_t covering = 0;
        for (int row = 0; row < h; ++row) {
            covering += edge[row];
            edge[row] = 0;
            *reinterpret_cast<QRgb*>(pixel) =
                shades[static_cast<size_t>(std::min(covering, deepest))];
            pixel += stride;
        }
        edge[h] = 0;
    }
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
