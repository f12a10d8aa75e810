// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/columnlayout.h"

#include <QRegularExpression>

#include <algorithm>

// The highest 1-based column number the layout reads from: x=1, y=2, z=3, g=7 gives 7.
int ColumnLayout::widestColumn() const {
    return std::max({x, y, z, g});
}

// Every field takes part, crs included, so two layouts that differ only in their CRS are unequal.
bool ColumnLayout::operator==(const ColumnLayout& o) const {
    return delimiter == o.delimiter && headerRows == o.headerRows && x == o.x && y == o.y &&
           z == o.z && g == o.g && crs == o.crs;
}

QString delimiterName(ColumnDelimiter delimiter) {
    switch (delimiter) {
    case ColumnDelimiter::tab:
        return QStringLiteral("tab");
    case ColumnDelimiter::comma:
        return QStringLiteral("comma");
    case ColumnDelimiter::semicolon:
        return QStringLiteral("semicolon");
    case ColumnDelimiter::space:
        return QStringLiteral("space");
    }
    return QString();
}

std::optional<ColumnDelimiter> delimiterFromName(const QString& name) {
    // Tries each delimiter's own name, compared case-sensitively, so "Comma" or an unknown word
    // gives nullopt.
    for (ColumnDelimiter d : {ColumnDelimiter::tab, ColumnDelimiter::comma,
                              ColumnDelimiter::semicolon, ColumnDelimiter::space})
        if (name == delimiterName(d))
            return d;
    return std::nullopt;
}

bool isEpsgCode(const QString& code) {
    // Static, so the pattern is built once. Anchored at both ends with one to nine digits:
    // "EPSG:4326" passes, while "epsg:4326" and "EPSG:" fail.
    static const QRegularExpression pattern(QStringLiteral("^EPSG:[0-9]{1,9}$"));
    return pattern.match(code).hasMatch();
}
