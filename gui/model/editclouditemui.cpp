// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/editclouditemui.h"

#include "core/model/clouditem.h"
#include "core/model/displayunits.h"
#include "core/support/failurereport.h"
#include "gui/forms/numberfield.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/model/commonitemfields.h"
#include "gui/model/magnetizationfields.h"
#include "gui/model/sourcepathdialog.h"
#include "gui/services/windowservices.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Without an item only the two buttons are wired. The fields keep what the form gives them, and
// applySlot returns at once.
EditCloudItemUI::EditCloudItemUI(QWidget* parent, CloudItem* item, WindowServices* window)
    : QDialog(parent), item(item), window(window) {
    ui.setupUi(this);
    // Apply only accepts once every number field reads. Since accepted is what runs applySlot,
    // writing back happens on each accept, and Cancel writes nothing.
    connect(ui.applybutton, &QPushButton::clicked, this, [this] {
        if (NumberField::confirmReadable(this))
            accept();
    });
    connect(ui.cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &EditCloudItemUI::applySlot);
    if (!item)
        return;

    ui.pointmassu->setText(massUnitLabel());
    for (QLabel* unit : {ui.xu, ui.yu, ui.zu})
        unit->setText(distanceUnitLabel());
    fillCommonFields(ui, *item);
    // The working colour starts as the stored one, so an Apply without a new choice writes the
    // same colour back.
    workingColor = item->getColor();
    connect(ui.color, &QPushButton::clicked, this, &EditCloudItemUI::selectColorSlot);

    ui.source->setText(item->getSource());
    connect(ui.browse, &QPushButton::clicked, this, &EditCloudItemUI::setSourceSlot);
    // The file's unit is independent of the display units.
    ui.unit->clear();
    ui.unit->addItems({QStringLiteral("m"), QStringLiteral("ft")});
    // The stored unit code is used as the combo row: 0 shows m and 1 shows ft.
    ui.unit->setCurrentIndex(item->getSourceUnit());

    ui.pointmass->setValue(massToDisplay(item->getPointMass()));
    const Point3D centre = item->getPosition();
    ui.x->setValue(distanceToDisplay(centre.x));
    ui.y->setValue(distanceToDisplay(centre.y));
    ui.z->setValue(distanceToDisplay(centre.z));
    fillMagnetizationFields(ui, item->getMagnetization());
    // This comes after every field is filled, so the remembered values are the ones shown. A field
    // the user leaves alone then keeps the item's exact number on Apply.
    NumberField::rememberShownValues(this);
}

// The chooser always starts from the stored colour.
void EditCloudItemUI::selectColorSlot() {
    // Without an item the chooser starts from the working colour instead.
    chooseSwatchColor(item ? item->getColor() : workingColor, workingColor, ui.color);
}

void EditCloudItemUI::setSourceSlot() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Set Point Cloud source"), QString(),
                                     QStringLiteral("Text files (*.txt)"));
    // An empty name means the file dialog was cancelled, and the source field stays as it was.
    if (file.isEmpty())
        return;
    useSourceFile(file);
}

void EditCloudItemUI::useSourceFile(const QString& absolutePath) {
    // With no window or no saved project there is no folder to be relative to, so the absolute
    // path is shown without asking.
    if (!window || window->getCurrentProjectFile().isEmpty()) {
        ui.source->setText(absolutePath);
        return;
    }
    SourcePathDialog question(this);
    // The dialog is modal; its answer is read only after it closes.
    question.exec();
    // The process's current folder is the project's folder, against which relative
    // sources are opened.
    ui.source->setText(question.relativeChosen() ? QDir::current().relativeFilePath(absolutePath)
                                                 : absolutePath);
}

void EditCloudItemUI::applySlot() {
    if (!item)
        return;
    writeCommonFields(ui, workingColor, *item);
    // A unit code the combo box does not offer (from a hand-edited project) is kept.
    const bool unitChanged =
        ui.unit->currentIndex() >= 0 && ui.unit->currentIndex() != item->getSourceUnit();
    // The unit is set before setSource, so a reread triggered below already uses the new unit.
    if (unitChanged)
        item->setSourceUnit(ui.unit->currentIndex());
    // The file is read again only when another file or unit was chosen.
    if (unitChanged || ui.source->text() != item->getSource()) {
        // The collector exists before setSource runs, so it is in place while the file is reread.
        // FailureNotice::post then reports what it holds under a title naming the file.
        FailureCollector failures;
        item->setSource(ui.source->text());
        // Problems are shown over the main window when there is one, else over the dialog's
        // parent.
        QWidget* owner = window ? window->windowWidget() : parentWidget();
        FailureNotice::post(
            owner, QStringLiteral("Problems reading the point file %1").arg(ui.source->text()),
            failures);
    }
    // This is written after any reread, converted from the display unit. An untouched field keeps
    // the stored mass.
    item->setPointMass(editedOr(ui.pointmass, item->getPointMass(), massFromDisplay));
    // The three coordinate fields become one position, with the stored point standing in for
    // fields left alone.
    item->setPosition(editedPoint(ui.x, ui.y, ui.z, item->getPosition()));
    writeMagnetizationFields(ui, *item);
}
