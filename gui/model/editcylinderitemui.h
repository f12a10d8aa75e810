// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/editcylinderuiclass.h"

#include <QColor>
#include <QDialog>

class CylinderItem;
class WindowServices;

// The modal editor of a cylinder: every field at once, written back on Apply.
class EditCylinderItemUI : public QDialog {
    Q_OBJECT

public:
    EditCylinderItemUI(QWidget* parent, CylinderItem* item, WindowServices* window);

public slots:
    void selectColorSlot();
    void snapAzimuthSlot();
    void applySlot();

private:
    CylinderItem* item;
    WindowServices* window;
    QColor workingColor;
    EditCylinderUIClass ui;
};
