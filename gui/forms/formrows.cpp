// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/formrows.h"

#include "gui/forms/numberfield.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QPushButton>

#include <algorithm>

QDoubleSpinBox* numberField(QWidget* parent, const char* objectName, double minimum) {
    // NumberField starts with the full finite range. setMinimum raises only the bottom, so the top
    // stays the largest finite double.
    auto* field = named(new NumberField(parent), objectName);
    field->setMinimum(minimum);
    return field;
}

QPushButton* smallButton(QWidget* parent, const char* objectName, const QString& text) {
    auto* button = named(new QPushButton(text, parent), objectName);
    button->setMaximumSize(23, 23);
    // Without autoDefault, the button does not become the default when it takes focus, so Return
    // still reaches the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

void growToFitText(QDialog* dialog, QLayout* layout) {
    // activate() computes the layout's minimum now, before the dialog is shown.
    layout->activate();
    dialog->setMinimumSize(dialog->minimumSize().expandedTo(layout->minimumSize()));
    const int width = std::max(dialog->width(), dialog->minimumWidth());
    // With wrapped labels the layout has height-for-width, and the height is what the text needs
    // at the chosen width.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->minimumSize().height();
    // expandedTo only grows the window and never shrinks a size already set.
    dialog->resize(dialog->size().expandedTo(QSize(width, height)));
}
