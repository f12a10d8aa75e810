#include "app/mainwindow.h"

// TODO(offset): the three offset modes and the offset dialog.

void MainWindow::setOffsetType(Offsettype ot) { offsetType = ot; }
void MainWindow::setOffsetAnchor(ObservationSet* os, int eindex) {
    anchorSet = os;
    anchorIndex = eindex;
}
void MainWindow::calculateGravityOffset() {}
void MainWindow::openOffsetDialog() {}
