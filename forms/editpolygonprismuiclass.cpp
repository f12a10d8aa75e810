/*
 * Builds the polygon prism editor's widgets inside a given dialog and stores each one in a public
 * member of EditPolygonPrismUIClass, so the dialog code can fill and read them. A horizontal
 * splitter divides the window into two panes. The left pane holds a grid of labelled rows (name,
 * density, axis point x, y, z and azimuth, each with a unit label), the Active and Visible checks,
 * a colour swatch, and Cancel and Apply. The right pane holds a two-column vertex table with a "+"
 * button and a note. Every widget gets an object name equal to its member's name, and members stay
 * null until setupUi runs.
 */
#include "forms/editpolygonprismuiclass.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Sets the Qt object name and hands back the same pointer, so a widget can be created, named and
// assigned to its member in one expression.
template <typename Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// Number fields have no step arrows, show four decimals and accept values from -1e9 to 1e9;
// QDoubleSpinBox clamps typed values to that range.
QDoubleSpinBox* numberField(QWidget* parent, const char* objectName) {
    auto* field = named(new QDoubleSpinBox(parent), objectName);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setDecimals(4);
    field->setRange(-1e9, 1e9);
    return field;
}
} // namespace

void EditPolygonPrismUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditPolygonPrismUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Polygon Prism Item"));
    dialog->setMinimumSize(505, 306);

    // Because this layout is created with the dialog as its parent, it becomes the dialog's
    // top-level layout, and the splitter fills it.
    dialogLayout = named(new QVBoxLayout(dialog), "dialogLayout");
    splitter = named(new QSplitter(Qt::Horizontal, dialog), "splitter");
    dialogLayout->addWidget(splitter);

    // Creating a widget with the splitter as its parent adds it as the next pane. That makes
    // leftWidget pane 0 and rightWidget pane 1, which are the indexes that setStretchFactor and
    // setSizes use at the end.
    leftWidget = named(new QWidget(splitter), "leftWidget");
    leftLayout = named(new QVBoxLayout(leftWidget), "leftLayout");
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // The grid has no parent yet; the left layout takes ownership of it when it is added further
    // down.
    gridLayout = named(new QGridLayout(), "gridLayout");
    // The lambdas write each new widget through the reference parameter, so the member itself is
    // set. Labels go in column 0, fields in column 1 and units in column 2.
    auto rowLabel = [&](int row, QLabel*& labelOut, const char* labelName, const char* text) {
        labelOut = named(new QLabel(QLatin1String(text), leftWidget), labelName);
        gridLayout->addWidget(labelOut, row, 0);
    };
    auto unitLabel = [&](int row, QLabel*& unit, const char* unitName, const char* text) {
        unit = named(new QLabel(QLatin1String(text), leftWidget), unitName);
        gridLayout->addWidget(unit, row, 2);
    };
    auto numberRow = [&](int row, QLabel*& labelOut, const char* labelName, const char* text,
                         QDoubleSpinBox*& field, const char* fieldName, QLabel*& unit,
                         const char* unitName) {
        rowLabel(row, labelOut, labelName, text);
        field = numberField(leftWidget, fieldName);
        gridLayout->addWidget(field, row, 1);
        // Every number row gets the unit text "unit" here; only the azimuth row is given "deg.".
        unitLabel(row, unit, unitName, "unit");
    };
    rowLabel(0, label, "label", "name");
    name = named(new QLineEdit(leftWidget), "name");
    // The name field has no unit, so it spans columns 1 and 2.
    gridLayout->addWidget(name, 0, 1, 1, 2);
    numberRow(1, label_2, "label_2", "density", density, "density", densityu, "densityu");
    // Row 2 holds only a heading label, which covers the x, y and z rows below it.
    rowLabel(2, label_3, "label_3", "axis point");
    numberRow(3, label_4, "label_4", "x", x, "x", xu, "xu");
    numberRow(4, label_5, "label_5", "y", y, "y", yu, "yu");
    numberRow(5, label_6, "label_6", "z", z, "z", zu, "zu");
    rowLabel(6, label_7, "label_7", "azimuth");
    azimuthLayout = named(new QHBoxLayout(), "azimuthLayout");
    azimuth = numberField(leftWidget, "azimuth");
    // The small "..." button shares column 1 with the azimuth field through a nested horizontal
    // layout.
    snapazimuth = named(new QPushButton(QStringLiteral("..."), leftWidget), "snapazimuth");
    snapazimuth->setMaximumSize(23, 23);
    // Without this, Return in a field could press this button instead of Apply.
    snapazimuth->setAutoDefault(false);
    azimuthLayout->addWidget(azimuth);
    azimuthLayout->addWidget(snapazimuth);
    gridLayout->addLayout(azimuthLayout, 6, 1);
    unitLabel(6, azimuthu, "azimuthu", "deg.");
    leftLayout->addLayout(gridLayout);

    marksLayout = named(new QHBoxLayout(), "marksLayout");
    checksLayout = named(new QVBoxLayout(), "checksLayout");
    active = named(new QCheckBox(QStringLiteral("Active"), leftWidget), "active");
    // Both marks start checked, so a new item is active and visible unless the dialog code changes
    // them.
    active->setChecked(true);
    visible = named(new QCheckBox(QStringLiteral("Visible"), leftWidget), "visible");
    visible->setChecked(true);
    checksLayout->addWidget(active);
    checksLayout->addWidget(visible);
    marksLayout->addLayout(checksLayout);
    marksLayout->addStretch();
    color = named(new QPushButton(leftWidget), "color");
    color->setMaximumSize(23, 23);
    color->setIconSize(QSize(16, 16));
    // Return in a field must apply the form, never open a chooser or add a vertex.
    color->setAutoDefault(false);
    // Top alignment keeps the swatch level with the Active check rather than centred between the
    // two checks.
    marksLayout->addWidget(color, 0, Qt::AlignTop);
    leftLayout->addLayout(marksLayout);
    leftLayout->addStretch();

    buttonLayout = named(new QHBoxLayout(), "buttonLayout");
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), leftWidget), "cancelbutton");
    applybutton = named(new QPushButton(QStringLiteral("Apply"), leftWidget), "applybutton");
    cancelbutton->setAutoDefault(false);
    // Apply is the dialog's default button, so Return anywhere in the form clicks it.
    applybutton->setDefault(true);
    buttonLayout->addWidget(cancelbutton);
    buttonLayout->addWidget(applybutton);
    leftLayout->addLayout(buttonLayout);

    rightWidget = named(new QWidget(splitter), "rightWidget");
    rightLayout = named(new QVBoxLayout(rightWidget), "rightLayout");
    rightLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout = named(new QHBoxLayout(), "tableLayout");
    addvertex = named(new QPushButton(QStringLiteral("+"), rightWidget), "addvertex");
    addvertex->setMaximumSize(21, 21);
    addvertex->setAutoDefault(false);
    tableLayout->addWidget(addvertex, 0, Qt::AlignTop);
    // The table starts with zero rows and two columns, headed x and z.
    vertices = named(new QTableWidget(0, 2, rightWidget), "vertices");
    vertices->setHorizontalHeaderLabels({QStringLiteral("x"), QStringLiteral("z")});
    // Both columns stretch to share the table's width equally.
    vertices->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    vertices->setWordWrap(false);
    tableLayout->addWidget(vertices);
    rightLayout->addLayout(tableLayout);
    note = named(new QLabel(QStringLiteral("Vertices are relative to the axis point. Vertices must "
                                           "be in clockwise order, looking in the direction of "
                                           "azimuth."),
                            rightWidget),
                 "note");
    note->setWordWrap(true);
    rightLayout->addWidget(note);

    // The wide number fields would otherwise take the whole width from the table.
    for (QDoubleSpinBox* field : {density, x, y, z, azimuth})
        field->setMinimumWidth(80);
    // The Ignored horizontal policy drops the fields' size hints from the layout's width demands,
    // so a narrow left pane can shrink them down to the 80-pixel floor set just above.
    for (QDoubleSpinBox* field : {density, x, y, z, azimuth})
        field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The right pane never gets narrower than 200 pixels, which keeps both table columns usable.
    rightWidget->setMinimumWidth(200);
    // Equal stretch factors split any extra width evenly between the two panes when the dialog is
    // resized.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The starting split is 275 + 230 = 505 pixels, the same as the minimum dialog width set at
    // the top.
    splitter->setSizes({275, 230});
}
