// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/support/console.h"

#include <QString>

#include <functional>
#include <vector>

// A message the program would have written to its Log, and the line of the file being read
// when it came (0: no file, or between lines).
struct LoggedMessage {
    int line = 0;
    QString text;
};

// Collects what the core logs while it lives (messages, not echoes of the user's lines nor
// notes that a read begins) and
// puts the previous receiver back afterwards. lineNow tells each message's line.
class LogCapture {
public:
    explicit LogCapture(std::function<int()> lineNow = {});
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void add(const QString& text);
    // The messages so far, in the order they came; the capture is empty afterwards.
    std::vector<LoggedMessage> take();

private:
    std::function<int()> lineNow;
    std::vector<LoggedMessage> messages;
    ConsoleSink previous;
};

// Issues each message as a Python warning of the tellurix package's class `category`,
// attributed to `filename` and the message's line (the caller's code when filename is empty).
// A warning filter set to "error" makes this throw the warning as an exception.
void issueWarnings(const std::vector<LoggedMessage>& messages, const char* category,
                   const QString& filename = QString());
