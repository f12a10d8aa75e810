// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/editsphereuiclass.h"

#include "gui/forms/formgrid.h"
#include "gui/forms/formrows.h"

#include <QDialog>
#include <QGridLayout>
#include <QVBoxLayout>

// Builds the sphere editor from top to bottom: the grid with the name in row 0 and density, x, y,
// z and radius in rows 1 to 5, then the marks and colour swatch, then Cancel and Apply. Creating
// the widgets in this order also sets the tab order.
void EditSphereUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditSphereUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Sphere Item"));
    dialog->setMinimumWidth(271);

    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    gridLayout = named(new QGridLayout(), "gridLayout");
    const FormGrid grid(dialog, gridLayout);
    setupNameRow(grid);
    grid.numberRow(1, label_2, "label_2", "density", density, "density", densityu, "densityu");
    grid.numberRow(2, label_3, "label_3", "x", x, "x", xu, "xu");
    grid.numberRow(3, label_4, "label_4", "y", y, "y", yu, "yu");
    grid.numberRow(4, label_5, "label_5", "z", z, "z", zu, "zu");
    // The radius alone gets a minimum of 0. The other rows keep the default bottom of -1e9.
    grid.numberRow(5, label_6, "label_6", "radius", radius, "radius", radiusu, "radiusu", 0.0);
    // The second FormGrid starts at column 3, so the magnetic rows fill columns 3 to 5 beside rows
    // 1 onward instead of below them.
    setupMagnetizationRows(FormGrid(dialog, gridLayout, 3), 1);
    verticalLayout->addLayout(gridLayout);

    setupMarks(dialog, verticalLayout);
    setupButtons(dialog, verticalLayout);
    // The magnetic rows beside the others make the form wider than its old minimum.
    growToFitText(dialog, verticalLayout);
}
