// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/formrows.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QPushButton>

#include <algorithm>

QDoubleSpinBox* numberField(QWidget* parent, const char* objectName, double minimum) {
    auto* field = named(new QDoubleSpinBox(parent), objectName);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setDecimals(4);
    field->setRange(minimum, 1e9);
    return field;
}

QPushButton* smallButton(QWidget* parent, const char* objectName, const QString& text) {
    auto* button = named(new QPushButton(text, parent), objectName);
    button->setMaximumSize(23, 23);
    button->setAutoDefault(false);
    return button;
}

void growToFitText(QDialog* dialog, QLayout* layout) {
    layout->activate();
    dialog->setMinimumSize(dialog->minimumSize().expandedTo(layout->minimumSize()));
    const int width = std::max(dialog->width(), dialog->minimumWidth());
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->minimumSize().height();
    dialog->resize(dialog->size().expandedTo(QSize(width, height)));
}
