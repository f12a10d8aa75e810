#include "gui/mainwindow/mainwindow.h"

#include "gui/crosssection/crosssection.h"

#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>

CrossSection* MainWindow::addCrossSectionSlot() {
    auto* crossSection = new CrossSection(this);
    crossSections.push_back(crossSection);
    QMdiSubWindow* subWindow = workspace.addSubWindow(crossSection);
    crossSection->setContainerWindow(subWindow);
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

CrossSection* MainWindow::newCrossSectionSlot() {
    CrossSection* crossSection = addCrossSectionSlot();
    // Selector entry 1 is the first set; an empty graph would only ask for it.
    if (crossSection && !getObservationSets().empty())
        crossSection->setObservationSet(1);
    if (crossSection) {
        // Once laid out, the drawing frames the stations and bodies, as Home does: a line of
        // stations on a hill would otherwise lie above the default depth range.
        QTimer::singleShot(0, crossSection, &CrossSection::showEverything);
    }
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
