#include "app/mainwindow.h"

#include "model/sphereitem.h"

// TODO(editors): the kind chooser and the sphere editor.

void MainWindow::createMassItemSlot() {}
void MainWindow::createSphereItemSlot() {}
void MainWindow::createCylinderItemSlot() {}
void MainWindow::createPolygonPrismItemSlot() {}
void MainWindow::createCloudItemSlot() {}
void MainWindow::editSphereItemSlot(SphereItem*) {}
void MainWindow::selectColorSlot() {}
