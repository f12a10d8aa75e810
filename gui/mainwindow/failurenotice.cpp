// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/failurenotice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QPointer>
#include <QPushButton>

namespace {
// A single slot shared by every post. QPointer turns null once a notice deletes itself on close,
// so a closed notice is never reached through it.
QPointer<FailureNotice>& onScreen() {
    static QPointer<FailureNotice> notice;
    return notice;
}

QString details(const std::vector<Failure>& failures) {
    // Each failure's text gets its own line, then one line sums the skipped lines of all failures:
    // failures that skip 2 and 3 lines add "5 lines were skipped in all."; when none were skipped,
    // no line is added.
    QStringList lines;
    int skipped = 0;
    for (const Failure& failure : failures) {
        lines << failure.what;
        skipped += failure.skippedLines;
    }
    if (skipped > 0)
        lines << (skipped == 1 ? QStringLiteral("1 line was skipped in all.")
                               : QStringLiteral("%1 lines were skipped in all.").arg(skipped));
    return lines.join(QLatin1Char('\n'));
}

// The Log dock of the main window the notice belongs to; any main window's as a last resort.
QDockWidget* logDock(QWidget* from) {
    const QString name = QStringLiteral("consoledockwidget");
    // Climbs from the widget through each ancestor and searches that ancestor's window, so the
    // dock found first belongs to the notice's own main window.
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* dock = w->window()->findChild<QDockWidget*>(name))
            return dock;
    // Reached only when there is no parent or no dock under it: the first top-level window that
    // holds a Log dock is used.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dock = top->findChild<QDockWidget*>(name))
            return dock;
    return nullptr;
}
} // namespace

FailureNotice::FailureNotice(QWidget* parent, const QString& heading,
                             const std::vector<Failure>& failures)
    : QMessageBox(parent) {
    setObjectName(QStringLiteral("failurenotice"));
    // Because a notice frees itself on close, post never deletes one; the QPointer in onScreen
    // clears by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setWindowTitle(QStringLiteral("Tellurix"));
    setIcon(QMessageBox::Warning);
    // Paths and file lines are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    setText(heading);
    setInformativeText(details(failures));
    logButton = addButton(QStringLiteral("Show Log"), QMessageBox::ActionRole);
    setDefaultButton(addButton(QMessageBox::Close));
    connect(logButton, &QAbstractButton::clicked, this, &FailureNotice::showLog);
}

FailureNotice* FailureNotice::post(QWidget* parent, const QString& heading,
                                   const std::vector<Failure>& failures) {
    if (failures.empty())
        return nullptr;
    // Closing the notice on screen deletes it, so at most one notice is shown at a time.
    if (onScreen())
        onScreen()->close();
    auto* notice = new FailureNotice(parent, heading, failures);
    onScreen() = notice;
    notice->show();
    return notice;
}

FailureNotice* FailureNotice::post(QWidget* parent, const QString& heading,
                                   const FailureCollector& failures) {
    return post(parent, heading, failures.failures());
}

FailureNotice* FailureNotice::current() {
    return onScreen();
}

void FailureNotice::showLog() {
    // When no Log dock is found, the button does nothing.
    if (QDockWidget* dock = logDock(parentWidget())) {
        dock->show();
        dock->raise();
    }
}
