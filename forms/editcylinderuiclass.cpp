/*
 * Builds the cylinder item editor. A grid holds the name, the density, the axis point x, y and z,
 * the azimuth with a snap button, and the radius, with a unit label beside each number. Below it
 * come the Active and Visible boxes with a colour button, then Cancel and Apply. As in the cloud
 * form, named sets an object name and returns the widget, and the row lambdas fill columns 0 to 2
 * of one grid row. numberField takes a lower bound, so the radius alone can be limited to 0 and
 * up.
 */
#include "forms/editcylinderuiclass.h"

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

// Only the lower bound varies; the upper bound is 1e9, with four decimals and no step arrows.
QDoubleSpinBox* numberField(QDialog* dialog, const char* objectName, double minimum) {
    auto* field = named(new QDoubleSpinBox(dialog), objectName);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setDecimals(4);
    field->setRange(minimum, 1e9);
    return field;
}
} // namespace

void EditCylinderUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditCylinderUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Cylinder Item"));

    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    gridLayout = named(new QGridLayout(), "gridLayout");
    auto rowLabel = [&](int row, QLabel*& labelOut, const char* labelName, const char* text) {
        labelOut = named(new QLabel(QLatin1String(text), dialog), labelName);
        gridLayout->addWidget(labelOut, row, 0);
    };
    // Kept apart from numberRow so that the azimuth row, which is built by hand, can get its own
    // unit text.
    auto unitLabel = [&](int row, QLabel*& unit, const char* unitName, const char* text) {
        unit = named(new QLabel(QLatin1String(text), dialog), unitName);
        gridLayout->addWidget(unit, row, 2);
    };
    auto numberRow = [&](int row, QLabel*& labelOut, const char* labelName, const char* text,
                         QDoubleSpinBox*& field, const char* fieldName, QLabel*& unit,
                         const char* unitName, double minimum) {
        rowLabel(row, labelOut, labelName, text);
        field = numberField(dialog, fieldName, minimum);
        gridLayout->addWidget(field, row, 1);
        unitLabel(row, unit, unitName, "unit");
    };
    rowLabel(0, label, "label", "name");
    name = named(new QLineEdit(dialog), "name");
    gridLayout->addWidget(name, 0, 1, 1, 2);
    // The density accepts negative values down to -1e9.
    numberRow(1, label_2, "label_2", "density", density, "density", densityu, "densityu", -1e9);
    // axis point is a heading row; its coordinates fill rows 3 to 5.
    rowLabel(2, label_3, "label_3", "axis point");
    numberRow(3, label_4, "label_4", "x", x, "x", xu, "xu", -1e9);
    numberRow(4, label_5, "label_5", "y", y, "y", yu, "yu", -1e9);
    numberRow(5, label_6, "label_6", "z", z, "z", zu, "zu", -1e9);

    rowLabel(6, label_7, "label_7", "azimuth");
    azimuthLayout = named(new QHBoxLayout(), "azimuthLayout");
    // The azimuth range is -1e9 to 1e9, so values outside 0 to 360 degrees are accepted.
    azimuth = numberField(dialog, "azimuth", -1e9);
    snapazimuth = named(new QPushButton(QStringLiteral("..."), dialog), "snapazimuth");
    snapazimuth->setMaximumSize(23, 23);
    snapazimuth->setAutoDefault(false);
    azimuthLayout->addWidget(azimuth);
    azimuthLayout->addWidget(snapazimuth);
    // The azimuth layout takes only column 1, leaving column 2 for the deg. label.
    gridLayout->addLayout(azimuthLayout, 6, 1);
    unitLabel(6, azimuthu, "azimuthu", "deg.");

    // A minimum of 0 stops a negative radius from being entered.
    numberRow(7, label_8, "label_8", "radius", radius, "radius", radiusu, "radiusu", 0.0);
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
    // Return in a field must apply the form, never open a chooser.
    color->setAutoDefault(false);
    marksLayout->addWidget(color, 0, Qt::AlignTop);
    verticalLayout->addLayout(marksLayout);

    buttonLayout = named(new QHBoxLayout(), "buttonLayout");
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    applybutton = named(new QPushButton(QStringLiteral("Apply"), dialog), "applybutton");
    cancelbutton->setAutoDefault(false);
    // Return in a field triggers Apply. Cancel, the snap button and the colour button have
    // auto-default turned off, so focus on them does not take Return.
    applybutton->setDefault(true);
    buttonLayout->addWidget(cancelbutton);
    buttonLayout->addWidget(applybutton);
    verticalLayout->addLayout(buttonLayout);
}
