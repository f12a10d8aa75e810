// SPDX-License-Identifier: GPL-3.0-or-later

// oneTBB before Qt: Qt's emit keyword would break oneTBB's headers.
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "core/files/observationfilereader.h"

#include "core/files/bytelines.h"
#include "core/files/readprogress.h"
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringRef>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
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

// A station line of exactly four plain numbers, taken as it stands; false for anything the
// general reader must look at. `Lists` has the points and empiricalData of a file's content.
template <class Lists> bool readPlainStation(const char* begin, const char* end, Lists& content) {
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

// The stations of one piece of a block, read in parallel with the other pieces up to the first
// line that is no plain station; from there the piece goes the general way, in file order.
struct PlainPiece {
    const char* begin = nullptr;
    const char* end = nullptr;
    const char* stop = nullptr; // the first line not read here
    std::vector<Point3D> points;
    std::vector<double> empiricalData;
};

void readPlainPiece(PlainPiece& piece) {
    piece.points.clear();
    piece.empiricalData.clear();
    const char* line = piece.begin;
    while (line != piece.end) {
        const auto* newline = static_cast<const char*>(
            std::memchr(line, '\n', static_cast<size_t>(piece.end - line)));
        const char* lineEnd = newline ? newline : piece.end;
        if (!readPlainStation(line, lineEnd, piece))
            break;
        line = newline ? newline + 1 : piece.end;
    }
    piece.stop = line;
}

// Cuts a block of whole lines into up to `count` pieces of whole lines.
void cutIntoPieces(const char* begin, const char* end, std::vector<PlainPiece>& pieces,
                   size_t count) {
    pieces.resize(count);
    const char* from = begin;
    for (size_t k = 0; k < count; ++k) {
        const char* to = k + 1 == count ? end : begin + (end - begin) * (k + 1) / count;
        if (to < from)
            to = from;
        while (to != end && to != begin && to[-1] != '\n')
            ++to;
        pieces[k].begin = from;
        pieces[k].end = to;
        from = to;
    }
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
            begin = afterByteOrderMark(begin, end);
            content.name = QString::fromUtf8(begin, static_cast<int>(end - begin));
            content.nameIsText = isText(content.name);
            nameRead = true;
        } else if (!readPlainStation(begin, end, content)) {
            readStation(QString::fromUtf8(begin, static_cast<int>(end - begin)), content, sink);
        }
        return true;
    };
    // Without echoes the plain lines of a block are read on all cores, piece by piece; the
    // stations, the messages of the other lines and the progress come in file order all the
    // same.
    const size_t threads =
        std::min(static_cast<size_t>(tbb::this_task_arena::max_concurrency()),
                 tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
    std::vector<PlainPiece> pieces;
    auto takeBlock = [&](const char* begin, const char* end) {
        if (!nameRead) {
            const auto* newline = static_cast<const char*>(
                std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
            const char* nameEnd = newline ? newline + 1 : end;
            if (!forEachLineOf(begin, nameEnd, takeLine))
                return false;
            begin = nameEnd;
        }
        if (echo || threads < 2)
            return forEachLineOf(begin, end, takeLine);
        cutIntoPieces(begin, end, pieces, threads * 4);
        tbb::parallel_for(size_t(0), pieces.size(),
                          [&pieces](size_t k) { readPlainPiece(pieces[k]); });
        for (const PlainPiece& piece : pieces) {
            for (size_t i = 0; i < piece.points.size(); ++i)
                if (!progress.proceed()) {
                    content.cancelled = true;
                    return false;
                }
            content.points.insert(content.points.end(), piece.points.begin(), piece.points.end());
            content.empiricalData.insert(content.empiricalData.end(), piece.empiricalData.begin(),
                                         piece.empiricalData.end());
            if (!forEachLineOf(piece.stop, piece.end, takeLine))
                return false;
        }
        return true;
    };
    // Room for as many stations as the first block promises, so a million of them are not
    // copied over and over while the lists grow.
    forEachByteBlock(device, takeBlock, [&content](size_t lines) {
        content.points.reserve(lines);
        content.empiricalData.reserve(lines);
    });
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
