// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

// Long file reads report here how far they have come and learn whether the user cancelled.
// The GUI installs a handler that shows a progress dialog; tools and tests install none, and
// reads then always run to the end.
//
// The handler gets what is being read, the bytes done and the total; done == total closes the
// report. It returns false once the user has asked to cancel.
using ReadProgressHandler = std::function<bool(const QString& what, qint64 done, qint64 total)>;

// Installs the handler; returns the previous one so callers can restore it.
ReadProgressHandler setReadProgressHandler(ReadProgressHandler handler);

// True while a file is being read anywhere; the log pane counts the whole read as one burst
// even though the progress dialog lets the event loop run in between.
bool fileReadUnderWay();

// One read's reporter over the device being read.
class ReadProgress {
public:
    ReadProgress(QString what, const QIODevice* device);
    ~ReadProgress();
    ReadProgress(const ReadProgress&) = delete;
    ReadProgress& operator=(const ReadProgress&) = delete;

    // Call once per line; false once the user has cancelled. Asks the handler only every few
    // thousand lines, so it costs nothing on small files.
    bool proceed();

private:
    QString what;
    const QIODevice* device;
    qint64 total = 0;
    int countdown;
    bool reported = false;
    bool cancelled = false;
};
