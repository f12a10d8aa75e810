// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/editclouduiclass.h"

#include "gui/forms/formgrid.h"
#include "gui/forms/formrows.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void EditCloudUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditCloudUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Cloud Item"));
    dialog->setMinimumWidth(271);

    // The grid is created without a parent and joins verticalLayout only after all its rows are
    // placed; until then FormGrid gives each widget the dialog as its parent.
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    gridLayout = named(new QGridLayout(), "gridLayout");
    const FormGrid grid(dialog, gridLayout);
    // The name row comes first, and the cloud's own rows start at row 1.
    setupNameRow(grid);

    label_2 = grid.caption(1, "label_2", "source");
    sourceLayout = named(new QHBoxLayout(), "sourceLayout");
    source = named(new QLineEdit(dialog), "source");
    browse = smallButton(dialog, "browse", QStringLiteral("..."));
    sourceLayout->addWidget(source);
    sourceLayout->addWidget(browse);
    // The source field and the browse button span one row and two columns, 1 and 2.
    gridLayout->addLayout(sourceLayout, 1, 1, 1, 2);

    label_3 = grid.caption(2, "label_3", "unit");
    unit = named(new QComboBox(dialog), "unit");
    // The list holds m and ft, with m first, so m is selected at start.
    unit->addItems({QStringLiteral("m"), QStringLiteral("ft")});
    gridLayout->addWidget(unit, 2, 1);

    grid.numberRow(3, label_4, "label_4", "point mass", pointmass, "pointmass", pointmassu,
                   "pointmassu");
    label_5 = grid.caption(4, "label_5", "center");
    grid.numberRow(5, label_6, "label_6", "x", x, "x", xu, "xu");
    grid.numberRow(6, label_7, "label_7", "y", y, "y", yu, "yu");
    grid.numberRow(7, label_8, "label_8", "z", z, "z", zu, "zu");
    // A second grid view, shifted to column 3, puts the magnetic rows beside the others, starting
    // at row 3 here against row 1 in the cylinder form.
    setupMagnetizationRows(FormGrid(dialog, gridLayout, 3), 3, true);
    verticalLayout->addLayout(gridLayout);

    // The marks and then the buttons go under the grid in this order, which is the order they
    // appear top to bottom.
    setupMarks(dialog, verticalLayout);
    setupButtons(dialog, verticalLayout);
    // The magnetic rows beside the others make the form wider than its old minimum.
    growToFitText(dialog, verticalLayout);
}
