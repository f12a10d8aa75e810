// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/observationfilereader.h"

#include "core/files/readprogress.h"
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringRef>
#include <QTextCodec>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// An infinite or NaN station would poison every sum and the best-fit offset, so such a
// field counts as unreadable even though toDouble accepts "inf" and "nan".
bool parseField(const QStringRef& field, double& value) {
    bool ok = false;
    value = field.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Splits a station line into its four fields; anything but exactly three tabs fails.
// Scanning for the tabs first keeps lines with thousands of fields from allocating.
bool splitStation(const QString& line, QStringRef fields[4]) {
    int start = 0;
    for (int f = 0; f < 3; ++f) {
        const int tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0)
            return false;
        fields[f] = line.midRef(start, tab - start);
        start = tab + 1;
    }
    if (line.indexOf(QLatin1Char('\t'), start) >= 0)
        return false;
    fields[3] = line.midRef(start);
    return true;
}

void report(const ObservationFileReader::LineSink& sink, const QString& text) {
    if (sink)
        sink(text);
}

void readStation(const QString& line, ObservationFileContent& content,
                 const ObservationFileReader::LineSink& sink) {
    QStringRef fields[4];
    if (!splitStation(line, fields)) {
        report(sink,
               QStringLiteral("\tObservationSet read from file: 4 data expected. Line skipped."));
        ++content.skippedLines;
        return;
    }
    Point3D point;
    const bool pointParsed = parseField(fields[0], point.x) && parseField(fields[1], point.y) &&
                             parseField(fields[2], point.z);
    if (!pointParsed)
        report(sink, QStringLiteral("\tObservationSet read from file: \"%1 %2 %3\" Not all point "
                                    "components could be converted to double.")
                         .arg(fields[0].toString(), fields[1].toString(), fields[2].toString()));

    double gravity = 0.0;
    const bool gravityParsed = parseField(fields[3], gravity);
    if (!gravityParsed)
        report(sink, QStringLiteral("\tObservationSet read from file: empirical gravity value "
                                    "\"%1\" could not be converted to double.")
                         .arg(fields[3].toString()));

    // A station keeps its place when only its gravity is unreadable: it still gets a modeled
    // value. A line without a position contributes nothing, so values never drift onto the
    // wrong station.
    if (!pointParsed) {
        ++content.skippedLines;
        return;
    }
    if (!gravityParsed)
        ++content.stationsWithoutValue;
    content.points.push_back(point);
    content.empiricalData.push_back(gravityParsed ? gravity : NODATA_VALUE);
}

// A decimal number as "-12.5", "3", "1.25e-3": the form every writer of station files uses.
// Anything else (a plus sign, blanks, "inf", digits without a point before them) is left to
// the general reader, which accepts or rejects it as it always has.
bool parsePlainNumber(const char* begin, const char* end, double& value) {
    const char* p = begin;
    if (p != end && *p == '-')
        ++p;
    auto digits = [&p, end] {
        const char* start = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        return p - start;
    };
    if (digits() == 0)
        return false;
    if (p != end && *p == '.') {
        ++p;
        if (digits() == 0)
            return false;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        const auto exponentDigits = digits();
        if (exponentDigits == 0 || exponentDigits > 3)
            return false;
    }
    if (p != end || end - begin > 64)
        return false;
    const std::from_chars_result result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// A station line of exactly four plain numbers, taken as it stands; false for anything the
// general reader must look at.
bool readPlainStation(const char* begin, const char* end, ObservationFileContent& content) {
    double values[4];
    const char* field = begin;
    for (int f = 0; f < 4; ++f) {
        const char* stop = f < 3 ? static_cast<const char*>(
                                       std::memchr(field, '\t', static_cast<size_t>(end - field)))
                                 : end;
        if (!stop || !parsePlainNumber(field, stop, values[f]))
            return false;
        field = stop + 1;
    }
    content.points.push_back({values[0], values[1], values[2]});
    content.empiricalData.push_back(values[3]);
    return true;
}

void reserveLike(ObservationFileContent& content, size_t bytesSoFar, size_t totalBytes) {
    if (bytesSoFar == 0 || content.points.empty() || totalBytes <= bytesSoFar)
        return;
    const double perByte = static_cast<double>(content.points.size()) / bytesSoFar;
    const auto expected =
        static_cast<size_t>(perByte * static_cast<double>(totalBytes) * 1.02) + 16;
    content.points.reserve(expected);
    content.empiricalData.reserve(expected);
}

// UTF-16 and UTF-32 files are decoded as a text stream would.
bool isWideUnicode(const QByteArray& start) {
    return start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF") ||
           start.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
}

// A tab counts as a blank here: names with tabs have always been accepted.
bool isText(const QString& name) {
    for (const QChar c : name)
        if ((c.category() == QChar::Other_Control && c != QLatin1Char('\t')) ||
            c == QChar::ReplacementCharacter)
            return false;
    return true;
}

ObservationFileContent readDecoded(QTextStream& in, const ObservationFileReader::LineSink& sink,
                                   const QString& what);
ObservationFileContent readBytes(QIODevice& device, const ObservationFileReader::LineSink& sink,
                                 const QString& what);
} // namespace

ObservationFileContent ObservationFileReader::readFile(const QString& path, const LineSink& sink) {
    if (sink)
        sink(QStringLiteral("Reading Observation Set from file ") + path + QStringLiteral(" ..."),
             ConsoleLine::progress);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report(sink, QStringLiteral("Observation Set file could not be opened: %1").arg(path));
        return {};
    }
    // Whether the name line is UTF-8 is a question about its bytes: once decoded, a stray byte
    // may have become a perfectly printable character.
    const QByteArray nameBytes = file.readLine();
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(nameBytes.constData(), nameBytes.size(), &state);
    file.seek(0);
    ObservationFileContent content;
    if (isWideUnicode(file.peek(4))) {
        QTextStream in(&file);
        content = readDecoded(in, sink, QFileInfo(path).fileName());
    } else {
        content = readBytes(file, sink, QFileInfo(path).fileName());
    }
    content.nameIsText = content.nameIsText && state.invalidChars == 0;
    return content;
}

ObservationFileContent ObservationFileReader::readStream(QTextStream& in, const LineSink& sink,
                                                         const QString& what) {
    QBuffer buffer;
    buffer.setData(in.readAll().toUtf8());
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return readBytes(buffer, sink, what);
}

namespace {
ObservationFileContent readDecoded(QTextStream& in, const ObservationFileReader::LineSink& sink,
                                   const QString& what) {
    ObservationFileContent content;
    content.opened = true;
    QString line;
    bool nameRead = false;
    ReadProgress progress(what, in.device());
    while (in.readLineInto(&line)) {
        if (!progress.proceed()) {
            content.cancelled = true;
            break;
        }
        if (sink)
            sink(line, ConsoleLine::echo);
        if (!nameRead) {
            content.name = line;
            content.nameIsText = isText(line);
            nameRead = true;
            continue;
        }
        readStation(line, content, sink);
    }
    return content;
}

// Reads lines of UTF-8 bytes block by block. A station line of four plain decimal numbers is
// parsed on its bytes; any other line is decoded and goes the general way, with its messages.
// Both give the same bits: the plain form is read correctly rounded by either.
ObservationFileContent readBytes(QIODevice& device, const ObservationFileReader::LineSink& sink,
                                 const QString& what) {
    ObservationFileContent content;
    content.opened = true;
    // Echoes are built only for a console that shows them: a million lines otherwise cost
    // more than their numbers.
    const bool echo = sink && consoleEchoesWanted();
    ReadProgress progress(what, &device);
    bool nameRead = false;
    auto takeLine = [&](const char* begin, const char* end) {
        if (!progress.proceed()) {
            content.cancelled = true;
            return false;
        }
        if (echo)
            sink(QString::fromUtf8(begin, static_cast<int>(end - begin)), ConsoleLine::echo);
        if (!nameRead) {
            // A byte order mark is no part of the name.
            if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
                begin += 3;
            content.name = QString::fromUtf8(begin, static_cast<int>(end - begin));
            content.nameIsText = isText(content.name);
            nameRead = true;
        } else if (!readPlainStation(begin, end, content)) {
            readStation(QString::fromUtf8(begin, static_cast<int>(end - begin)), content, sink);
        }
        return true;
    };
    constexpr size_t blockSize = 1 << 20;
    std::vector<char> buffer(blockSize);
    size_t kept = 0; // the start of a line that goes on in the next block
    bool reserved = false;
    for (;;) {
        buffer.resize(kept + blockSize);
        const qint64 got = device.read(buffer.data() + kept, static_cast<qint64>(blockSize));
        if (got <= 0)
            break;
        const char* begin = buffer.data();
        const char* const end = begin + kept + static_cast<size_t>(got);
        while (const void* newline = std::memchr(begin, '\n', static_cast<size_t>(end - begin))) {
            const char* lineEnd = static_cast<const char*>(newline);
            if (!takeLine(begin, lineEnd))
                return content;
            begin = lineEnd + 1;
        }
        if (!reserved) {
            // Room for as many stations as the first block promises, so a million of them are
            // not copied over and over while the lists grow.
            reserved = true;
            reserveLike(content, static_cast<size_t>(begin - buffer.data()),
                        static_cast<size_t>(device.size()));
        }
        kept = static_cast<size_t>(end - begin);
        std::memmove(buffer.data(), begin, kept);
    }
    if (kept > 0)
        takeLine(buffer.data(), buffer.data() + kept);
    return content;
}
} // namespace

void ObservationFileReader::convertToSI(ObservationFileContent& content, int gravityUnit,
                                        int distanceUnit) {
    const ScopedDistanceUnit distanceGuard(distanceUnit);
    const ScopedGravityUnit gravityGuard(gravityUnit);
    for (Point3D& p : content.points) {
        p.x = distanceFromDisplay(p.x);
        p.y = distanceFromDisplay(p.y);
        p.z = distanceFromDisplay(p.z);
    }
    for (double& g : content.empiricalData)
        if (g != NODATA_VALUE)
            g = gravityFromDisplay(g);
}
