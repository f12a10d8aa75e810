// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/massitemform.h"

#include "gui/forms/formgrid.h"
#include "gui/forms/formrows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The caption goes in column 0, and the name spans columns 1 and 2, the field and unit columns.
// These are fixed columns, whatever the grid's firstColumn is.
void MassItemForm::setupNameRow(const FormGrid& grid) {
    label = grid.caption(0, "label", "name");
    name = named(new QLineEdit(grid.owner()), "name");
    grid.layout()->addWidget(name, 0, 1, 1, 2);
}

// The two checkboxes are stacked on the left, and the stretch pushes the colour swatch to the
// right edge, aligned to the top. Both marks start checked.
void MassItemForm::setupMarks(QWidget* parent, QBoxLayout* into) {
    marksLayout = named(new QHBoxLayout(), "marksLayout");
    checksLayout = named(new QVBoxLayout(), "checksLayout");
    active = named(new QCheckBox(QStringLiteral("Active"), parent), "active");
    active->setChecked(true);
    visible = named(new QCheckBox(QStringLiteral("Visible"), parent), "visible");
    visible->setChecked(true);
    checksLayout->addWidget(active);
    checksLayout->addWidget(visible);
    marksLayout->addLayout(checksLayout);
    marksLayout->addStretch();
    // The swatch has no text. The caller shows the colour as a 16x16 icon inside the 23x23 button.
    color = smallButton(parent, "color");
    color->setIconSize(QSize(16, 16));
    marksLayout->addWidget(color, 0, Qt::AlignTop);
    into->addLayout(marksLayout);
}

// Apply is the default button, so Return in a field applies the form. Cancel is not autoDefault,
// so giving it focus does not take that role from Apply.
void MassItemForm::setupButtons(QWidget* parent, QBoxLayout* into) {
    buttonLayout = named(new QHBoxLayout(), "buttonLayout");
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), parent), "cancelbutton");
    applybutton = named(new QPushButton(QStringLiteral("Apply"), parent), "applybutton");
    cancelbutton->setAutoDefault(false);
    applybutton->setDefault(true);
    buttonLayout->addWidget(cancelbutton);
    buttonLayout->addWidget(applybutton);
    into->addLayout(buttonLayout);
}
