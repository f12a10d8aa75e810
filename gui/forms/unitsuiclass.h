// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Form of the display units dialog: one combo box per quantity, Cancel and Apply.
class UnitsUIClass {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* acceleration = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* distance = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* density = nullptr;
    QLabel* label_6 = nullptr;
    QComboBox* mass = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* cancelbutton = nullptr;
    QPushButton* applybutton = nullptr;
};
