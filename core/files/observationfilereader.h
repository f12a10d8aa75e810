// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"
#include "core/support/console.h"

#include <QString>

#include <functional>
#include <vector>

class QTextStream;

// What one observation set file holds. Values stay in the file's own units until
// convertToSI; a station without a measured value carries NODATA_VALUE.
struct ObservationFileContent {
    QString name;
    std::vector<Point3D> points;
    std::vector<double> empiricalData; // exactly one per point
    bool opened = false;
    // The name line is text: no control characters other than tabs, no bytes that are not
    // UTF-8.
    bool nameIsText = true;
    // Station lines that gave no station, and stations kept without their gravity value.
    int skippedLines = 0;
    int stationsWithoutValue = 0;
    bool cancelled = false; // the user stopped the read; the rest is incomplete
};

// Parses the observation set text format: a name line, then one station per line as
// x<TAB>y<TAB>z<TAB>g. Every line read and every complaint about it goes to the line sink
// in reading order, so a caller can echo the file into its log.
class ObservationFileReader {
public:
    // Lines of the file arrive as echoes, complaints as messages.
    using LineSink = ConsoleSink;

    static ObservationFileContent readFile(const QString& path, const LineSink& sink);
    // A long read reports its progress (readprogress.h) under the name `what` and stops when
    // the user cancels.
    static ObservationFileContent readStream(QTextStream& in, const LineSink& sink,
                                             const QString& what = QString());

    // Applies the display-unit conversions of the file's units; NODATA_VALUE is left alone.
    static void convertToSI(ObservationFileContent& content, int gravityUnit, int distanceUnit);
};
