#include "app/mainwindow.h"

// TODO(project file): writer and reader.

void MainWindow::writeProjectFile(const QString&) {}
void MainWindow::readProjectFile(const QString&) {}
