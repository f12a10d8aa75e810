#include "core/observations/resultsformatter.h"

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"

#include <algorithm>

namespace {
QString number(double value) {
    return QString::number(value, 'g', 12);
}

QString unitLine(FieldKind field) {
    switch (field) {
    case FieldKind::gravity:
        break;
    case FieldKind::gradient:
        return QStringLiteral("Gravity gradient unit: E\n");
    case FieldKind::magnetic:
        return QStringLiteral("Magnetic field unit: nT\n");
    }
    return QStringLiteral("Acceleration unit: %1\n").arg(gravityUnitLabel());
}

QString shown(FieldKind field, double value, const QString& nodataText) {
    return value == NODATA_VALUE ? nodataText : number(fieldToDisplay(field, value));
}
} // namespace

QString ResultsFormatter::defaultHeader(FieldKind field, const QString& setName) {
    // One substitution, so a set name holding "%1" stays as it is.
    switch (field) {
    case FieldKind::gravity:
        break;
    case FieldKind::gradient:
        return QStringLiteral("Gravity gradient results for \"%1\"").arg(setName);
    case FieldKind::magnetic:
        return QStringLiteral("Magnetic results for \"%1\"").arg(setName);
    }
    return QStringLiteral("Gravity results for \"%1\"").arg(setName);
}

QString ResultsFormatter::format(const QString& header, const QString& delimiter,
                                 const QString& nodataText, const std::vector<Point3D>& points,
                                 const std::vector<double>& empirical,
                                 const std::vector<double>& modeled, FieldKind field) {
    QString text = header + QLatin1Char('\n');
    text += QStringLiteral("Length unit: %1\n").arg(distanceUnitLabel());
    text += unitLine(field);
    text += QStringLiteral("Nodata value: %1\n").arg(nodataText);
    const QString& d = delimiter;
    text += QStringLiteral("x") + d + QStringLiteral("y") + d + QStringLiteral("z") + d +
            QStringLiteral("emp") + d + QStringLiteral("mod\n");
    const size_t rows = std::min({points.size(), empirical.size(), modeled.size()});
    for (size_t i = 0; i < rows; ++i) {
        const Point3D& p = points[i];
        // Exact comparison: the marker is written by the reader and never converted.
        text += number(distanceToDisplay(p.x)) + d + number(distanceToDisplay(p.y)) + d +
                number(distanceToDisplay(p.z)) + d + shown(field, empirical[i], nodataText) + d +
                shown(field, modeled[i], nodataText) + QLatin1Char('\n');
    }
    return text;
}
