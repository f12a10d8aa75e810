#include "app/mainwindow.h"

#include "crosssection/crosssection.h"
#include "model/massitem.h"
#include "observations/observationset.h"

#include <algorithm>

// TODO(registry): the list slots land with the mass list work.

void MainWindow::addMassItem(MassItem* mi) {
    massIndexModel.beginInsertItem(static_cast<int>(massItems.size()));
    massItems.push_back(mi);
    massIndexModel.endInsertItem();
    setSaved(false);
}
void MainWindow::editMassItemSlot() {}
void MainWindow::removeMassItemSlot() {}
void MainWindow::sendMassItemUpSlot() {}
void MainWindow::sendMassItemDownSlot() {}
void MainWindow::duplicateMassItemSlot() {}
void MainWindow::massItemHasChanged(MassItem*) { setSaved(false); }
void MainWindow::massItemNameHasChanged(MassItem*) { setSaved(false); }
void MainWindow::pushUiGravityUpdate() {}
void MainWindow::addObservationSet(ObservationSet* os) {
    observationSets.push_back(os);
    setSaved(false);
}
void MainWindow::createObservationSetFileSlot() {}
void MainWindow::reloadObservationSetSlot() {}
void MainWindow::removeObservationSetSlot() {}
void MainWindow::openObservationSetTable() {}
void MainWindow::clearModel() {}
int MainWindow::currentMassRow() const { return -1; }
ObservationSet* MainWindow::currentObservationSet() const { return nullptr; }
void MainWindow::refreshCrossSections() {}
