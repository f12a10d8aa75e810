// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QWidget;

// The caption / field / unit columns of an item editor's grid. Every widget it makes is a
// child of one parent and is made in the order the rows are built, which is the tab order.
class FormGrid {
public:
    // `firstColumn` places the three columns beside others of the same grid.
    FormGrid(QWidget* parent, QGridLayout* grid, int firstColumn = 0)
        : parent(parent), grid(grid), first(firstColumn) {}

    QWidget* owner() const { return parent; }
    QGridLayout* layout() const { return grid; }

    QLabel* caption(int row, const char* objectName, const char* text) const;
    // The editors replace the placeholder text with the display unit.
    QLabel* unit(int row, const char* objectName, const char* text = "unit") const;
    void numberRow(int row, QLabel*& captionLabel, const char* captionName, const char* text,
                   QDoubleSpinBox*& field, const char* fieldName, QLabel*& unitLabel,
                   const char* unitName, double minimum = -1e9) const;

private:
    QWidget* parent;
    QGridLayout* grid;
    int first;
};
