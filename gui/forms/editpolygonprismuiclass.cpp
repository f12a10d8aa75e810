// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/editpolygonprismuiclass.h"

#include "gui/forms/formgrid.h"
#include "gui/forms/formrows.h"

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

void EditPolygonPrismUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("EditPolygonPrismUIClass"));
    dialog->setWindowTitle(QStringLiteral("Edit Polygon Prism Item"));
    // The minimum width of 900 equals the splitter's initial sizes, 670 plus 230.
    dialog->setMinimumSize(900, 306);

    dialogLayout = named(new QVBoxLayout(dialog), "dialogLayout");
    // The form goes on the left side of the splitter and the vertex table on the right.
    splitter = named(new QSplitter(Qt::Horizontal, dialog), "splitter");
    dialogLayout->addWidget(splitter);

    leftWidget = named(new QWidget(splitter), "leftWidget");
    leftLayout = named(new QVBoxLayout(leftWidget), "leftLayout");
    // With zero margins, both sides line up with the dialog's own margins.
    leftLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout = named(new QGridLayout(), "gridLayout");
    const FormGrid grid(leftWidget, gridLayout);
    setupNameRow(grid);
    setupAxisRows(grid);
    // A prism has no radius row, so the strike rows follow the axis rows (1 to 6) directly at row
    // 7.
    setupStrikeRows(grid, 7);
    setupMagnetizationRows(FormGrid(leftWidget, gridLayout, 3), 1);
    leftLayout->addLayout(gridLayout);

    setupMarks(leftWidget, leftLayout);
    // The stretch pushes the buttons to the bottom of the left side, below the marks.
    leftLayout->addStretch();
    setupButtons(leftWidget, leftLayout);

    rightWidget = named(new QWidget(splitter), "rightWidget");
    rightLayout = named(new QVBoxLayout(rightWidget), "rightLayout");
    rightLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout = named(new QHBoxLayout(), "tableLayout");
    addvertex = named(new QPushButton(QStringLiteral("+"), rightWidget), "addvertex");
    // The cap keeps the + button at 21 by 21 pixels beside the table.
    addvertex->setMaximumSize(21, 21);
    addvertex->setToolTip(QStringLiteral("Add a vertex (a copy of the last one)"));
    // Return in a field must apply the form, never add a vertex.
    addvertex->setAutoDefault(false);
    // AlignTop keeps the button level with the table's top rather than centred along its height.
    tableLayout->addWidget(addvertex, 0, Qt::AlignTop);
    // The table starts with no rows and has two columns, x and z.
    vertices = named(new QTableWidget(0, 2, rightWidget), "vertices");
    vertices->setHorizontalHeaderLabels({QStringLiteral("x"), QStringLiteral("z")});
    // Both columns share the table's width equally.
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
    orientationBox = named(new QWidget(rightWidget), "orientationBox");
    auto* orientationLayout = new QHBoxLayout(orientationBox);
    orientationLayout->setContentsMargins(0, 0, 0, 0);
    orientationwarning =
        named(new QLabel(QStringLiteral("These vertices run counter-clockwise: the prism's "
                                        "effect has the opposite sign."),
                         orientationBox),
              "orientationwarning");
    orientationwarning->setWordWrap(true);
    orientationwarning->setStyleSheet(QStringLiteral("color: #b00000"));
    reversevertices =
        named(new QPushButton(QStringLiteral("Reverse order"), orientationBox), "reversevertices");
    // This has the same reason as addvertex: Return in a field must not reverse the vertices.
    reversevertices->setAutoDefault(false);
    orientationLayout->addWidget(orientationwarning, 1);
    orientationLayout->addWidget(reversevertices, 0, Qt::AlignTop);
    // The warning and its button start hidden.
    orientationBox->setVisible(false);
    rightLayout->addWidget(orientationBox);

    // The wide number fields would otherwise take the whole width from the table.
    const auto numbers = {density,
                          x,
                          y,
                          z,
                          azimuth,
                          susceptibility,
                          remanentIntensity,
                          remanentInclination,
                          remanentDeclination};
    // The fields keep a floor of 80 pixels, and with the Ignored horizontal policy their size hint
    // no longer widens the left side, so they shrink toward that floor instead.
    for (QDoubleSpinBox* field : numbers)
        field->setMinimumWidth(80);
    for (QDoubleSpinBox* field : numbers)
        field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The strike length edits get the same policy, so they do not widen the left side either.
    for (QLineEdit* field : {strikeahead, strikebehind})
        field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The table side never narrows below 200 pixels.
    rightWidget->setMinimumWidth(200);
    // Equal stretch factors make both sides grow alike when the dialog is resized.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // These starting widths sum to the 900 minimum; when the dialog is wider, the splitter scales
    // them to the actual width.
    splitter->setSizes({670, 230});
}
