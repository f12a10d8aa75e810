// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/fieldrows.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QDialog;
class QLabel;
class QPushButton;

// Form of the dialog that asks in which units an observation set file is written.
class ObservationSetUnitsUIClass {
public:
    void setupUi(QDialog* dialog);

    QLabel* label = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* acceleration = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* distance = nullptr;
    // What the set measures, and the Earth's field of a magnetic set.
    std::unique_ptr<FieldRows> field;
    QPushButton* okbutton = nullptr;
    QPushButton* cancelbutton = nullptr;
};
