/*
 * Creates cross-section windows in the workspace and keeps the window's list of open sections,
 * which the refresh loops walk; a section leaves that list only through removeCrossSection.
 */
#include "app/mainwindow.h"

#include "crosssection/crosssection.h"

#include <QMdiSubWindow>

#include <algorithm>

CrossSection* MainWindow::addCrossSectionSlot() {
    auto* crossSection = new CrossSection(this);
    crossSections.push_back(crossSection);
    QMdiSubWindow* subWindow = workspace.addSubWindow(crossSection);
    crossSection->setContainerWindow(subWindow);
    const QRect frame = subWindow->geometry();
    // Only the height is forced to 600 pixels; the workspace's position and width are kept.
    subWindow->setGeometry(frame.left(), frame.top(), frame.width(), 600);
    subWindow->show();
    return crossSection;
}

void MainWindow::removeCrossSection(CrossSection* cs) {
    auto it = std::find(crossSections.begin(), crossSections.end(), cs);
    if (it == crossSections.end())
        return;
    crossSections.erase(it);
    setSaved(false);
}
