// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/magnetizationrows.h"
#include "gui/forms/massitemform.h"

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Form of the cloud editor: name, point file with its browse button and unit, point mass,
// centre, the two marks, the colour swatch, Cancel and Apply.
class EditCloudUIClass : public MassItemForm, public MagnetizationRows {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_2 = nullptr;
    QHBoxLayout* sourceLayout = nullptr;
    QLineEdit* source = nullptr;
    QPushButton* browse = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* unit = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* pointmass = nullptr;
    QLabel* pointmassu = nullptr;
    QLabel* label_5 = nullptr;
    QLabel* label_6 = nullptr;
    QDoubleSpinBox* x = nullptr;
    QLabel* xu = nullptr;
    QLabel* label_7 = nullptr;
    QDoubleSpinBox* y = nullptr;
    QLabel* yu = nullptr;
    QLabel* label_8 = nullptr;
    QDoubleSpinBox* z = nullptr;
    QLabel* zu = nullptr;
};
