#include "app/mainwindow.h"

#include "model/editclouditemui.h"
#include "model/editcylinderitemui.h"
#include "model/editpolygonprismitemui.h"

// Each editor writes its item back through the item's mutators on Apply, which brings
// every view up to date; nothing else is needed here once it returns.

bool MainWindow::editCylinderItemSlot(CylinderItem* ci) {
    EditCylinderItemUI editor(this, ci, this);
    editor.setModal(true);
    return editor.exec() == QDialog::Accepted;
}

bool MainWindow::editCloudItemSlot(CloudItem* cli) {
    EditCloudItemUI editor(this, cli, this);
    editor.setModal(true);
    return editor.exec() == QDialog::Accepted;
}

bool MainWindow::editPolygonPrismItemSlot(PolygonPrismItem* ppi) {
    EditPolygonPrismItemUI editor(this, ppi, this);
    editor.setModal(true);
    return editor.exec() == QDialog::Accepted;
}
