#include "app/mainwindow.h"

#include <QCloseEvent>

// TODO(lifecycle): new, open, save, save as and the unsaved-work question.

void MainWindow::newSlot() {}
void MainWindow::openSlot() {}
void MainWindow::saveSlot() {}
void MainWindow::saveAsSlot() {}
void MainWindow::closeEvent(QCloseEvent* event) { event->accept(); }
