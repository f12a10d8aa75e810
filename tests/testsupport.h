// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/massitemobserver.h"
#include "core/support/console.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Small fixtures several tests share.
namespace testsupport {

// Path of a file in tests/data.
inline QString fixture(const QString& name) {
    return QStringLiteral(TELLURIX_TEST_DATA) + "/" + name;
}

// Writes `bytes` to `path` as they are; returns the absolute path, or an empty string when the
// file cannot be written.
inline QString writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return QFileInfo(file).absoluteFilePath();
}

// Runs `action` on the next modal window once it is up, so exec() inside the code under test
// does not block the test.
inline void onNextModal(std::function<void(QWidget*)> action) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, action]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

// Acts on the next modal dialog of type T as soon as it is up, waiting up to half a minute
// on a loaded machine; modal dialogs run their own event loop, so tests answer them from a
// timer.
template <typename T> void whenModal(std::function<void(T*)> act, int attempts = 3000) {
    QTimer::singleShot(10, [act, attempts] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            act(dialog);
        else if (attempts > 0)
            whenModal<T>(act, attempts - 1);
    });
}

// Chooses `path` in an open file dialog and accepts it. The whole path is typed into the name
// field as a user would, because selectFile leaves that field alone once it has the focus, and
// the dialog's own accept is called because it is the one that checks the name.
inline void chooseFile(QFileDialog* dialog, const QString& path) {
    dialog->selectFile(path);
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
}

// Counts an item's notifications, so tests see that every mutator reports and which way.
struct CountingObserver : MassItemObserver {
    int changed = 0;
    int renamed = 0;
    void massItemHasChanged(MassItem*) override { ++changed; }
    void massItemNameHasChanged(MassItem*) override { ++renamed; }
};

// Captures the console for the lifetime of the fixture.
struct ConsoleCapture {
    QStringList lines;
    ConsoleSink previous;
    ConsoleCapture() {
        previous = setConsoleSink([this](const QString& t) { lines << t; });
    }
    ~ConsoleCapture() { setConsoleSink(previous); }
};

} // namespace testsupport
