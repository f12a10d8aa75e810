// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/axisitemrows.h"
#include "gui/forms/magnetizationrows.h"
#include "gui/forms/massitemform.h"
#include "gui/forms/strikerows.h"

class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;
class QVBoxLayout;
class QWidget;

// Form of the polygon prism editor: on the left the fields, marks, colour swatch and
// buttons; on the right the vertex table with its "+" button and the orientation note.
class EditPolygonPrismUIClass : public MassItemForm,
                                public MagnetizationRows,
                                public AxisItemRows,
                                public StrikeRows {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* dialogLayout = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* leftWidget = nullptr;
    QVBoxLayout* leftLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QWidget* rightWidget = nullptr;
    QVBoxLayout* rightLayout = nullptr;
    QHBoxLayout* tableLayout = nullptr;
    QPushButton* addvertex = nullptr;
    QTableWidget* vertices = nullptr;
    QLabel* note = nullptr;
    // Shown only while the corners run counter-clockwise.
    QWidget* orientationBox = nullptr;
    QLabel* orientationwarning = nullptr;
    QPushButton* reversevertices = nullptr;
};
