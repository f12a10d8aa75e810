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

QString strikeLengthText(double metres) {
    if (std::isinf(metres))
        return QStringLiteral("∞");
    const double value = distanceToDisplay(metres);
    const QString number =
        std::fabs(value) >= 100.0 ? QString::number(value, 'f', 0) : QString::number(value, 'g', 3);
    return groupThousands(number) + QLatin1Char(' ') + distanceUnitLabel();
}

QString strikeExtentLabel(const StrikeExtent& extent) {
    if (extent.isInfinite())
        return QString();
    if (extent.ahead == extent.behind)
        return QStringLiteral("2.5-D, ") + strikeLengthText(extent.ahead);
    return QStringLiteral("2.75-D, ") + strikeLengthText(extent.ahead) + QStringLiteral(" / ") +
           strikeLengthText(extent.behind);
}
