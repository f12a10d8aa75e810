// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/stationmark.h"

#include <QPainter>
#include <QPolygonF>

StationMark firstSetStationMark() {
    return {Qt::black, false};
}

StationMark secondSetStationMark() {
    return {QColor(170, 51, 119), true};
}

// The triangle's tip sits on `at`, with a base 2a above it and 2a wide: at scale 1, a = 3.5,
// giving 7 px both ways. The square is 3·scale wide and centred on `at`. Antialiasing is enabled
// only for the triangle.
void drawStationMark(QPainter& painter, QPointF at, const StationMark& mark, double scale) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark.color);
    if (mark.triangle) {
        const double a = kStationTriangleHalf * scale;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawPolygon(QPolygonF(
            {QPointF(at.x() - a, at.y() - 2 * a), QPointF(at.x() + a, at.y() - 2 * a), at}));
    } else {
        const double half = 1.5 * scale;
        painter.drawRect(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half));
    }
    painter.restore();
}
