// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/forms/numberfield.h"
#include "gui/model/commonitemfields.h"
#include "gui/model/magnetizationfields.h"

#include <QColorDialog>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>

#include <algorithm>
#include <memory>

void MainWindow::createMassItemSlot() {
    auto* dialog = new QDialog(this);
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

// The item is listed while its editor is open, so that views can show it as it is edited.
// Cancel in that first editor means the user did not want it: the history goes back to before
// the creation, so the project is as saved or unsaved as before (the steps stay as redo).
template <typename Item, typename Edit> void MainWindow::createMassItem(Edit edit) {
    const int before = doc.undoStack()->index();
    auto created = std::make_unique<Item>(this);
    placeNewBody(*created);
    Item* item = created.get();
    addMassItem(created.release());
    if ((this->*edit)(item))
        return;
    const std::vector<MassItem*>& items = doc.massItems();
    if (std::find(items.begin(), items.end(), item) == items.end())
        return;
    doc.undoStack()->setIndex(before);
}

namespace {
// Crust against sediments or an intrusion against its host: a contrast a first sketch of a
// body commonly starts from.
constexpr double kTypicalContrast = 300.0; // kg/m^3
} // namespace

void MainWindow::placeNewBody(MassItem& item) const {
    CrossSection::NewBodyPlace place;
    place.centre = Point3D(0.0, 0.0, -500.0);
    if (const CrossSection* section = statusCrossSection())
        place = section->newBodyPlace();
    const double r = place.size;
    if (auto* sphere = dynamic_cast<SphereItem*>(&item)) {
        sphere->setPosition(place.centre);
        sphere->setDensity(kTypicalContrast);
        sphere->setRadius(r);
    } else if (auto* cylinder = dynamic_cast<CylinderItem*>(&item)) {
        cylinder->setPosition(place.centre);
        cylinder->setDensity(kTypicalContrast);
        cylinder->setRadius(r);
        cylinder->setAzimuth(place.azimuth);
    } else if (auto* prism = dynamic_cast<PolygonPrismItem*>(&item)) {
        prism->setPosition(place.centre);
        prism->setDensity(kTypicalContrast);
        prism->setAzimuth(place.azimuth);
        // Clockwise with z up, as every prism's corners must run.
        prism->setVertices({Point3D(-r, r / 2, 0), Point3D(r, r / 2, 0), Point3D(r, -r / 2, 0),
                            Point3D(-r, -r / 2, 0)});
    } else if (auto* cloud = dynamic_cast<CloudItem*>(&item)) {
        cloud->setPosition(place.centre);
    }
}

void MainWindow::createSphereItemSlot() {
    createMassItem<SphereItem>(&MainWindow::editSphereItemSlot);
}

void MainWindow::createCylinderItemSlot() {
    createMassItem<CylinderItem>(&MainWindow::editCylinderItemSlot);
}

void MainWindow::createPolygonPrismItemSlot() {
    createMassItem<PolygonPrismItem>(&MainWindow::editPolygonPrismItemSlot);
}

void MainWindow::createCloudItemSlot() {
    createMassItem<CloudItem>(&MainWindow::editCloudItemSlot);
}

bool MainWindow::editSphereItemSlot(SphereItem* si) {
    if (!si)
        return false;
    QDialog dialog(this);
    dialog.setModal(true);
    EditSphereUIClass& form = sphereEditorForm;
    form.setupUi(&dialog);
    connect(form.applybutton, &QPushButton::clicked, &dialog, [&dialog, &form] {
        if (NumberField::confirmReadable(&dialog) &&
            NumberField::confirmPositive(&dialog, form.radius, QStringLiteral("radius")))
            dialog.accept();
    });
    connect(form.cancelbutton, &QPushButton::clicked, &dialog, &QDialog::reject);

    form.densityu->setText(densityUnitLabel());
    for (QLabel* unit : {form.xu, form.yu, form.zu, form.radiusu})
        unit->setText(distanceUnitLabel());

    fillCommonFields(form, *si);
    QColor workingColor = si->getColor();
    colorTarget = &workingColor;
    colorButton = form.color;
    if (colorDialog)
        colorDialog->setCurrentColor(si->getColor());
    form.density->setValue(densityToDisplay(si->getDensity()));
    const Point3D centre = si->getPosition();
    form.x->setValue(distanceToDisplay(centre.x));
    form.y->setValue(distanceToDisplay(centre.y));
    form.z->setValue(distanceToDisplay(centre.z));
    form.radius->setValue(distanceToDisplay(si->getRadius()));
    fillMagnetizationFields(form, si->getMagnetization());
    NumberField::rememberShownValues(&dialog);
    connect(form.color, &QPushButton::clicked, this, &MainWindow::selectColorSlot);

    const bool applied = dialog.exec() == QDialog::Accepted;
    // Both point into this run's dialog and stack; nothing may reach them after it.
    colorTarget = nullptr;
    colorButton = nullptr;
    if (!applied)
        return false;

    // Every field the editor writes back is one step; the fields left alone keep their values
    // to the bit, so an Apply that changes nothing makes no step.
    doc.beginGesture(QStringLiteral("Edit \u201c%1\u201d").arg(ProjectDocument::displayName(si)));
    writeCommonFields(form, workingColor, *si);
    si->setDensity(editedOr(form.density, si->getDensity(), densityFromDisplay));
    si->setPosition(editedPoint(form.x, form.y, form.z, si->getPosition()));
    si->setRadius(editedOr(form.radius, si->getRadius(), distanceFromDisplay));
    writeMagnetizationFields(form, *si);
    doc.endGesture();
    return true;
}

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
