/*
 * A modal editor for a cylinder body. The constructor loads the item's name, flags, colour,
 * density, axis point, azimuth and radius into the form, turning lengths and density into display
 * units. Apply accepts the dialog, and the `accepted` signal runs applySlot, which writes every
 * field back in SI units. A colour picked meanwhile is held in `workingColor` and reaches the item
 * only on Apply. With a null item only the buttons are wired, and Apply changes nothing.
 */
#include "model/editcylinderitemui.h"

#include "model/cylinderitem.h"
#include "model/displayunits.h"
#include "model/snapazimuthdialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

EditCylinderItemUI::EditCylinderItemUI(QWidget* parent, CylinderItem* item, MainWindow* window)
    : QDialog(parent), item(item), window(window) {
    ui.setupUi(this);
    connect(ui.applybutton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui.cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    // Because the write-back hangs on `accepted`, Cancel (reject) leaves the item exactly as it
    // was.
    connect(this, &QDialog::accepted, this, &EditCylinderItemUI::applySlot);
    // Without an item the form keeps its designed defaults.
    if (!item)
        return;

    ui.densityu->setText(densityUnitLabel());
    for (QLabel* unit : {ui.xu, ui.yu, ui.zu, ui.radiusu})
        unit->setText(distanceUnitLabel());
    ui.name->setText(item->getName());
    ui.active->setChecked(item->isActive());
    ui.visible->setChecked(item->isVisible());
    workingColor = item->getColor();
    showSwatch(workingColor);
    connect(ui.color, &QPushButton::clicked, this, &EditCylinderItemUI::selectColorSlot);
    connect(ui.snapazimuth, &QPushButton::clicked, this, &EditCylinderItemUI::snapAzimuthSlot);

    // Shown in the display unit; applySlot undoes this with densityFromDisplay, so an unchanged
    // field writes back the stored value.
    ui.density->setValue(densityToDisplay(item->getDensity()));
    const Point3D axisPoint = item->getPosition();
    ui.x->setValue(distanceToDisplay(axisPoint.x));
    ui.y->setValue(distanceToDisplay(axisPoint.y));
    ui.z->setValue(distanceToDisplay(axisPoint.z));
    // The azimuth is shown as stored, with no unit conversion, and applySlot writes it back the
    // same way.
    ui.azimuth->setValue(item->getAzimuth());
    ui.radius->setValue(distanceToDisplay(item->getRadius()));
}

void EditCylinderItemUI::showSwatch(const QColor& swatch) {
    QPixmap pixmap(16, 16);
    pixmap.fill(swatch);
    ui.color->setIcon(QIcon(pixmap));
}

// The chooser always starts from the stored colour, not from one picked earlier in this
// editor run.
void EditCylinderItemUI::selectColorSlot() {
    const QColor initial = item ? item->getColor() : workingColor;
    const QColor chosen = QColorDialog::getColor(initial, nullptr, QString());
    // A cancelled colour dialog returns an invalid colour, which keeps any earlier pick.
    if (!chosen.isValid())
        return;
    workingColor = chosen;
    showSwatch(chosen);
}

void EditCylinderItemUI::snapAzimuthSlot() {
    // The snap changes only the azimuth spin box; the item takes the value on Apply.
    SnapAzimuthDialog::snap(this, window, ui.azimuth);
}

void EditCylinderItemUI::applySlot() {
    if (!item)
        return;
    item->setName(ui.name->text());
    item->setActive(ui.active->isChecked());
    item->setVisible(ui.visible->isChecked());
    // The colour written is the last one picked, or the stored colour if none was picked.
    item->setColor(workingColor);
    item->setDensity(densityFromDisplay(ui.density->value()));
    item->setPosition(Point3D(distanceFromDisplay(ui.x->value()),
                              distanceFromDisplay(ui.y->value()),
                              distanceFromDisplay(ui.z->value())));
    item->setAzimuth(ui.azimuth->value());
    item->setRadius(distanceFromDisplay(ui.radius->value()));
}
