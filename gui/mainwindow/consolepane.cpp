// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/consolepane.h"

#include "core/files/readprogress.h"

#include <QScrollBar>
#include <QTextCursor>

#include <memory>

ConsolePane::ConsolePane(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setPlainText(QStringLiteral("Tellurix. Beginning log.\n"));
    setFontFamily(QStringLiteral("Courier"));
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Monospace); // where no Courier is installed
    setFont(courier);
    setTabStopDistance(65);
    setLineWrapMode(QTextEdit::NoWrap);
    // The pane scrolls to its own cursor when first shown; parked at the end, the cursor is
    // carried along by every appended line.
    moveCursor(QTextCursor::End);
    followNewestLine();

    burstEnd.setSingleShot(true);
    burstEnd.setInterval(0);
    connect(&burstEnd, &QTimer::timeout, this, &ConsolePane::endBurst);
}

// A file of a million stations echoes a million lines, and every paragraph of a text pane
// costs layout time: without a bound the window would freeze for minutes. Messages logged at
// a human pace never come near the bound, and the reader's own complaints are what the user
// came to the log for, so only echoes are thinned.
void ConsolePane::appendLine(const QString& text, ConsoleLine kind) {
    // One edit block per burst: the pane lays its new lines out once, at the end of the burst,
    // instead of after each line, which is ten times faster for a file echoed into the log.
    if (!burstEnd.isActive()) {
        burstEnd.start();
        QTextCursor(document()).beginEditBlock();
    }
    if (kind != ConsoleLine::echo) {
        insertParagraph(text);
        return;
    }
    if (burstLines >= burstLimit) {
        ++suppressedLines;
        return;
    }
    ++burstLines;
    insertParagraph(text);
}

// Messages echo raw lines of the user's files, so they are shown verbatim: a line that happens
// to look like markup must not be swallowed as rich text.
void ConsolePane::insertParagraph(const QString& text) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(text);
}

void ConsolePane::endBurst() {
    // The progress dialog of a long read runs the event loop; the read is still one burst.
    if (fileReadUnderWay()) {
        burstEnd.start();
        return;
    }
    if (suppressedLines > 0)
        insertParagraph(
            QStringLiteral("[%1 more lines were not shown in the log]").arg(suppressedLines));
    burstLines = 0;
    suppressedLines = 0;
    QTextCursor(document()).endEditBlock();
}

// Keeps the newest line in view as text arrives or the pane is resized, also while the dock is
// hidden, until the user scrolls back to read something; scrolling to the end resumes it.
void ConsolePane::followNewestLine() {
    QScrollBar* bar = verticalScrollBar();
    auto following = std::make_shared<bool>(true);
    connect(bar, &QScrollBar::valueChanged, this,
            [bar, following](int value) { *following = value == bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [bar, following](int, int maximum) {
        if (*following)
            bar->setValue(maximum);
    });
}
