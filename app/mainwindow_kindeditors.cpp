#include "app/mainwindow.h"

// TODO(kind editors): cylinder, prism and cloud editors.

void MainWindow::editCylinderItemSlot(CylinderItem*) {}
void MainWindow::editCloudItemSlot(CloudItem*) {}
void MainWindow::editPolygonPrismItemSlot(PolygonPrismItem*) {}
