// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/formgrid.h"

#include "gui/forms/formrows.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

// The caption goes in the grid's first column. Its text is taken as Latin-1, so captions needing
// other characters are reset later with setText.
QLabel* FormGrid::caption(int row, const char* objectName, const char* text) const {
    auto* label = named(new QLabel(QLatin1String(text), parent), objectName);
    grid->addWidget(label, row, first);
    return label;
}

// The unit goes two columns to the right, after the field.
QLabel* FormGrid::unit(int row, const char* objectName, const char* text) const {
    auto* label = named(new QLabel(QLatin1String(text), parent), objectName);
    grid->addWidget(label, row, first + 2);
    return label;
}

// The caption, field and unit are created in that order and written back through the reference
// parameters. With first = 3, they land in columns 3, 4 and 5 of `row`.
void FormGrid::numberRow(int row, QLabel*& captionLabel, const char* captionName, const char* text,
                         QDoubleSpinBox*& field, const char* fieldName, QLabel*& unitLabel,
                         const char* unitName, double minimum) const {
    captionLabel = caption(row, captionName, text);
    field = numberField(parent, fieldName, minimum);
    grid->addWidget(field, row, first + 1);
    unitLabel = unit(row, unitName);
}
