// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/support/console.h"

#include <QTextEdit>
#include <QTimer>

// The read-only pane of the "Log" dock that logToConsole writes to: one verbatim paragraph per
// message, the newest kept in view, and a bound on how much one burst of messages may add.
class ConsolePane : public QTextEdit {
    Q_OBJECT

public:
    // Echoed lines one uninterrupted burst (everything logged before control returns to the
    // event loop) may add; the rest of the burst's echoes are counted and summed up in one
    // closing line. Messages always get through.
    static constexpr int burstLimit = 20000;

    explicit ConsolePane(QWidget* parent = nullptr);

    void appendLine(const QString& text, ConsoleLine kind = ConsoleLine::message);

private:
    void insertParagraph(const QString& text);
    void endBurst();
    void followNewestLine();

    QTimer burstEnd;
    int burstLines = 0;
    long long suppressedLines = 0;
};
