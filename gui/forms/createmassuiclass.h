// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;

// Form of the kind chooser: one "Create" button per kind of mass item.
class CreateMassUIClass {
public:
    void setupUi(QDialog* dialog);

    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QPushButton* createSphere = nullptr;
    QLabel* label_2 = nullptr;
    QPushButton* createCylinder = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* createPolygonPrism = nullptr;
    QLabel* label_4 = nullptr;
    QPushButton* createCloud = nullptr;
};
