// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/columnlayout.h"
#include "core/model/point3d.h"
#include "core/support/console.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTextStream;

// What one row of a column file turned out to be.
enum class RowOutcome {
    station,        // a station with a gravity value
    stationNoValue, // a station whose gravity field is empty or not a number
    blank,          // nothing but blanks: ignored, not counted
    tooFewFields,   // skipped: a chosen column is missing on this row
    badX,           // skipped: a coordinate is not a number
    badY,
    badZ,
};

struct ColumnRow {
    RowOutcome outcome = RowOutcome::blank;
    Point3D point;
    double gravity = 0.0; // NODATA_VALUE when the station has no value
    int fieldCount = 0;
};

// The stations of a column file in the file's own units and frame, with the 1-based line
// number each came from so later steps can still name the row.
struct ColumnFileContent {
    std::vector<Point3D> points;
    std::vector<double> empiricalData; // exactly one per point, NODATA_VALUE for none
    std::vector<int> lineNumbers;      // exactly one per point
    int skippedRows = 0;
    std::vector<int> skippedLines; // the first few skipped rows' line numbers
    int stationsWithoutValue = 0;
    bool opened = false;
};

// Reads survey files as processing programs write them: delimited text with header rows and
// many columns, of which four are chosen. Rows that cannot give a station are counted and
// reported, never fatal.
class ColumnFileReader {
public:
    using LineSink = ConsoleSink;

    // Fields of one line; double quotes protect delimiters and "" stands for one quote. With
    // `space`, any run of blanks separates and blanks at either end are ignored.
    static QStringList splitFields(const QString& line, ColumnDelimiter delimiter);
    // A number as the file writes it: semicolon files may use a decimal comma.
    static bool parseNumber(const QString& field, ColumnDelimiter delimiter, double& value);
    static ColumnRow parseRow(const QString& line, const ColumnLayout& layout);
    // The complaint about a skipped row or a station without a value; empty for good rows.
    static QString rowMessage(const ColumnRow& row, int lineNumber, const QString& line,
                              const ColumnLayout& layout);

    // Up to `count` lines from the start of the file, with a byte order mark and line ends
    // removed; empty when the file cannot be read.
    static QStringList headLines(const QString& path, int count);
    // Whether the lines are in the tab-separated format with a name line, which opens as
    // always without asking how to read it.
    static bool looksLikeObservationFile(const QStringList& head);
    // The delimiter, header rows, columns and (from column names) the CRS most likely meant.
    static ColumnLayout guessLayout(const QStringList& head);
    // The names of the columns: the last header row split, or empty without a header.
    static QStringList columnNames(const QStringList& head, const ColumnLayout& layout);

    static ColumnFileContent readFile(const QString& path, const ColumnLayout& layout,
                                      const LineSink& sink);
    static ColumnFileContent readStream(QTextStream& in, const ColumnLayout& layout,
                                        const LineSink& sink);
};
