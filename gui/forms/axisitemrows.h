// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class FormGrid;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The rows of a body laid along a horizontal axis (cylinder, polygon prism): density, the
// axis point and the azimuth with its snap button, grid rows 1 to 6.
class AxisItemRows {
public:
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* density = nullptr;
    QLabel* densityu = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* x = nullptr;
    QLabel* xu = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* y = nullptr;
    QLabel* yu = nullptr;
    QLabel* label_6 = nullptr;
    QDoubleSpinBox* z = nullptr;
    QLabel* zu = nullptr;
    QLabel* label_7 = nullptr;
    QHBoxLayout* azimuthLayout = nullptr;
    QDoubleSpinBox* azimuth = nullptr;
    QPushButton* snapazimuth = nullptr;
    QLabel* azimuthu = nullptr;

protected:
    void setupAxisRows(const FormGrid& grid);
};
