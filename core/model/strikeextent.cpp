// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/strikeextent.h"

#include "core/model/displayunits.h"

namespace {
// Groups the integer digits of a plain decimal number by three, as a surveyor writes them.
QString groupThousands(const QString& number) {
    const int point = number.indexOf(QLatin1Char('.'));
    const int end = point < 0 ? number.size() : point;
    const int start = number.startsWith(QLatin1Char('-')) ? 1 : 0;
    QString grouped = number;
    for (int i = end - 3; i > start; i -= 3)
        grouped.insert(i, QLatin1Char(' '));
    return grouped;
}
} // namespace

namespace {
QString strikeNumber(double metres) {
    if (std::isinf(metres))
        return QStringLiteral("\u221e");
    const double value = distanceToDisplay(metres);
    return groupThousands(std::fabs(value) >= 100.0 ? QString::number(value, 'f', 0)
                                                    : QString::number(value, 'g', 3));
}
} // namespace

QString strikeLengthText(double metres) {
    return strikeNumber(metres) + QLatin1Char(' ') + distanceUnitLabel();
}

// The lengths run from the section each way, so the signs say so: a plain "2 000 m" reads as
// the whole length of the body.
QString strikeExtentLabel(const StrikeExtent& extent) {
    if (extent.isInfinite())
        return QString();
    const QString unit = QLatin1Char(' ') + distanceUnitLabel();
    if (extent.ahead == extent.behind)
        return QStringLiteral("2.5-D, \u00b1") + strikeNumber(extent.ahead) + unit;
    return QStringLiteral("2.75-D, +") + strikeNumber(extent.ahead) + QStringLiteral(" / \u2212") +
           strikeNumber(extent.behind) + unit;
}
