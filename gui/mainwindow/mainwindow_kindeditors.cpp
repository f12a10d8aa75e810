// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "gui/model/editclouditemui.h"
#include "gui/model/editcylinderitemui.h"
#include "gui/model/editpolygonprismitemui.h"

// Each editor writes its item back through the item's mutators on Apply, which brings
// every view up to date; nothing else is needed here once it returns. Whatever it writes
// while open is one step of the history.

namespace {
class EditStep {
public:
    EditStep(ProjectDocument& document, const MassItem* item) : document(document) {
        document.beginGesture(
            QStringLiteral("Edit \u201c%1\u201d").arg(ProjectDocument::displayName(item)));
    }
    ~EditStep() { document.endGesture(); }
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

private:
    ProjectDocument& document;
};
} // namespace

bool MainWindow::editCylinderItemSlot(CylinderItem* ci) {
    EditCylinderItemUI editor(this, ci, this);
    editor.setModal(true);
    const EditStep step(doc, ci);
    return editor.exec() == QDialog::Accepted;
}

bool MainWindow::editCloudItemSlot(CloudItem* cli) {
    EditCloudItemUI editor(this, cli, this);
    editor.setModal(true);
    const EditStep step(doc, cli);
    return editor.exec() == QDialog::Accepted;
}

bool MainWindow::editPolygonPrismItemSlot(PolygonPrismItem* ppi) {
    EditPolygonPrismItemUI editor(this, ppi, this);
    editor.setModal(true);
    const EditStep step(doc, ppi);
    return editor.exec() == QDialog::Accepted;
}
