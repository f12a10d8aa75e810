// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>

// Where the marks, the colour square, the kind icon and the name sit inside one mass-list row.
struct MassRowGeometry {
    enum class Hit { None, ActiveMark, VisibleMark, ColorSquare };

    explicit MassRowGeometry(const QRect& row);

    // Which clickable square holds the point; the kind icon and the name are not clickable.
    Hit hitTest(const QPoint& point) const;

    int side = 0; // every square is side x side pixels: the row height less 4
    QRect activeMark;
    QRect visibleMark;
    QRect colorSquare;
    QRect kindIcon;
    QRect nameArea;
};
