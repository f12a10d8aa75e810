// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/createmassuiclass.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Returns its argument, so a widget can be created, named and stored in one expression.
template <typename Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}
} // namespace

void CreateMassUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("CreateMassUIClass"));
    dialog->setWindowTitle(QStringLiteral("Create Mass Item"));
    // The fixed size keeps the user from resizing the chooser.
    dialog->setFixedSize(301, 141);

    gridLayout = named(new QGridLayout(dialog), "gridLayout");
    // The label and button pointers are references, so each call fills the member pointers it is
    // given; every widget is parented to the dialog, which owns it.
    auto addRow = [&](int row, QLabel*& rowLabel, const char* labelName, const char* text,
                      QPushButton*& button, const char* buttonName) {
        rowLabel = named(new QLabel(QLatin1String(text), dialog), labelName);
        button = named(new QPushButton(QStringLiteral("Create"), dialog), buttonName);
        gridLayout->addWidget(rowLabel, row, 0);
        gridLayout->addWidget(button, row, 1);
    };
    // There are four rows, 0 to 3, each with the kind's name in column 0 and its Create button in
    // column 1.
    addRow(0, label, "label", "Sphere", createSphere, "createSphere");
    addRow(1, label_2, "label_2", "Cylinder", createCylinder, "createCylinder");
    addRow(2, label_3, "label_3", "Polygon prism", createPolygonPrism, "createPolygonPrism");
    addRow(3, label_4, "label_4", "Cloud", createCloud, "createCloud");
}
