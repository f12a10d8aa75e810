// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/massrowgeometry.h"

namespace {
// Wide enough for any name; the view clips what does not fit.
constexpr int nameWidth = 800;
} // namespace

// The four squares sit side by side, each two pixels after the last, starting two pixels in from
// the row's left and two below its top. For example, a 24-pixel row gives side 20 and squares at
// x1+2, x1+24, x1+46 and x1+68.
MassRowGeometry::MassRowGeometry(const QRect& row) : side(row.height() - 4) {
    const int x1 = row.left();
    const int top = row.top() + 2;
    auto square = [&](int index) { return QRect(x1 + 2 + index * (side + 2), top, side, side); };
    activeMark = square(0);
    visibleMark = square(1);
    colorSquare = square(2);
    kindIcon = square(3);
    // 4 * side + 10 starts the name two pixels past the kind icon's right edge; with side 20 that
    // is x1+90, just after the icon ending at x1+88.
    nameArea = QRect(x1 + 4 * side + 10, top, nameWidth, side);
}

MassRowGeometry::Hit MassRowGeometry::hitTest(const QPoint& point) const {
    if (activeMark.contains(point))
        return Hit::ActiveMark;
    if (visibleMark.contains(point))
        return Hit::VisibleMark;
    if (colorSquare.contains(point))
        return Hit::ColorSquare;
    return Hit::None;
}
