// SPDX-License-Identifier: GPL-3.0-or-later

#include "python/pythonproject.h"

#include "core/files/projectfilereader.h"
#include "core/model/displayunits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
// Makes `folder` the current directory while it lives (relative sources are read and written
// against the project's folder), then puts the caller's back.
class ScopedCurrentDirectory {
public:
    // The current path is saved before switching, so the destructor can restore it even when
    // reading or writing throws.
    explicit ScopedCurrentDirectory(const QString& folder) : saved(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~ScopedCurrentDirectory() { QDir::setCurrent(saved); }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    QString saved;
};

// Gives the program-wide display units the codes while it lives.
class ScopedDisplayUnits {
public:
    // The program-wide units are saved first and put back by the destructor, so reading or writing
    // a project leaves the caller's units as they were.
    explicit ScopedDisplayUnits(const DisplayUnitCodes& codes)
        : saved{gravityUnit, distanceUnit, densityUnit, massUnit} {
        apply(codes);
    }
    ~ScopedDisplayUnits() { apply(saved); }
    ScopedDisplayUnits(const ScopedDisplayUnits&) = delete;
    ScopedDisplayUnits& operator=(const ScopedDisplayUnits&) = delete;

private:
    static void apply(const DisplayUnitCodes& codes) {
        setGravityUnit(codes.gravity);
        setDistanceUnit(codes.distance);
        setDensityUnit(codes.density);
        setMassUnit(codes.mass);
    }
    DisplayUnitCodes saved;
};
} // namespace

bool PythonProject::readProject(const QString& path, QString& problem) {
    source = path;
    // The folder is stored here so that later writes resolve relative file names against the same
    // place.
    folder = QFileInfo(path).absolutePath();
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        problem = QStringLiteral("%1 could not be opened.").arg(source);
        return false;
    }
    QTextStream in(&file);
    if (!ProjectFileReader::looksLikeProject(in)) {
        problem = ProjectFileReader::notAProjectMessage(source);
        return false;
    }
    // Checking the header consumed part of the stream, so it is rewound to let the reader see the
    // whole file.
    in.seek(0);
    // The directory is switched first and the units second; destructors undo them in reverse order
    // when the function returns.
    const ScopedCurrentDirectory inFolder(folder);
    const ScopedDisplayUnits displayUnits(units);
    {
        ProjectFileReader reader(*this);
        // The capture asks the reader for its current line, so each message carries the line that
        // was being read when it was logged.
        LogCapture capture([&reader] { return reader.currentLineNumber(); });
        reader.read(in);
        // The inner scope ends the reader and its capture before the offset is computed, so the
        // offset's messages get no line.
        readMessages = capture.take();
    }
    // What the offset finds wrong belongs to no line.
    LogCapture capture;
    document().calculateGravityOffset();
    for (LoggedMessage& message : capture.take())
        readMessages.push_back(std::move(message));
    return true;
}

void PythonProject::setGravityDisplayUnit(int code) {
    // Recording the code the reader sets lets writeProject restore the same units later; the call
    // is still forwarded to BatchProject.
    units.gravity = code;
    BatchProject::setGravityDisplayUnit(code);
}

void PythonProject::setDistanceDisplayUnit(int code) {
    units.distance = code;
    BatchProject::setDistanceDisplayUnit(code);
}

void PythonProject::setDensityDisplayUnit(int code) {
    units.density = code;
    BatchProject::setDensityDisplayUnit(code);
}

void PythonProject::setMassDisplayUnit(int code) {
    units.mass = code;
    BatchProject::setMassDisplayUnit(code);
}

bool PythonProject::writeProject(const QString& target) const {
    // Writing uses the folder and units kept from the read, so relative names and display units
    // match what was read.
    const ScopedCurrentDirectory inFolder(folder);
    const ScopedDisplayUnits displayUnits(units);
    return write(target);
}
