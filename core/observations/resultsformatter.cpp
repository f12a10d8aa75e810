#include "core/observations/resultsformatter.h"

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"

#include <algorithm>

namespace {
QString number(double value) {
    return QString::number(value, 'g', 12);
}
} // namespace

QString ResultsFormatter::format(const QString& header, const QString& delimiter,
                                 const QString& nodataText, const std::vector<Point3D>& points,
                                 const std::vector<double>& empirical,
                                 const std::vector<double>& modeled) {
    return format(header, delimiter, nodataText, points, empirical, modeled, ExtraColumns());
}

QString ResultsFormatter::format(const QString& header, const QString& delimiter,
                                 const QString& nodataText, const std::vector<Point3D>& points,
                                 const std::vector<double>& empirical,
                                 const std::vector<double>& modeled, const ExtraColumns& extra) {
    QString text = header + QLatin1Char('\n');
    text += QStringLiteral("Length unit: %1\n").arg(distanceUnitLabel());
    text += QStringLiteral("Acceleration unit: %1\n").arg(gravityUnitLabel());
    text += QStringLiteral("Nodata value: %1\n").arg(nodataText);
    const QString& d = delimiter;
    const bool distance = !extra.distances.empty();
    text += QStringLiteral("x") + d + QStringLiteral("y") + d + QStringLiteral("z") + d +
            QStringLiteral("emp") + d + QStringLiteral("mod") +
            (distance ? d + QStringLiteral("dist") : QString()) +
            (extra.residual ? d + QStringLiteral("res") : QString()) + QLatin1Char('\n');
    const size_t rows = std::min({points.size(), empirical.size(), modeled.size(),
                                  distance ? extra.distances.size() : points.size()});
    for (size_t i = 0; i < rows; ++i) {
        const Point3D& p = points[i];
        // Exact comparison: the marker is written by the reader and never converted.
        const QString emp =
            empirical[i] == NODATA_VALUE ? nodataText : number(gravityToDisplay(empirical[i]));
        text += number(distanceToDisplay(p.x)) + d + number(distanceToDisplay(p.y)) + d +
                number(distanceToDisplay(p.z)) + d + emp + d + number(gravityToDisplay(modeled[i]));
        if (distance)
            text += d + number(distanceToDisplay(extra.distances[i]));
        if (extra.residual)
            text += d + (empirical[i] == NODATA_VALUE
                             ? nodataText
                             : number(gravityToDisplay(empirical[i] - modeled[i])));
        text += QLatin1Char('\n');
    }
    return text;
}
