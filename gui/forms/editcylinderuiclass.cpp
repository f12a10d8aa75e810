// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/editcylinderuiclass.h"

#include "gui/forms/formgrid.h"
#include "gui/forms/formrows.h"

#include <QDialog>
#include <QGridLayout>
#include <QVBoxLayout>

void EditCylinderUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditCylinderUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Cylinder Item"));

    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    gridLayout = named(new QGridLayout(), "gridLayout");
    const FormGrid grid(dialog, gridLayout);
    setupNameRow(grid);
    // The axis rows fill rows 1 to 6, so the radius takes row 7 and the strike rows start at 8.
    setupAxisRows(grid);
    grid.numberRow(7, label_8, "label_8", "radius", radius, "radius", radiusu, "radiusu", 0.0);
    setupStrikeRows(grid, 8);
    // The magnetic rows start at row 1 of the shifted grid, beside the name and axis rows.
    setupMagnetizationRows(FormGrid(dialog, gridLayout, 3), 1);
    verticalLayout->addLayout(gridLayout);

    // The marks and the buttons go below the grid, in that order.
    setupMarks(dialog, verticalLayout);
    setupButtons(dialog, verticalLayout);
    // The magnetic rows beside the others make the form wider than its old minimum.
    growToFitText(dialog, verticalLayout);
}
