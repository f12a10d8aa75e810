// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/observations/resultsformatter.h"

#include "core/files/numbertext.h"
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"

#include <algorithm>

namespace {
// Appends only the characters writeNumberText reports writing into the stack buffer, so no
// terminator is needed.
void appendNumber(std::string& out, double value) {
    char buffer[numberTextCapacity];
    out.append(buffer, writeNumberText(buffer, value, 12));
}

void appendBytes(std::string& out, const QByteArray& bytes) {
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Gravity breaks out to the final return, so its line names whatever gravity display unit is
// current, while gradient and magnetic always name E and nT.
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
    // The nodata marker is written as the caller's text and is never passed through the unit
    // conversion.
    if (value == NODATA_VALUE)
        appendBytes(out, nodataText);
    else
        appendNumber(out, fieldToDisplay(field, value));
}

// The lines come in a fixed order: the user's header, the length unit, the field's value unit,
// then the nodata text. The caller appends the column names.
QString headerLines(const QString& header, const QString& nodataText, FieldKind field) {
    QString text = header + QLatin1Char('\n');
    text += QStringLiteral("Length unit: %1\n").arg(distanceUnitLabel());
    text += unitLine(field);
    text += QStringLiteral("Nodata value: %1\n").arg(nodataText);
    return text;
}

// Puts the delimiter between names and adds "dist" and "res" only on request, in the order the
// extended rows write them. For example, with d "," and only distance set, the result is
// "x,y,z,emp,mod,dist\n".
QString columnNames(const QString& d, bool distance, bool residual) {
    return QStringLiteral("x") + d + QStringLiteral("y") + d + QStringLiteral("z") + d +
           QStringLiteral("emp") + d + QStringLiteral("mod") +
           (distance ? d + QStringLiteral("dist") : QString()) +
           (residual ? d + QStringLiteral("res") : QString()) + QLatin1Char('\n');
}
} // namespace

QString ResultsFormatter::defaultHeader(FieldKind field, const QString& setName) {
    // One substitution, so a set name holding "%1" stays as it is.
    switch (field) {
    // Gravity shares the final return with any value the switch does not match.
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
    // Takes no extra columns, so the names match the five fields that appendRows writes per row.
    return headerLines(header, nodataText, field) + columnNames(delimiter, false, false);
}

void ResultsFormatter::appendRows(std::string& out, const QByteArray& delimiter,
                                  const QByteArray& nodataText, const Point3D* points,
                                  const double* empirical, const double* modeled, std::size_t begin,
                                  std::size_t end, FieldKind field) {
    // Every row ends with '\n', even the last one; the extended format depends on this to strip
    // and re-end each line.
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
    // The shortest vector sets the row count. For example, 10 points, 8 empirical and 10 modeled
    // values give 8 rows.
    const size_t rows = std::min({points.size(), empirical.size(), modeled.size()});
    std::string body;
    // The delimiter and nodata text are converted to UTF-8 once for the whole table, not once per
    // row.
    appendRows(body, delimiter.toUtf8(), nodataText.toUtf8(), points.data(), empirical.data(),
               modeled.data(), 0, rows, field);
    return headerText(header, delimiter, nodataText, field) +
           QString::fromUtf8(body.data(), static_cast<int>(body.size()));
}

QString ResultsFormatter::format(const QString& header, const QString& delimiter,
                                 const QString& nodataText, const std::vector<Point3D>& points,
                                 const std::vector<double>& empirical,
                                 const std::vector<double>& modeled, const ExtraColumns& extra,
                                 FieldKind field) {
    // The distance column appears only when distances were given. With neither extra, the plain
    // format is used unchanged.
    const bool distance = !extra.distances.empty();
    if (!distance && !extra.residual)
        return format(header, delimiter, nodataText, points, empirical, modeled, field);
    // Without distances, points.size() stands in, so the distance count does not limit the rows.
    const size_t rows = std::min({points.size(), empirical.size(), modeled.size(),
                                  distance ? extra.distances.size() : points.size()});
    const QByteArray d = delimiter.toUtf8();
    const QByteArray nodata = nodataText.toUtf8();
    std::string body;
    for (size_t i = 0; i < rows; ++i) {
        // The extra columns follow the row's own text, which ends its line.
        appendRows(body, d, nodata, points.data(), empirical.data(), modeled.data(), i, i + 1,
                   field);
        // Removes the '\n' that appendRows just wrote, so the extra fields continue the same line.
        body.pop_back();
        if (distance) {
            appendBytes(body, d);
            appendNumber(body, distanceToDisplay(extra.distances[i]));
        }
        if (extra.residual) {
            appendBytes(body, d);
            // A residual is nodata if either value is nodata. Otherwise the difference is taken in
            // SI and then converted. For example, emp 1e-5 and mod 4e-6 give 6e-6 before display
            // scaling.
            if (empirical[i] == NODATA_VALUE || modeled[i] == NODATA_VALUE)
                appendBytes(body, nodata);
            else
                appendNumber(body, fieldToDisplay(field, empirical[i] - modeled[i]));
        }
        body += '\n';
    }
    // Uses headerLines with columnNames, not headerText, so the column line lists dist and res
    // where they are written.
    return headerLines(header, nodataText, field) +
           columnNames(delimiter, distance, extra.residual) +
           QString::fromUtf8(body.data(), static_cast<int>(body.size()));
}
