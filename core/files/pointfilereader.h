// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"

#include <QString>

#include <vector>

// Reads a point-cloud file: one point a line, three tab-separated offsets in the file's
// own distance unit, converted to metres. Widget-free, so tools and tests can use it.
class PointFileReader {
public:
    // unitCode is a distanceUnit code: 0 metres, 1 feet.
    explicit PointFileReader(int unitCode) : unitCode(unitCode) {}

    // False when the file cannot be opened or the user cancelled a long read (its progress is
    // reported through readprogress.h); the previous result is then kept.
    bool read(const QString& path);
    bool cancelled() const { return wasCancelled; }

    const std::vector<Point3D>& points() const { return pointsRead; }
    std::vector<Point3D> takePoints() { return std::move(pointsRead); }
    // Lines that were not exactly three finite numbers (blank lines included).
    int failedLineCount() const { return failedLines; }

private:
    int unitCode;
    std::vector<Point3D> pointsRead;
    int failedLines = 0;
    bool wasCancelled = false;
};
