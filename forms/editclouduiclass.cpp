/*
 * Builds the cloud item editor. A grid holds the name, the source field with a browse button, the
 * length unit, the point mass and the centre x, y and z, with a unit label beside each number.
 * Below it come the Active and Visible boxes with a colour button, then Cancel and Apply. The
 * named helper sets an object name and returns the widget, so each widget is created and named in
 * one expression. The row lambdas put the label, field and unit in columns 0, 1 and 2 of a grid
 * row.
 */
#include "forms/editclouduiclass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
template <typename Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// Number fields have no step arrows, four decimals and a range of -1e9 to 1e9, so negative
// coordinates and masses are accepted.
QDoubleSpinBox* numberField(QDialog* dialog, const char* objectName) {
    auto* field = named(new QDoubleSpinBox(dialog), objectName);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setDecimals(4);
    field->setRange(-1e9, 1e9);
    return field;
}
} // namespace

void EditCloudUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditCloudUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Cloud Item"));
    dialog->setMinimumWidth(271);

    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    gridLayout = named(new QGridLayout(), "gridLayout");
    // The lambdas capture by reference, so each one writes the widget it creates into the member
    // passed in and adds it to gridLayout.
    auto rowLabel = [&](int row, QLabel*& labelOut, const char* labelName, const char* text) {
        labelOut = named(new QLabel(QLatin1String(text), dialog), labelName);
        gridLayout->addWidget(labelOut, row, 0);
    };
    auto numberRow = [&](int row, QLabel*& labelOut, const char* labelName, const char* text,
                         QDoubleSpinBox*& field, const char* fieldName, QLabel*& unitOut,
                         const char* unitName) {
        rowLabel(row, labelOut, labelName, text);
        field = numberField(dialog, fieldName);
        gridLayout->addWidget(field, row, 1);
        // Every unit label starts with the same placeholder text.
        unitOut = named(new QLabel(QStringLiteral("unit"), dialog), unitName);
        gridLayout->addWidget(unitOut, row, 2);
    };
    rowLabel(0, label, "label", "name");
    name = named(new QLineEdit(dialog), "name");
    // The name and source span columns 1 and 2, because they have no unit label.
    gridLayout->addWidget(name, 0, 1, 1, 2);

    rowLabel(1, label_2, "label_2", "source");
    sourceLayout = named(new QHBoxLayout(), "sourceLayout");
    source = named(new QLineEdit(dialog), "source");
    browse = named(new QPushButton(QStringLiteral("..."), dialog), "browse");
    browse->setMaximumSize(23, 23);
    // With auto-default off, browse does not take Return while it has focus.
    browse->setAutoDefault(false);
    sourceLayout->addWidget(source);
    sourceLayout->addWidget(browse);
    gridLayout->addLayout(sourceLayout, 1, 1, 1, 2);

    rowLabel(2, label_3, "label_3", "unit");
    unit = named(new QComboBox(dialog), "unit");
    // Index 0 is metres and index 1 is feet.
    unit->addItems({QStringLiteral("m"), QStringLiteral("ft")});
    gridLayout->addWidget(unit, 2, 1);

    numberRow(3, label_4, "label_4", "point mass", pointmass, "pointmass", pointmassu,
              "pointmassu");
    // center is a heading row with only a label; x, y and z fill rows 5 to 7.
    rowLabel(4, label_5, "label_5", "center");
    numberRow(5, label_6, "label_6", "x", x, "x", xu, "xu");
    numberRow(6, label_7, "label_7", "y", y, "y", yu, "yu");
    numberRow(7, label_8, "label_8", "z", z, "z", zu, "zu");
    verticalLayout->addLayout(gridLayout);

    marksLayout = named(new QHBoxLayout(), "marksLayout");
    checksLayout = named(new QVBoxLayout(), "checksLayout");
    active = named(new QCheckBox(QStringLiteral("Active"), dialog), "active");
    // Both boxes start checked.
    active->setChecked(true);
    visible = named(new QCheckBox(QStringLiteral("Visible"), dialog), "visible");
    visible->setChecked(true);
    checksLayout->addWidget(active);
    checksLayout->addWidget(visible);
    marksLayout->addLayout(checksLayout);
    marksLayout->addStretch();
    color = named(new QPushButton(dialog), "color");
    color->setMaximumSize(23, 23);
    color->setIconSize(QSize(16, 16));
    // Return in a field must apply the form, never open a chooser.
    color->setAutoDefault(false);
    marksLayout->addWidget(color, 0, Qt::AlignTop);
    verticalLayout->addLayout(marksLayout);

    buttonLayout = named(new QHBoxLayout(), "buttonLayout");
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    applybutton = named(new QPushButton(QStringLiteral("Apply"), dialog), "applybutton");
    cancelbutton->setAutoDefault(false);
    // Apply is the default button, so Return in a field triggers it. Cancel and the small buttons
    // have auto-default turned off, so they cannot take that role when they have focus.
    applybutton->setDefault(true);
    buttonLayout->addWidget(cancelbutton);
    buttonLayout->addWidget(applybutton);
    verticalLayout->addLayout(buttonLayout);
}
