// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/editpolygonprismuiclass.h"

#include "core/model/point3d.h"

#include <QColor>
#include <QDialog>

#include <vector>

class WindowServices;
class PolygonPrismItem;

// The modal editor of a polygon prism: fields on the left, the vertex table on the right,
// written back on Apply.
class EditPolygonPrismItemUI : public QDialog {
    Q_OBJECT

public:
    EditPolygonPrismItemUI(QWidget* parent, PolygonPrismItem* item, WindowServices* window);

public slots:
    void validateCell(int i, int j);
    void addVertex();
    void deleteRows();
    void selectColorSlot();
    void snapAzimuthSlot();
    void applySlot();
    // Reverses the rows, turning a counter-clockwise list clockwise.
    void reverseVertexOrder();

private:
    void setCell(int row, int column, const QString& text);
    // A corner coordinate in a cell, shown in the display unit with 12 digits.
    void setCornerCell(int row, int column, double metres);
    // The cell's coordinate in metres: exact while its text is as filled in, else as typed.
    double cellMetres(int row, int column) const;
    // Whether every vertex cell reads as a finite number.
    bool allCellsValid() const;
    // The table's corners in metres; only meaningful when allCellsValid().
    std::vector<Point3D> tableCorners() const;
    void showOrientation();
    // Apply: refuses, with a message, while a cell is not a number.
    void tryApply();

    PolygonPrismItem* item;
    WindowServices* window;
    QColor workingColor;
    EditPolygonPrismUIClass ui;
};
