// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/pointfilereader.h"

#include "core/files/bytelines.h"
#include "core/files/readprogress.h"
#include "core/model/displayunits.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>

#include <cmath>
#include <cstring>
#include <functional>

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
// Every line through a text stream, as wide-Unicode files need.
bool readDecoded(QFile& file, const std::function<bool(const QString&)>& takeLine) {
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line))
        if (!takeLine(line))
            return false;
    return true;
}

bool readPlainLine(const char* begin, const char* end, Point3D* offset) {
    const char* first = static_cast<const char*>(std::memchr(begin, '\t', end - begin));
    if (!first)
        return false;
    const char* second = static_cast<const char*>(std::memchr(first + 1, '\t', end - first - 1));
    double x = 0.0, y = 0.0, z = 0.0;
    if (!second || !parsePlainNumber(begin, first, x) || !parsePlainNumber(first + 1, second, y) ||
        !parsePlainNumber(second + 1, end, z))
        return false;
    *offset = Point3D(distanceFromDisplay(x), distanceFromDisplay(y), distanceFromDisplay(z));
    return true;
}

// Lines decoded as a text stream with the locale's codec decodes them (line by line, which
// splits no character of it: every line ends at a newline byte).
bool readBytes(QFile& file, ReadProgress& progress, std::vector<Point3D>& points, int& failed) {
    QTextCodec* codec = QTextCodec::codecForLocale();
    bool firstLine = true;
    auto takeLine = [&](const char* begin, const char* end) {
        if (!progress.proceed())
            return false;
        if (firstLine) {
            // A text stream takes a byte order mark away and reads the rest as UTF-8.
            const char* text = afterByteOrderMark(begin, end);
            if (text != begin)
                codec = QTextCodec::codecForName("UTF-8");
            begin = text;
            firstLine = false;
        }
        Point3D offset;
        if (readPlainLine(begin, end, &offset) ||
            parseLine(codec->toUnicode(begin, static_cast<int>(end - begin)), &offset))
            points.push_back(offset);
        else
            ++failed;
        return true;
    };
    return forEachByteLine(file, takeLine, [&points](std::size_t lines) { points.reserve(lines); });
}
} // namespace

// A line of three plain numbers is read on its bytes; any other line is decoded and goes the
// general way. Both give the same bits: the plain form is read correctly rounded by either.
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
        ReadProgress progress(QFileInfo(path).fileName(), &file);
        auto takeLine = [&](const QString& line) {
            if (!progress.proceed())
                return false;
            Point3D offset;
            if (parseLine(line, &offset))
                points.push_back(offset);
            else
                ++failed;
            return true;
        };
        const bool complete = isWideUnicode(file.peek(4))
                                  ? readDecoded(file, takeLine)
                                  : readBytes(file, progress, points, failed);
        if (!complete) {
            wasCancelled = true;
            return false;
        }
    }
    pointsRead = std::move(points);
    failedLines = failed;
    return true;
}
