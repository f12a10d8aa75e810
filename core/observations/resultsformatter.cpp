// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/observations/resultsformatter.h"

#include "core/files/numbertext.h"
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"

#include <algorithm>

namespace {
void appendNumber(std::string& out, double value) {
    char buffer[numberTextCapacity];
    out.append(buffer, writeNumberText(buffer, value, 12));
}

void appendBytes(std::string& out, const QByteArray& bytes) {
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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

// Exact comparison: the marker is written by the reader and never converted.
void appendValue(std::string& out, FieldKind field, double value, const QByteArray& nodataText) {
    if (value == NODATA_VALUE)
        appendBytes(out, nodataText);
    else
        appendNumber(out, fieldToDisplay(field, value));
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

QString ResultsFormatter::headerText(const QString& header, const QString& delimiter,
                                     const QString& nodataText, FieldKind field) {
    QString text = header + QLatin1Char('\n');
    text += QStringLiteral("Length unit: %1\n").arg(distanceUnitLabel());
    text += unitLine(field);
    text += QStringLiteral("Nodata value: %1\n").arg(nodataText);
    const QString& d = delimiter;
    text += QStringLiteral("x") + d + QStringLiteral("y") + d + QStringLiteral("z") + d +
            QStringLiteral("emp") + d + QStringLiteral("mod\n");
    return text;
}

void ResultsFormatter::appendRows(std::string& out, const QByteArray& delimiter,
                                  const QByteArray& nodataText, const Point3D* points,
                                  const double* empirical, const double* modeled, std::size_t begin,
                                  std::size_t end, FieldKind field) {
    for (std::size_t i = begin; i < end; ++i) {
        const Point3D& p = points[i];
        appendNumber(out, distanceToDisplay(p.x));
        appendBytes(out, delimiter);
        appendNumber(out, distanceToDisplay(p.y));
        appendBytes(out, delimiter);
        appendNumber(out, distanceToDisplay(p.z));
        appendBytes(out, delimiter);
        appendValue(out, field, empirical[i], nodataText);
        appendBytes(out, delimiter);
        appendValue(out, field, modeled[i], nodataText);
        out += '\n';
    }
}

QString ResultsFormatter::format(const QString& header, const QString& delimiter,
                                 const QString& nodataText, const std::vector<Point3D>& points,
                                 const std::vector<double>& empirical,
                                 const std::vector<double>& modeled, FieldKind field) {
    const size_t rows = std::min({points.size(), empirical.size(), modeled.size()});
    std::string body;
    appendRows(body, delimiter.toUtf8(), nodataText.toUtf8(), points.data(), empirical.data(),
               modeled.data(), 0, rows, field);
    return headerText(header, delimiter, nodataText, field) +
           QString::fromUtf8(body.data(), static_cast<int>(body.size()));
}
