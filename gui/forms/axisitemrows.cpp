// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/axisitemrows.h"

#include "gui/forms/formgrid.h"
#include "gui/forms/formrows.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

void AxisItemRows::setupAxisRows(const FormGrid& grid) {
    // Row 0 is left to the form's name row, which the editors set up first.
    grid.numberRow(1, label_2, "label_2", "density", density, "density", densityu, "densityu");
    label_3 = grid.caption(2, "label_3", "axis point");
    grid.numberRow(3, label_4, "label_4", "x", x, "x", xu, "xu");
    grid.numberRow(4, label_5, "label_5", "y", y, "y", yu, "yu");
    grid.numberRow(5, label_6, "label_6", "z", z, "z", zu, "zu");

    label_7 = grid.caption(6, "label_7", "azimuth");
    // The azimuth has no numberRow because its field shares the cell with the snap button in a
    // nested layout; its unit label still goes through grid.unit.
    azimuthLayout = named(new QHBoxLayout(), "azimuthLayout");
    azimuth = numberField(grid.owner(), "azimuth");
    snapazimuth = smallButton(grid.owner(), "snapazimuth", QStringLiteral("..."));
    azimuthLayout->addWidget(azimuth);
    azimuthLayout->addWidget(snapazimuth);
    // The nested layout sits in column 1 of row 6, so field and button together take the cell a
    // single number field would.
    grid.layout()->addLayout(azimuthLayout, 6, 1);
    azimuthu = grid.unit(6, "azimuthu", "deg.");
}
