// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/commonitemfields.h"

#include "core/model/massitem.h"
#include "gui/forms/massitemform.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

// A 16×16 pixmap filled with the colour, used as a button icon.
QIcon colorSwatchIcon(const QColor& color) {
    QPixmap swatch(16, 16);
    swatch.fill(color);
    return QIcon(swatch);
}

void fillCommonFields(const MassItemForm& form, const MassItem& item) {
    form.name->setText(item.getName());
    form.active->setChecked(item.isActive());
    form.visible->setChecked(item.isVisible());
    form.color->setIcon(colorSwatchIcon(item.getColor()));
}

// The colour is passed in separately because the button holds only its icon, not the colour.
void writeCommonFields(const MassItemForm& form, const QColor& color, MassItem& item) {
    item.setName(form.name->text());
    item.setActive(form.active->isChecked());
    item.setVisible(form.visible->isChecked());
    item.setColor(color);
}

// An invalid colour, which the dialog returns on Cancel, leaves both the working colour and the
// swatch as they were.
void chooseSwatchColor(const QColor& initial, QColor& working, QPushButton* swatch) {
    const QColor chosen = QColorDialog::getColor(initial, nullptr, QString());
    if (!chosen.isValid())
        return;
    working = chosen;
    swatch->setIcon(colorSwatchIcon(chosen));
}
