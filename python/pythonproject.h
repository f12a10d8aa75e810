// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "python/pythonwarnings.h"
#include "tools/batch/batchproject.h"

#include <QString>

#include <vector>

// The display-unit codes of one project; the writer takes them from the program-wide
// selection, so each project keeps its own and lends them out while it writes.
struct DisplayUnitCodes {
    // A project without a displayunits line shows gravity in mGal, as a fresh window does.
    int gravity = 1;
    int distance = 0;
    int density = 0;
    int mass = 0;
};

// A project read for Python: the batch tool's reader, document and evaluation, with two
// differences a library owes its caller: the reader's messages are kept with their line
// numbers (they become Python warnings), and the current directory and the display units are
// put back after every read and write, since several projects may be open in one interpreter.
class PythonProject : public BatchProject {
public:
    // Reads the project at the absolute path `source`; false, with `problem` set, when it
    // cannot be opened or is no project. The messages of the read wait in takeMessages().
    bool readProject(const QString& source, QString& problem);
    std::vector<LoggedMessage> takeMessages() { return std::move(readMessages); }
    // Writes the project text to the absolute path `target`; relative sources stay relative
    // when it lies in the project's folder.
    bool writeProject(const QString& target) const;
    const QString& path() const { return source; }

    // ProjectReaderSink
    void setGravityDisplayUnit(int code) override;
    void setDistanceDisplayUnit(int code) override;
    void setDensityDisplayUnit(int code) override;
    void setMassDisplayUnit(int code) override;

private:
    QString source;
    QString folder;
    DisplayUnitCodes units;
    std::vector<LoggedMessage> readMessages;
};
