// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

// Colours of the profile graph and the residual strip. Dark blue against vermilion stays
// apart for every common kind of colour blindness and, being far apart in lightness, in a
// greyscale print too; the shapes differ as well (marks against a line).
namespace ProfileColors {
inline QColor measured() {
    return QColor(0, 60, 136);
}
inline QColor modeled() {
    return QColor(213, 94, 0);
}
inline QColor ghost() {
    return QColor(170, 170, 170);
}
inline QColor pinned() {
    return QColor(0, 158, 115);
}
inline QColor regional() {
    return QColor(204, 121, 167);
}
inline QColor zeroLine() {
    return QColor(120, 120, 120);
}
inline QColor hint() {
    return QColor(110, 110, 110);
}
} // namespace ProfileColors
