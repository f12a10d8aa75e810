// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/model/massitemobserver.h"
#include "core/support/console.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/forms/crosssectionclass.h"
#include "gui/mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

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

// A main window with one cross section whose line runs from the origin in `directionDeg`
// (counter-clockwise from east), long enough for `pixelsPerMetre` across the drawing, whose
// drawing is driven with the mouse and its context menu as the user does.
struct SectionWindow {
    MainWindow mainWindow;
    CrossSection* cross = nullptr;
    CrossSectionScene* scene = nullptr;

    explicit SectionWindow(double pixelsPerMetre = 5.0, double directionDeg = 0.0) {
        mainWindow.resize(1300, 1000);
        mainWindow.show();
        mainWindow.activateWindow(); // keys reach the drawing only in the active window
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        cross = mainWindow.addCrossSectionSlot();
        cross->getContainerWindow()->resize(1000, 700);
        QCoreApplication::processEvents();
        scene = cross->getScene();
        cross->getForm().automaticcrossbounds->setChecked(false);
        cross->automaticCheck();
        // A drawing width divisible by the scale keeps the line length exact in single
        // precision, so that truncated corner pixels are predictable.
        const int excess = (scene->width() - 120) % 5;
        if (excess != 0) {
            QWidget* frame = cross->getContainerWindow();
            frame->resize(frame->width() - excess, frame->height());
            QCoreApplication::processEvents();
        }
        const double length = drawingWidth() / pixelsPerMetre;
        const double a = directionDeg * M_PI / 180.0;
        cross->setX1(0.0);
        cross->setY1(0.0);
        cross->setX2(length * std::cos(a));
        cross->setY2(length * std::sin(a));
        repaint();
    }

    double drawingWidth() const {
        return scene->width() - cross->getLeftMargin() - cross->getRightMargin();
    }
    ProjectDocument* doc() { return mainWindow.document(); }
    QUndoStack* history() { return doc()->undoStack(); }
    void repaint() { scene->grab(); }
    QImage picture() { return scene->grab().toImage(); }
    // The pixel of section point (s, z), and the section point of a pixel.
    QPoint at(double s, double z) const { return cross->sectionToPixel(s, z).toPoint(); }
    QPointF section(QPoint pixel) const { return cross->pixelToSection(pixel.x(), pixel.y()); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(type, at, scene->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QApplication::sendEvent(scene, &event);
    }
    void moveTo(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseMove, at, Qt::NoButton, modifiers);
    }
    // Press, then moves toward `to` with the button held; no release.
    void pressAndMove(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      Qt::MouseButton button = Qt::LeftButton) {
        moveTo(from, modifiers);
        send(QEvent::MouseButtonPress, from, button, modifiers, button);
        // Several intermediate moves, like a real pointer, each one a full drag step.
        for (int step = 1; step <= 5; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 5, button, modifiers);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers, button);
        repaint();
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pressAndMove(from, to, modifiers);
        release(to, Qt::LeftButton, modifiers);
    }

    // The entries of the drawing's context menu at `at`; "--" for a separator.
    QStringList menuTexts(QPoint at) {
        std::unique_ptr<QMenu> menu(cross->buildSceneMenu(at));
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return texts;
    }
    // The entry of a menu built at `at`, alive until the next menu is built; none when no
    // entry has that text.
    QAction* menuEntry(QPoint at, const QString& text) {
        menu.reset(cross->buildSceneMenu(at));
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    void chooseMenuEntry(QPoint at, const QString& text) {
        QAction* entry = menuEntry(at, text);
        QVERIFY2(entry, qPrintable(QStringLiteral("no entry ") + text));
        entry->trigger();
    }

private:
    std::unique_ptr<QMenu> menu;
};

} // namespace testsupport
