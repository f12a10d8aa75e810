// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/magnetizationrows.h"
#include "gui/forms/massitemform.h"

class QDialog;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// Form of the sphere editor: name, density, centre and radius with their units, the two
// marks, the colour swatch, Cancel and Apply.
class EditSphereUIClass : public MassItemForm, public MagnetizationRows {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* density = nullptr;
    QLabel* densityu = nullptr;
    QLabel* label_3 = nullptr;
    QDoubleSpinBox* x = nullptr;
    QLabel* xu = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* y = nullptr;
    QLabel* yu = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* z = nullptr;
    QLabel* zu = nullptr;
    QLabel* label_6 = nullptr;
    QDoubleSpinBox* radius = nullptr;
    QLabel* radiusu = nullptr;
};
