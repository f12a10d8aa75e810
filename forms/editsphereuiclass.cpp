/*
 * Builds the sphere editor's widgets inside a given dialog and stores each one in a public member
 * of EditSphereUIClass. Everything sits in one vertical stack: a grid of name, density, x, y, z
 * and radius rows with unit labels, then the Active and Visible checks beside a colour swatch,
 * then Cancel and Apply. All widgets are parented directly to the dialog and named after their
 * members.
 */
#include "forms/editsphereuiclass.h"

#include <QCheckBox>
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

// The caller chooses the lower bound, while the upper bound is always 1e9. Values typed outside
// the range are clamped by QDoubleSpinBox.
QDoubleSpinBox* numberField(QDialog* dialog, const char* objectName, double minimum) {
    auto* field = named(new QDoubleSpinBox(dialog), objectName);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setDecimals(4);
    field->setRange(minimum, 1e9);
    return field;
}
} // namespace

void EditSphereUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditSphereUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Sphere Item"));
    // Only a minimum width is set; the height follows from the layout.
    dialog->setMinimumWidth(271);

    // Creating this layout with the dialog as its parent makes it the dialog's top-level layout.
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    gridLayout = named(new QGridLayout(), "gridLayout");
    auto rowLabel = [&](int row, QLabel*& labelOut, const char* labelName, const char* text) {
        labelOut = named(new QLabel(QLatin1String(text), dialog), labelName);
        gridLayout->addWidget(labelOut, row, 0);
    };
    // Each call fills three members at once (the label, the field and the unit label) in columns
    // 0, 1 and 2 of the given row.
    auto numberRow = [&](int row, QLabel*& labelOut, const char* labelName, const char* text,
                         QDoubleSpinBox*& field, const char* fieldName, QLabel*& unit,
                         const char* unitName, double minimum) {
        rowLabel(row, labelOut, labelName, text);
        field = numberField(dialog, fieldName, minimum);
        unit = named(new QLabel(QStringLiteral("unit"), dialog), unitName);
        gridLayout->addWidget(field, row, 1);
        gridLayout->addWidget(unit, row, 2);
    };
    rowLabel(0, label, "label", "name");
    name = named(new QLineEdit(dialog), "name");
    gridLayout->addWidget(name, 0, 1, 1, 2);
    numberRow(1, label_2, "label_2", "density", density, "density", densityu, "densityu", -1e9);
    numberRow(2, label_3, "label_3", "x", x, "x", xu, "xu", -1e9);
    numberRow(3, label_4, "label_4", "y", y, "y", yu, "yu", -1e9);
    numberRow(4, label_5, "label_5", "z", z, "z", zu, "zu", -1e9);
    // The radius field's floor is 0, so a negative radius cannot be entered; the other number
    // fields allow values down to -1e9.
    numberRow(5, label_6, "label_6", "radius", radius, "radius", radiusu, "radiusu", 0.0);
    verticalLayout->addLayout(gridLayout);

    marksLayout = named(new QHBoxLayout(), "marksLayout");
    checksLayout = named(new QVBoxLayout(), "checksLayout");
    active = named(new QCheckBox(QStringLiteral("Active"), dialog), "active");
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
    // Return in a field must apply the form, never open the colour chooser.
    color->setAutoDefault(false);
    // Top alignment keeps the swatch level with the Active check.
    marksLayout->addWidget(color, 0, Qt::AlignTop);
    verticalLayout->addLayout(marksLayout);

    buttonLayout = named(new QHBoxLayout(), "buttonLayout");
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    applybutton = named(new QPushButton(QStringLiteral("Apply"), dialog), "applybutton");
    cancelbutton->setAutoDefault(false);
    // Apply is the default button, so Return in a field clicks it, and Cancel cannot take over
    // that role.
    applybutton->setDefault(true);
    buttonLayout->addWidget(cancelbutton);
    buttonLayout->addWidget(applybutton);
    verticalLayout->addLayout(buttonLayout);
}
