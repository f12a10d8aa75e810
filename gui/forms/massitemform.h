// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class FormGrid;
class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The part every mass item editor form shares: the name row, the Active and Visible marks
// beside the colour swatch, and Cancel / Apply.
class MassItemForm {
public:
    QLabel* label = nullptr;
    QLineEdit* name = nullptr;
    QHBoxLayout* marksLayout = nullptr;
    QVBoxLayout* checksLayout = nullptr;
    QCheckBox* active = nullptr;
    QCheckBox* visible = nullptr;
    QPushButton* color = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* cancelbutton = nullptr;
    QPushButton* applybutton = nullptr;

protected:
    // Row 0 of the grid.
    void setupNameRow(const FormGrid& grid);
    void setupMarks(QWidget* parent, QBoxLayout* into);
    void setupButtons(QWidget* parent, QBoxLayout* into);
};
