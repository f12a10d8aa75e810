// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/editclouduiclass.h"

#include <QColor>
#include <QDialog>

class CloudItem;
class WindowServices;

// The modal editor of a point cloud; Apply rereads the point file.
class EditCloudItemUI : public QDialog {
    Q_OBJECT

public:
    EditCloudItemUI(QWidget* parent, CloudItem* item, WindowServices* window);

    // What the browse button does once a file is chosen: puts the file's path into the
    // source field, relative to the project folder if the user asks for it.
    void useSourceFile(const QString& absolutePath);

public slots:
    void selectColorSlot();
    void setSourceSlot();
    void applySlot();

private:
    CloudItem* item;
    WindowServices* window;
    QColor workingColor;
    EditCloudUIClass ui;
};
