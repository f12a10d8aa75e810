// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/editcylinderitemui.h"

#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "gui/forms/numberfield.h"
#include "gui/model/axisitemfields.h"
#include "gui/model/commonitemfields.h"
#include "gui/model/magnetizationfields.h"
#include "gui/model/snapazimuthdialog.h"
#include "gui/model/strikefields.h"
#include "gui/services/windowservices.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

// Apply accepts only when every number reads and the radius is above zero. Otherwise the dialog
// stays open with the fields as typed.
EditCylinderItemUI::EditCylinderItemUI(QWidget* parent, CylinderItem* item, WindowServices* window)
    : QDialog(parent), item(item), window(window) {
    ui.setupUi(this);
    connect(ui.applybutton, &QPushButton::clicked, this, [this] {
        if (NumberField::confirmReadable(this) &&
            NumberField::confirmPositive(this, ui.radius, QStringLiteral("radius")))
            accept();
    });
    connect(ui.cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &EditCylinderItemUI::applySlot);
    // A null item leaves only the buttons wired, and applySlot then writes nothing.
    if (!item)
        return;

    ui.densityu->setText(densityUnitLabel());
    for (QLabel* unit : {ui.xu, ui.yu, ui.zu, ui.radiusu})
        unit->setText(distanceUnitLabel());
    fillCommonFields(ui, *item);
    workingColor = item->getColor();
    connect(ui.color, &QPushButton::clicked, this, &EditCylinderItemUI::selectColorSlot);
    connect(ui.snapazimuth, &QPushButton::clicked, this, &EditCylinderItemUI::snapAzimuthSlot);

    // Axis, strike and magnetic rows are filled by the shared helpers, the same ones applySlot
    // uses to write them back.
    fillAxisFields(ui, *item);
    fillStrikeFields(ui, *item);
    fillMagnetizationFields(ui, item->getMagnetization());
    ui.radius->setValue(distanceToDisplay(item->getRadius()));
    // This must follow every setValue, or a field filled later would count as edited.
    NumberField::rememberShownValues(this);
}

// The chooser always starts from the stored colour, not from one picked earlier in this
// editor run.
void EditCylinderItemUI::selectColorSlot() {
    chooseSwatchColor(item ? item->getColor() : workingColor, workingColor, ui.color);
}

void EditCylinderItemUI::snapAzimuthSlot() {
    // Without a window, the snap dialog gets no document.
    SnapAzimuthDialog::snap(this, window ? window->document() : nullptr, ui.azimuth);
}

void EditCylinderItemUI::applySlot() {
    if (!item)
        return;
    // Common fields go first, so views are notified of name, marks and colour before the geometry
    // changes.
    writeCommonFields(ui, workingColor, *item);
    writeAxisFields(ui, *item);
    // The radius is converted from the display unit only when the user changed it; otherwise the
    // stored radius is kept exactly.
    item->setRadius(editedOr(ui.radius, item->getRadius(), distanceFromDisplay));
    writeStrikeFields(ui, *item);
    writeMagnetizationFields(ui, *item);
}
