// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/support/recentprojects.h"
#include "gui/crosssection/crosssection.h"
#include "gui/observations/observationset.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "gui/plan/planview.h"

#include <algorithm>

// ---- Status bar ----

CrossSection* MainWindow::statusCrossSection() const {
    // A section on its way out is off the list already and has nothing more to say.
    if (QMdiSubWindow* current = workspace.currentSubWindow())
        if (auto* section = qobject_cast<CrossSection*>(current->widget()))
            if (std::find(crossSections.begin(), crossSections.end(), section) !=
                crossSections.end())
                return section;
    // Falls back to the section added last when the active subwindow is not a listed section;
    // returns null when there are none.
    return crossSections.empty() ? nullptr : crossSections.back();
}

// Returns an empty text when there is no section, the section has no misfit, or it has no
// observation set.
QString MainWindow::statusMisfitText() const {
    const CrossSection* section = statusCrossSection();
    if (!section || !section->currentMisfit() || !section->getObservationSet())
        return QString();
    return QStringLiteral("%1: %2").arg(
        section->getObservationSet()->getName(),
        misfitText(*section->currentMisfit(), section->getObservationSet()->getField()));
}

// Does nothing while the status label statusMisfit is null.
void MainWindow::updateStatusMisfit() {
    if (statusMisfit)
        statusMisfit->setText(statusMisfitText());
}

// ---- Window menu ----

void MainWindow::buildWindowMenu() {
    // The menu is rebuilt on every aboutToShow, so it always lists the current windows; it is also
    // filled once right away.
    windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    windowMenu->setObjectName(QStringLiteral("windowmenu"));
    connect(windowMenu, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
    fillWindowMenu();
}

// Everything is cleared and added again on each call, so entries for closed windows or docks never
// linger.
void MainWindow::fillWindowMenu() {
    windowMenu->clear();
    const QList<QMdiSubWindow*> windows = workspace.subWindowList();
    QAction* tile =
        windowMenu->addAction(QStringLiteral("&Tile"), &workspace, &QMdiArea::tileSubWindows);
    QAction* cascade =
        windowMenu->addAction(QStringLiteral("&Cascade"), &workspace, &QMdiArea::cascadeSubWindows);
    // Tile and Cascade are disabled when the workspace has no subwindows.
    tile->setEnabled(!windows.isEmpty());
    cascade->setEnabled(!windows.isEmpty());
    // A dock closed by its own button comes back from here.
    windowMenu->addSeparator();
    // Only docks that are direct children of this window are listed.
    for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        windowMenu->addAction(dock->toggleViewAction());
    // The plan view comes last, after the list of windows.
    const auto addPlanView = [this] {
        windowMenu->addSeparator();
        windowMenu->addAction(QStringLiteral("&Plan view"), this, [this] {
            showPlanView(workspace, doc, [this] { return crossSections; });
        });
    };
    if (windows.isEmpty()) {
        addPlanView();
        return;
    }
    windowMenu->addSeparator();
    QMdiSubWindow* current = workspace.currentSubWindow();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows.at(i);
        // The first nine windows get the mnemonics &1 to &9; the tenth and later ones get no
        // number.
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString();
        QAction* action = windowMenu->addAction(number + window->windowTitle());
        action->setCheckable(true);
        action->setChecked(window == current);
        // The menu can outlive the window it names, so the action first checks that the window is
        // still in the workspace.
        connect(action, &QAction::triggered, this, [this, window] {
            if (workspace.subWindowList().contains(window)) {
                window->showNormal();
                workspace.setActiveSubWindow(window);
            }
        });
    }
    addPlanView();
}

// ---- Open Recent ----

void MainWindow::fillRecentMenu() {
    // Each recent path gets an action that opens it; an empty list shows one disabled entry
    // instead.
    recentMenu->clear();
    for (const QString& path : recentProjectList) {
        QAction* action = recentMenu->addAction(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, path] { openRecentProject(path); });
    }
    if (recentProjectList.isEmpty()) {
        recentMenu->addAction(QStringLiteral("No recent projects"))->setEnabled(false);
        return;
    }
    recentMenu->addSeparator();
    // Clearing stores the empty list at once, so it stays empty at the next start.
    recentMenu->addAction(QStringLiteral("Clear list"), this, [this] {
        recentProjectList.clear();
        RecentProjects::store(recentProjectList);
    });
}

// The new list is stored at once, not only when the program exits.
void MainWindow::rememberRecentProject(const QString& path) {
    recentProjectList = RecentProjects::withOpened(recentProjectList, path);
    RecentProjects::store(recentProjectList);
}

void MainWindow::openRecentProject(const QString& path) {
    // A path that is no longer a file is dropped and the list is stored before the user is warned.
    if (!QFileInfo(path).isFile()) {
        recentProjectList = RecentProjects::without(recentProjectList, path);
        RecentProjects::store(recentProjectList);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Open Recent"),
                        QStringLiteral("The project %1 no longer exists; it has been taken off the "
                                       "list of recent projects.")
                            .arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // If unsaved work is not settled, the current project is left untouched.
    if (!settleUnsavedWork(
            QStringLiteral("Do you want to save your work before opening another project?")))
        return;
    clearModel();
    readProjectFile(path);
}
