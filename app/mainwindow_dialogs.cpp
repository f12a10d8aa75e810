#include "app/mainwindow.h"

// TODO(dialogs): display units, help, results export.

void MainWindow::openUnitsDialog() {}
void MainWindow::helpSlot() {}
void MainWindow::outputGravityResultsFromIndex() {}
void MainWindow::saveGravityResultsFor(ObservationSet*) {}
