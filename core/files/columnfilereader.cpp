// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/columnfilereader.h"

#include "core/observations/offsettype.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {
// Past this many, skipped rows are only counted: a file of junk must not flood the log.
constexpr int reportedRowsLimit = 100;

const QChar byteOrderMark(0xFEFF);

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QChar delimiterChar(ColumnDelimiter delimiter) {
    switch (delimiter) {
    case ColumnDelimiter::tab:
        return QLatin1Char('\t');
    case ColumnDelimiter::comma:
        return QLatin1Char(',');
    case ColumnDelimiter::semicolon:
        return QLatin1Char(';');
    case ColumnDelimiter::space:
        return QLatin1Char(' ');
    }
    return QLatin1Char(',');
}

// Line ends and a byte order mark arrive whenever a file is read without text mode or was
// written on another system; neither belongs to a field.
QString cleanLine(QString line, bool first) {
    if (first && line.startsWith(byteOrderMark))
        line.remove(0, 1);
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    return line;
}

bool isBlankLine(const QString& line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

int numericFieldCount(const QStringList& fields, ColumnDelimiter delimiter) {
    double value = 0.0;
    return static_cast<int>(std::count_if(fields.begin(), fields.end(), [&](const QString& f) {
        return ColumnFileReader::parseNumber(f, delimiter, value);
    }));
}

// A data row has at least two numbers and is at least half numbers: a header row of names
// is not, even where a name such as "2019" happens to be numeric.
bool isDataRow(const QStringList& fields, ColumnDelimiter delimiter) {
    const int numbers = numericFieldCount(fields, delimiter);
    return numbers >= 2 && 2 * numbers >= fields.size();
}

struct DelimiterFit {
    int modalWidth = 0;
    int modalRows = 0;
};

DelimiterFit fitOf(const QStringList& lines, ColumnDelimiter delimiter) {
    DelimiterFit fit;
    std::map<int, int> widths;
    for (const QString& line : lines) {
        if (isBlankLine(line))
            continue;
        const QStringList fields = ColumnFileReader::splitFields(line, delimiter);
        if (!isDataRow(fields, delimiter))
            continue;
        ++widths[fields.size()];
    }
    for (const auto& [width, rows] : widths) {
        if (rows > fit.modalRows) {
            fit.modalWidth = width;
            fit.modalRows = rows;
        }
    }
    return fit;
}

// The leading letters of a column name, lower case: "Elev_m" and "Easting (m)" are known by
// "elev" and "easting".
QString nameStem(const QString& name) {
    QString stem;
    for (QChar c : name.trimmed()) {
        if (!c.isLetter())
            break;
        stem += c.toLower();
    }
    return stem;
}

int findColumn(const QStringList& stems, std::initializer_list<const char*> candidates) {
    for (const char* candidate : candidates) {
        const int index = stems.indexOf(QLatin1String(candidate));
        if (index >= 0)
            return index + 1;
    }
    return 0;
}

void report(const ColumnFileReader::LineSink& sink, const QString& text) {
    if (sink)
        sink(text);
}
} // namespace

QStringList ColumnFileReader::splitFields(const QString& line, ColumnDelimiter delimiter) {
    const bool blanks = delimiter == ColumnDelimiter::space;
    const QChar separator = delimiterChar(delimiter);
    const QChar quote = QLatin1Char('"');
    QStringList fields;
    QString field;
    bool quoted = false;    // inside a quoted stretch
    bool wasQuoted = false; // the field began with a quote: keep its blanks
    bool inField = !blanks; // with blanks, fields only begin at a non-blank
    const int n = line.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != quote) {
                field += c;
            } else if (i + 1 < n && line.at(i + 1) == quote) {
                field += quote;
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        const bool separates = blanks ? isBlank(c) : c == separator;
        if (separates) {
            if (blanks && !inField)
                continue;
            fields << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
            inField = !blanks;
            continue;
        }
        if (c == quote && field.trimmed().isEmpty() && !wasQuoted) {
            field.clear();
            quoted = true;
            wasQuoted = true;
            inField = true;
            continue;
        }
        field += c;
        inField = true;
    }
    if (inField)
        fields << (wasQuoted ? field : field.trimmed());
    return fields;
}

bool ColumnFileReader::parseNumber(const QString& field, ColumnDelimiter delimiter, double& value) {
    bool ok = false;
    if (delimiter == ColumnDelimiter::semicolon && field.contains(QLatin1Char(',')))
        value = QString(field).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    else
        value = field.toDouble(&ok);
    // Infinities and NaN would poison every sum, as in the tab-separated format.
    return ok && std::isfinite(value);
}

ColumnRow ColumnFileReader::parseRow(const QString& line, const ColumnLayout& layout) {
    ColumnRow row;
    if (isBlankLine(line))
        return row;
    const QStringList fields = splitFields(line, layout.delimiter);
    row.fieldCount = fields.size();
    if (layout.widestColumn() > fields.size() ||
        std::min({layout.x, layout.y, layout.z, layout.g}) < 1) {
        row.outcome = RowOutcome::tooFewFields;
        return row;
    }
    const auto field = [&fields](int column) { return fields.at(column - 1); };
    if (!parseNumber(field(layout.x), layout.delimiter, row.point.x)) {
        row.outcome = RowOutcome::badX;
        return row;
    }
    if (!parseNumber(field(layout.y), layout.delimiter, row.point.y)) {
        row.outcome = RowOutcome::badY;
        return row;
    }
    if (!parseNumber(field(layout.z), layout.delimiter, row.point.z)) {
        row.outcome = RowOutcome::badZ;
        return row;
    }
    // A processing program leaves a station it has no reading for empty or marks it with a
    // word; the station still gets a modeled value.
    if (parseNumber(field(layout.g), layout.delimiter, row.gravity)) {
        row.outcome = RowOutcome::station;
    } else {
        row.gravity = NODATA_VALUE;
        row.outcome = RowOutcome::stationNoValue;
    }
    return row;
}

QString ColumnFileReader::rowMessage(const ColumnRow& row, int lineNumber, const QString& line,
                                     const ColumnLayout& layout) {
    const auto fieldAt = [&](int column) {
        const QStringList fields = splitFields(line, layout.delimiter);
        return column >= 1 && column <= fields.size() ? fields.at(column - 1) : QString();
    };
    const auto notNumber = [&](const char* axis, int column) {
        return QStringLiteral("\tRow %1 skipped: %2 \"%3\" is not a number.")
            .arg(lineNumber)
            .arg(QLatin1String(axis), fieldAt(column));
    };
    switch (row.outcome) {
    case RowOutcome::station:
    case RowOutcome::blank:
        return QString();
    case RowOutcome::stationNoValue:
        return QStringLiteral("\tRow %1: gravity \"%2\" is not a number; the station has no "
                              "measured value.")
            .arg(lineNumber)
            .arg(fieldAt(layout.g));
    case RowOutcome::tooFewFields:
        return QStringLiteral("\tRow %1 skipped: %2 fields, column %3 needed.")
            .arg(lineNumber)
            .arg(row.fieldCount)
            .arg(layout.widestColumn());
    case RowOutcome::badX:
        return notNumber("x", layout.x);
    case RowOutcome::badY:
        return notNumber("y", layout.y);
    case RowOutcome::badZ:
        return notNumber("z", layout.z);
    }
    return QString();
}

QStringList ColumnFileReader::headLines(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    QStringList lines;
    QString line;
    while (lines.size() < count && in.readLineInto(&line))
        lines << cleanLine(line, lines.isEmpty());
    return lines;
}

bool ColumnFileReader::looksLikeObservationFile(const QStringList& head) {
    if (head.isEmpty())
        return true;
    int stations = 0;
    int others = 0;
    for (int i = 1; i < head.size(); ++i) {
        if (isBlankLine(head.at(i)))
            continue;
        const QStringList fields = head.at(i).split(QLatin1Char('\t'));
        double value = 0.0;
        const bool station =
            fields.size() == 4 && std::all_of(fields.begin(), fields.end(), [&](const QString& f) {
                return parseNumber(f, ColumnDelimiter::tab, value);
            });
        ++(station ? stations : others);
    }
    if (stations + others > 0)
        return stations > others;
    // A single line is a name unless it is plainly a row of numbers in another layout.
    for (ColumnDelimiter d :
         {ColumnDelimiter::semicolon, ColumnDelimiter::comma, ColumnDelimiter::space})
        if (isDataRow(splitFields(head.first(), d), d))
            return false;
    return true;
}

ColumnLayout ColumnFileReader::guessLayout(const QStringList& head) {
    ColumnLayout layout;
    // Tab first and semicolon before comma: a semicolon file with decimal commas also splits
    // at its commas, but never into numbers.
    const std::array<ColumnDelimiter, 4> order = {ColumnDelimiter::tab, ColumnDelimiter::semicolon,
                                                  ColumnDelimiter::comma, ColumnDelimiter::space};
    // The delimiter that turns the most rows into rows of one width wins; on a tie the
    // earlier one in this order.
    int bestRows = 0;
    layout.delimiter = ColumnDelimiter::space;
    for (ColumnDelimiter d : order) {
        const DelimiterFit fit = fitOf(head, d);
        if (fit.modalWidth >= 2 && fit.modalRows > bestRows) {
            layout.delimiter = d;
            bestRows = fit.modalRows;
        }
    }

    // Everything above the first data row is header, blank lines included.
    layout.headerRows = 0;
    for (int i = 0; i < head.size(); ++i) {
        if (isDataRow(splitFields(head.at(i), layout.delimiter), layout.delimiter)) {
            layout.headerRows = i;
            break;
        }
        layout.headerRows = i + 1;
    }
    if (layout.headerRows == head.size())
        layout.headerRows = 0;

    QStringList stems;
    for (const QString& name : columnNames(head, layout))
        stems << nameStem(name);
    layout.x = findColumn(stems, {"x", "easting", "east", "e", "lon", "long", "longitude", "lng"});
    layout.y = findColumn(stems, {"y", "northing", "north", "n", "lat", "latitude"});
    layout.z = findColumn(
        stems, {"z", "elev", "elevation", "height", "h", "alt", "altitude", "topo", "elv"});
    // An anomaly is what a model explains; observed gravity only when there is none.
    layout.g = findColumn(stems, {"bouguer", "cba", "sba", "ba", "anomaly", "gobs", "gravity",
                                  "grav", "g", "obs", "gz", "faa", "freeair"});
    const bool geographic =
        QStringList{"lon", "long", "longitude", "lng"}.contains(stems.value(layout.x - 1)) &&
        QStringList{"lat", "latitude"}.contains(stems.value(layout.y - 1));
    if (geographic)
        layout.crs = QStringLiteral("EPSG:4326");

    // Roles the names did not settle take the numeric columns of the first data row in order.
    const QStringList firstRow = layout.headerRows < head.size()
                                     ? splitFields(head.at(layout.headerRows), layout.delimiter)
                                     : QStringList();
    int next = 0;
    for (int* role : {&layout.x, &layout.y, &layout.z, &layout.g}) {
        if (*role > 0)
            continue;
        double value = 0.0;
        while (next < firstRow.size()) {
            const int column = ++next;
            const bool taken = column == layout.x || column == layout.y || column == layout.z ||
                               column == layout.g;
            if (!taken && parseNumber(firstRow.at(column - 1), layout.delimiter, value)) {
                *role = column;
                break;
            }
        }
    }
    // Whatever is still open points past the last column, so the user sees the question.
    int fallback = 1;
    for (int* role : {&layout.x, &layout.y, &layout.z, &layout.g})
        if (*role == 0)
            *role = fallback++;
    return layout;
}

QStringList ColumnFileReader::columnNames(const QStringList& head, const ColumnLayout& layout) {
    if (layout.headerRows <= 0 || layout.headerRows > head.size())
        return {};
    return splitFields(head.at(layout.headerRows - 1), layout.delimiter);
}

ColumnFileContent ColumnFileReader::readFile(const QString& path, const ColumnLayout& layout,
                                             const LineSink& sink) {
    if (sink)
        sink(QStringLiteral("Reading Observation Set from file ") + path + QStringLiteral(" ..."),
             ConsoleLine::progress);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report(sink, QStringLiteral("Observation Set file could not be opened: %1").arg(path));
        return {};
    }
    QTextStream in(&file);
    return readStream(in, layout, sink);
}

ColumnFileContent ColumnFileReader::readStream(QTextStream& in, const ColumnLayout& layout,
                                               const LineSink& sink) {
    ColumnFileContent content;
    content.opened = true;
    QString line;
    int lineNumber = 0;
    int reported = 0;
    while (in.readLineInto(&line)) {
        ++lineNumber;
        if (lineNumber <= layout.headerRows)
            continue;
        line = cleanLine(line, lineNumber == 1);
        const ColumnRow row = parseRow(line, layout);
        switch (row.outcome) {
        case RowOutcome::blank:
            continue;
        case RowOutcome::station:
        case RowOutcome::stationNoValue:
            content.points.push_back(row.point);
            content.empiricalData.push_back(row.gravity);
            content.lineNumbers.push_back(lineNumber);
            if (row.outcome == RowOutcome::station)
                continue;
            ++content.stationsWithoutValue;
            break;
        default:
            if (content.skippedRows++ < reportedRowsLimit)
                content.skippedLines.push_back(lineNumber);
            break;
        }
        if (reported++ < reportedRowsLimit)
            report(sink, rowMessage(row, lineNumber, line, layout));
    }
    if (reported > reportedRowsLimit)
        report(sink,
               QStringLiteral("\t%1 more rows not listed.").arg(reported - reportedRowsLimit));
    report(sink, QStringLiteral("\t%1 stations read, %2 rows skipped.")
                     .arg(content.points.size())
                     .arg(content.skippedRows));
    return content;
}
