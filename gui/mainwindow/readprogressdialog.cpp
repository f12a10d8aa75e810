// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/readprogressdialog.h"

#include "core/files/readprogress.h"

#include <QProgressDialog>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {
// The bar runs from 0 to 1000, so qint64 byte counts fit into QProgressDialog's int range.
constexpr int steps = 1000;

// Instances in creation order; the handler always reports to the newest one.
std::vector<ReadProgressDialog*>& liveDialogs() {
    static std::vector<ReadProgressDialog*> live;
    return live;
}

// The handler that was installed before the first live instance, restored after the last.
ReadProgressHandler& outerHandler() {
    static ReadProgressHandler outer;
    return outer;
}
} // namespace

// Only the first live instance installs the handler, keeping the one it replaces.
ReadProgressDialog::ReadProgressDialog(QWidget* window) : QObject(window), window(window) {
    if (liveDialogs().empty())
        outerHandler() = setReadProgressHandler([](const QString& what, qint64 done, qint64 total) {
            return liveDialogs().back()->report(what, done, total);
        });
    liveDialogs().push_back(this);
}

ReadProgressDialog::~ReadProgressDialog() {
    auto& live = liveDialogs();
    // The instance is removed wherever it sits, so instances may be destroyed in any order.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (live.empty())
        setReadProgressHandler(std::move(outerHandler()));
    delete current;
}

bool ReadProgressDialog::report(const QString& what, qint64 done, qint64 total) {
    // A finished read closes the dialog and returns true; a total of 0 also ends here, before any
    // division.
    if (done >= total) {
        delete current;
        return true;
    }
    if (!current) {
        current = new QProgressDialog(QStringLiteral("Reading %1 ...").arg(what),
                                      QStringLiteral("Cancel"), 0, steps, window);
        current->setWindowTitle(QStringLiteral("Reading file"));
        current->setWindowModality(Qt::WindowModal);
        current->setAutoClose(false);
        current->setAutoReset(false);
        current->setMinimumDuration(500);
        current->setValue(0);
    }
    // A modal progress dialog runs the event loop in setValue; that is where Cancel arrives.
    current->setValue(static_cast<int>(done * steps / total));
    return !current->wasCanceled();
}
