// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionpresencecommand.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {
// Where a closed section's window stood and its place in the list, for an undo.
const char* const kClosedGeometry = "closedGeometry";
const char* const kClosedIndex = "closedIndex";
const char* const kClosedFlags = "closedFlags";
} // namespace

CrossSection* MainWindow::createCrossSection() {
    // Laying a new section out is no change of its own; the caller records it.
    const QuietViews quiet(this);
    auto* crossSection = new CrossSection(&doc, this);
    crossSections.push_back(crossSection);
    QMdiSubWindow* subWindow = workspace.addSubWindow(crossSection);
    crossSection->setContainerWindow(subWindow);
    subWindow->installEventFilter(this);
    subWindow->show();
    const QRect frame = subWindow->geometry();
    // A new sub-window may start narrower than the section's controls need (known only once it
    // is shown); it does not grow by itself, and the profile would be cut off on the right.
    const int width = std::max(frame.width(), subWindow->minimumSizeHint().width());
    subWindow->setGeometry(frame.left(), frame.top(), width, 600);
    connect(crossSection, &CrossSection::misfitChanged, this, &MainWindow::updateStatusMisfit);
    updateStatusMisfit();
    // A new view is part of the project, though not of its history; a project being read
    // is marked saved once read.
    setSaved(false);
    return crossSection;
}

void MainWindow::recordNewCrossSection(CrossSection* section) {
    if (!doc.isRecording()) {
        setSaved(false);
        return;
    }
    doc.undoStack()->push(new CrossSectionPresenceCommand(this, section,
                                                          CrossSectionPresenceCommand::Change::add,
                                                          QStringLiteral("Add a cross section")));
}

CrossSection* MainWindow::addCrossSectionSlot() {
    CrossSection* crossSection = createCrossSection();
    recordNewCrossSection(crossSection);
    return crossSection;
}

CrossSection* MainWindow::newCrossSectionSlot() {
    CrossSection* crossSection = createCrossSection();
    // Selector entry 1 is the first set; an empty graph would only ask for it. Part of the
    // same step as the section itself.
    if (!getObservationSets().empty()) {
        const QuietViews quiet(this);
        crossSection->setObservationSet(1);
    }
    // Once laid out, the drawing frames the stations and bodies, as Home does: a line of
    // stations on a hill would otherwise lie above the default depth range.
    QTimer::singleShot(0, crossSection, &CrossSection::showEverything);
    recordNewCrossSection(crossSection);
    return crossSection;
}

void MainWindow::removeCrossSection(CrossSection* cs) {
    auto it = std::find(crossSections.begin(), crossSections.end(), cs);
    if (it == crossSections.end())
        return;
    crossSections.erase(it);
    setSaved(false);
    updateStatusMisfit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || releasingSections || !doc.isRecording())
        return QMainWindow::eventFilter(watched, event);
    for (CrossSection* section : crossSections) {
        if (section->getContainerWindow() != watched)
            continue;
        // The window stays alive in the step, so that undo shows it again as it was.
        event->ignore();
        doc.undoStack()->push(new CrossSectionPresenceCommand(
            this, section, CrossSectionPresenceCommand::Change::close,
            QStringLiteral("Close \u201c%1\u201d").arg(section->titleText())));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::detachCrossSection(CrossSection* cs) {
    auto it = std::find(crossSections.begin(), crossSections.end(), cs);
    if (it == crossSections.end())
        return;
    const int index = static_cast<int>(it - crossSections.begin());
    crossSections.erase(it);
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(cs->getContainerWindow())) {
        subWindow->setProperty(kClosedGeometry, subWindow->geometry());
        subWindow->setProperty(kClosedIndex, index);
        subWindow->setProperty(kClosedFlags, static_cast<int>(subWindow->windowFlags()));
        workspace.removeSubWindow(subWindow);
        // Kept out of sight under the main window until a step shows it again or lets it go.
        subWindow->setParent(this);
        subWindow->hide();
    }
    updateStatusMisfit();
}

void MainWindow::attachCrossSection(CrossSection* cs) {
    auto* subWindow = qobject_cast<QMdiSubWindow*>(cs ? cs->getContainerWindow() : nullptr);
    if (!subWindow ||
        std::find(crossSections.begin(), crossSections.end(), cs) != crossSections.end())
        return;
    const int index = std::clamp(subWindow->property(kClosedIndex).toInt(), 0,
                                 static_cast<int>(crossSections.size()));
    crossSections.insert(crossSections.begin() + index, cs);
    // Leaving the workspace cost the window its sub-window type; it comes back with it.
    workspace.addSubWindow(subWindow, Qt::WindowFlags(subWindow->property(kClosedFlags).toInt()) |
                                          Qt::SubWindow);
    const QRect frame = subWindow->property(kClosedGeometry).toRect();
    if (frame.isValid())
        subWindow->setGeometry(frame);
    subWindow->show();
    {
        // The sets' names or the display units may have changed while it was away.
        const QuietViews quiet(this);
        cs->updateObservationSetCombo();
        cs->updateControls();
    }
    updateStatusMisfit();
}

void MainWindow::drawPrismSlot() {
    CrossSection* section = statusCrossSection();
    if (!section) {
        statusBar()->showMessage(QStringLiteral("Draw prism: open a cross section first "
                                                "(Add \u2192 Cross Section), then click the "
                                                "corners in its drawing"),
                                 8000);
        return;
    }
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(section->getContainerWindow()))
        workspace.setActiveSubWindow(subWindow);
    section->getScene()->startDrawingPrism();
}
