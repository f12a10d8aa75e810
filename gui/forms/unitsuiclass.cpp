// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/unitsuiclass.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Sets the Qt object name and returns the same pointer with its type kept, so creating and naming
// fit in one assignment.
template <typename Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}
} // namespace

void UnitsUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("UnitsUIClass"));
    dialog->setWindowTitle(QStringLiteral("Display units"));
    dialog->resize(307, 297);
    dialog->setMinimumSize(300, 170);

    // Parented to the dialog, so it becomes the dialog's top layout.
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    // The dialog's minimum and maximum size follow the layout's, so it cannot be made smaller than
    // its rows need.
    verticalLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    label = named(new QLabel(QStringLiteral("Choose which units you would like to work in. "
                                            "Changing units here does not modify your data, "
                                            "only the units in which your data is displayed."),
                             dialog),
                  "label");
    label->setWordWrap(true);
    verticalLayout->addWidget(label);

    gridLayout = named(new QGridLayout(), "gridLayout");
    // Takes the label and combo members by reference, so each call assigns the members themselves.
    // `row` is the grid row, with the label in column 0 and the combo in column 1.
    auto addRow = [&](int row, QLabel*& rowLabel, const char* labelName, const char* text,
                      QComboBox*& combo, const char* comboName, const char* placeholder) {
        rowLabel = named(new QLabel(QLatin1String(text), dialog), labelName);
        rowLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        combo = named(new QComboBox(dialog), comboName);
        // The placeholder is index 0, so any unit appended after it lands at index 1 or above.
        combo->addItem(QLatin1String(placeholder));
        gridLayout->addWidget(rowLabel, row, 0);
        gridLayout->addWidget(combo, row, 1);
    };
    addRow(0, label_3, "label_3", "Acceleration", acceleration, "acceleration",
           "[Select acceleration unit]");
    addRow(1, label_4, "label_4", "Distance", distance, "distance", "[Select distance unit]");
    addRow(2, label_5, "label_5", "Density", density, "density", "[Select density unit]");
    addRow(3, label_6, "label_6", "Mass", mass, "mass", "[Select mass unit]");
    // The spacer on row 4, under the four quantity rows, takes the spare height so those rows stay
    // at the top.
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4,
                        0);
    verticalLayout->addLayout(gridLayout);

    horizontalLayout = named(new QHBoxLayout(), "horizontalLayout");
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    applybutton = named(new QPushButton(QStringLiteral("Apply"), dialog), "applybutton");
    horizontalLayout->addWidget(cancelbutton);
    horizontalLayout->addWidget(applybutton);
    // The trailing spacer keeps Cancel and Apply at the left.
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
}
