// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/pointfilereader.h"

#include "core/files/readprogress.h"
#include "core/model/displayunits.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>

namespace {
// A field is a C-locale decimal number with optional surrounding blanks. NaN and infinity
// are refused: one such point would turn every station's sum into NaN.
bool parseField(const QStringRef& field, double* value) {
    bool ok = false;
    *value = field.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Exactly three fields split at every tab; two tabs in a row or a trailing tab make more.
bool parseLine(const QString& line, Point3D* offset) {
    const int first = line.indexOf(QLatin1Char('\t'));
    const int second = first < 0 ? -1 : line.indexOf(QLatin1Char('\t'), first + 1);
    if (second < 0 || line.indexOf(QLatin1Char('\t'), second + 1) >= 0)
        return false;
    double x = 0.0, y = 0.0, z = 0.0;
    if (!parseField(line.leftRef(first), &x) ||
        !parseField(line.midRef(first + 1, second - first - 1), &y) ||
        !parseField(line.midRef(second + 1), &z))
        return false;
    *offset = Point3D(distanceFromDisplay(x), distanceFromDisplay(y), distanceFromDisplay(z));
    return true;
}
} // namespace

bool PointFileReader::read(const QString& path) {
    wasCancelled = false;
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    std::vector<Point3D> points;
    int failed = 0;
    {
        // distanceFromDisplay converts from the file's unit only while the file is read.
        ScopedDistanceUnit fileUnit(unitCode);
        QTextStream stream(&file);
        QString line;
        ReadProgress progress(QFileInfo(path).fileName(), &file);
        while (stream.readLineInto(&line)) {
            if (!progress.proceed()) {
                wasCancelled = true;
                return false;
            }
            Point3D offset;
            if (parseLine(line, &offset))
                points.push_back(offset);
            else
                ++failed;
        }
    }
    pointsRead = std::move(points);
    failedLines = failed;
    return true;
}
