// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/axisitemrows.h"
#include "gui/forms/magnetizationrows.h"
#include "gui/forms/massitemform.h"
#include "gui/forms/strikerows.h"

class QDialog;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// Form of the cylinder editor: name, density, axis point, azimuth with its snap button,
// radius, the strike lengths, the two marks, the colour swatch, Cancel and Apply.
class EditCylinderUIClass : public MassItemForm,
                            public MagnetizationRows,
                            public AxisItemRows,
                            public StrikeRows {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_8 = nullptr;
    QDoubleSpinBox* radius = nullptr;
    QLabel* radiusu = nullptr;
};
