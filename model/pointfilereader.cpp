#include "model/pointfilereader.h"

#include "model/displayunits.h"

#include <QByteArray>
#include <QFile>

#include <cmath>

namespace {
// A field is a C-locale decimal number with optional surrounding blanks. NaN and infinity
// are refused: one such point would turn every station's sum into NaN.
bool parseField(const QByteArray& field, double* value) {
    bool ok = false;
    *value = field.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Exactly three fields split at every tab; two tabs in a row or a trailing tab make more.
bool parseLine(QByteArray line, Point3D* offset) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.count('\t') != 2)
        return false;
    const int first = line.indexOf('\t');
    const int second = line.indexOf('\t', first + 1);
    double x = 0.0, y = 0.0, z = 0.0;
    if (!parseField(line.left(first), &x) ||
        !parseField(line.mid(first + 1, second - first - 1), &y) ||
        !parseField(line.mid(second + 1), &z))
        return false;
    *offset = Point3D(distanceFromDisplay(x), distanceFromDisplay(y), distanceFromDisplay(z));
    return true;
}
} // namespace

bool PointFileReader::read(const QString& path) {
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
        while (!file.atEnd()) {
            Point3D offset;
            if (parseLine(file.readLine(), &offset))
                points.push_back(offset);
            else
                ++failed;
        }
    }
    pointsRead = std::move(points);
    failedLines = failed;
    return true;
}
