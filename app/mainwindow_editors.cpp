/*
 * Creates mass bodies and edits spheres in modal dialogs. The chooser closes itself and hands over
 * to one create slot. Each create slot adds a default body to the model first and then opens that
 * kind's editor on it. The sphere editor shares colorTarget and colorButton with selectColorSlot
 * only while its dialog runs, so a colour picked there lands in a local copy until Apply.
 */
#include "app/mainwindow.h"

#include "model/clouditem.h"
#include "model/commonitemfields.h"
#include "model/cylinderitem.h"
#include "model/displayunits.h"
#include "model/polygonprismitem.h"
#include "model/sphereitem.h"

#include <QColorDialog>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include <memory>

void MainWindow::createMassItemSlot() {
    auto* dialog = new QDialog(this);
    // Qt deletes the chooser once it closes, because this method returns while the chooser is
    // still on screen.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    createMassForm.setupUi(dialog);
    // The chooser closes first, so that only the editor of the chosen kind is on screen.
    auto connectChoice = [this, dialog](QPushButton* button, void (MainWindow::*create)()) {
        connect(button, &QPushButton::clicked, dialog, &QDialog::close);
        connect(button, &QPushButton::clicked, this, create);
    };
    connectChoice(createMassForm.createSphere, &MainWindow::createSphereItemSlot);
    connectChoice(createMassForm.createCylinder, &MainWindow::createCylinderItemSlot);
    connectChoice(createMassForm.createPolygonPrism, &MainWindow::createPolygonPrismItemSlot);
    connectChoice(createMassForm.createCloud, &MainWindow::createCloudItemSlot);
    dialog->show();
}

void MainWindow::createSphereItemSlot() {
    // release hands ownership to addMassItem; the pointer taken beforehand lets the editor open on
    // the body now in the list. Whatever the editor returns, the body stays in the model.
    auto sphere = std::make_unique<SphereItem>(this);
    SphereItem* item = sphere.get();
    addMassItem(sphere.release());
    editSphereItemSlot(item);
}

void MainWindow::createCylinderItemSlot() {
    auto cylinder = std::make_unique<CylinderItem>(this);
    CylinderItem* item = cylinder.get();
    addMassItem(cylinder.release());
    editCylinderItemSlot(item);
}

void MainWindow::createPolygonPrismItemSlot() {
    auto prism = std::make_unique<PolygonPrismItem>(this);
    PolygonPrismItem* item = prism.get();
    addMassItem(prism.release());
    editPolygonPrismItemSlot(item);
}

void MainWindow::createCloudItemSlot() {
    auto cloud = std::make_unique<CloudItem>(this);
    CloudItem* item = cloud.get();
    addMassItem(cloud.release());
    editCloudItemSlot(item);
}

void MainWindow::editSphereItemSlot(SphereItem* si) {
    if (!si)
        return;
    QDialog dialog(this);
    dialog.setModal(true);
    // The form is a member reused on every run; setupUi rebuilds its widgets on this stack dialog,
    // so its widget pointers are valid only until the method returns.
    EditSphereUIClass& form = sphereEditorForm;
    form.setupUi(&dialog);
    connect(form.applybutton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(form.cancelbutton, &QPushButton::clicked, &dialog, &QDialog::reject);

    form.densityu->setText(densityUnitLabel());
    for (QLabel* unit : {form.xu, form.yu, form.zu, form.radiusu})
        unit->setText(distanceUnitLabel());

    fillCommonFields(form, *si);
    // The colour is edited on a copy, so Cancel leaves the body's colour unchanged.
    QColor workingColor = si->getColor();
    colorTarget = &workingColor;
    colorButton = form.color;
    // Without a colour dialog the colour button has no effect (see selectColorSlot).
    if (colorDialog)
        colorDialog->setCurrentColor(si->getColor());
    // Stored values are in model units; each field shows the converted display value, and Apply
    // runs the reverse conversion.
    form.density->setValue(densityToDisplay(si->getDensity()));
    const Point3D centre = si->getPosition();
    form.x->setValue(distanceToDisplay(centre.x));
    form.y->setValue(distanceToDisplay(centre.y));
    form.z->setValue(distanceToDisplay(centre.z));
    form.radius->setValue(distanceToDisplay(si->getRadius()));
    connect(form.color, &QPushButton::clicked, this, &MainWindow::selectColorSlot);

    const bool applied = dialog.exec() == QDialog::Accepted;
    // Both point into this run's dialog and stack; nothing may reach them after it.
    colorTarget = nullptr;
    colorButton = nullptr;
    if (!applied)
        return;

    // Every field the editor writes back is one step.
    doc.beginGesture(QStringLiteral("Edit \u201c%1\u201d").arg(ProjectDocument::displayName(si)));
    writeCommonFields(form, workingColor, *si);
    si->setDensity(densityFromDisplay(form.density->value()));
    si->setPosition(Point3D(distanceFromDisplay(form.x->value()),
                            distanceFromDisplay(form.y->value()),
                            distanceFromDisplay(form.z->value())));
    si->setRadius(distanceFromDisplay(form.radius->value()));
    // Every beginGesture needs this endGesture; nothing between them returns early.
    doc.endGesture();
}

// Reached from an editor's colour button. It writes to the target and the button only while an
// editor has set them; otherwise it just runs the dialog.
void MainWindow::selectColorSlot() {
    if (!colorDialog)
        return;
    if (colorDialog->exec() != QDialog::Accepted)
        return;
    const QColor chosen = colorDialog->selectedColor();
    if (colorTarget)
        *colorTarget = chosen;
    if (colorButton)
        colorButton->setIcon(colorSwatchIcon(chosen));
}
