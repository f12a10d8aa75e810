#include "app/mainwindow.h"

#include "crosssection/crosssection.h"

#include <algorithm>

// TODO(cross sections): open the window in the workspace.
CrossSection* MainWindow::addCrossSectionSlot() { return nullptr; }

void MainWindow::removeCrossSection(CrossSection* cs) {
    auto it = std::find(crossSections.begin(), crossSections.end(), cs);
    if (it == crossSections.end())
        return;
    crossSections.erase(it);
    setSaved(false);
}
