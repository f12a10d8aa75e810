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

QString headerLines(const QString& header, const QString& nodataText) {
    QString text = header + QLatin1Char('\n');
    text += QStringLiteral("Length unit: %1\n").arg(distanceUnitLabel());
    text += QStringLiteral("Acceleration unit: %1\n").arg(gravityUnitLabel());
    text += QStringLiteral("Nodata value: %1\n").arg(nodataText);
    return text;
}

QString columnNames(const QString& d, bool distance, bool residual) {
    return QStringLiteral("x") + d + QStringLiteral("y") + d + QStringLiteral("z") + d +
           QStringLiteral("emp") + d + QStringLiteral("mod") +
           (distance ? d + QStringLiteral("dist") : QString()) +
           (residual ? d + QStringLiteral("res") : QString()) + QLatin1Char('\n');
}
} // namespace

QString ResultsFormatter::headerText(const QString& header, const QString& delimiter,
                                     const QString& nodataText) {
    return headerLines(header, nodataText) + columnNames(delimiter, false, false);
}

void ResultsFormatter::appendRows(std::string& out, const QByteArray& delimiter,
                                  const QByteArray& nodataText, const Point3D* points,
                                  const double* empirical, const double* modeled, std::size_t begin,
                                  std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const Point3D& p = points[i];
        appendNumber(out, distanceToDisplay(p.x));
        appendBytes(out, delimiter);
        appendNumber(out, distanceToDisplay(p.y));
        appendBytes(out, delimiter);
        appendNumber(out, distanceToDisplay(p.z));
        appendBytes(out, delimiter);
        // Exact comparison: the marker is written by the reader and never converted.
        if (empirical[i] == NODATA_VALUE)
            appendBytes(out, nodataText);
        else
            appendNumber(out, gravityToDisplay(empirical[i]));
        appendBytes(out, delimiter);
        appendNumber(out, gravityToDisplay(modeled[i]));
        out += '\n';
    }
}

QString ResultsFormatter::format(const QString& header, const QString& delimiter,
                                 const QString& nodataText, const std::vector<Point3D>& points,
                                 const std::vector<double>& empirical,
                                 const std::vector<double>& modeled) {
    const size_t rows = std::min({points.size(), empirical.size(), modeled.size()});
    std::string body;
    appendRows(body, delimiter.toUtf8(), nodataText.toUtf8(), points.data(), empirical.data(),
               modeled.data(), 0, rows);
    return headerText(header, delimiter, nodataText) +
           QString::fromUtf8(body.data(), static_cast<int>(body.size()));
}

QString ResultsFormatter::format(const QString& header, const QString& delimiter,
                                 const QString& nodataText, const std::vector<Point3D>& points,
                                 const std::vector<double>& empirical,
                                 const std::vector<double>& modeled, const ExtraColumns& extra) {
    const bool distance = !extra.distances.empty();
    if (!distance && !extra.residual)
        return format(header, delimiter, nodataText, points, empirical, modeled);
    const size_t rows = std::min({points.size(), empirical.size(), modeled.size(),
                                  distance ? extra.distances.size() : points.size()});
    const QByteArray d = delimiter.toUtf8();
    const QByteArray nodata = nodataText.toUtf8();
    std::string body;
    for (size_t i = 0; i < rows; ++i) {
        // The extra columns follow the row's own text, which ends its line.
        appendRows(body, d, nodata, points.data(), empirical.data(), modeled.data(), i, i + 1);
        body.pop_back();
        if (distance) {
            appendBytes(body, d);
            appendNumber(body, distanceToDisplay(extra.distances[i]));
        }
        if (extra.residual) {
            appendBytes(body, d);
            if (empirical[i] == NODATA_VALUE)
                appendBytes(body, nodata);
            else
                appendNumber(body, gravityToDisplay(empirical[i] - modeled[i]));
        }
        body += '\n';
    }
    return headerLines(header, nodataText) + columnNames(delimiter, distance, extra.residual) +
           QString::fromUtf8(body.data(), static_cast<int>(body.size()));
}
