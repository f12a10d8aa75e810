// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <limits>

class QDialog;
class QDoubleSpinBox;
class QLayout;
class QPushButton;
class QWidget;

// Sets a widget's object name in the same line that creates it.
template <typename Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}

// A number field of the item editors (a NumberField): typed in, without step arrows, from
// `minimum` up to the largest finite value.
QDoubleSpinBox* numberField(QWidget* parent, const char* objectName,
                            double minimum = -std::numeric_limits<double>::max());

// A button kept to 23x23 beside a field ("..." or the colour swatch); Return in a field must
// apply the form, never press it.
QPushButton* smallButton(QWidget* parent, const char* objectName, const QString& text = QString());

// The sizes a form sets fit the fonts of the platform it was drawn on; with larger fonts the
// window grows so that no text is clipped.
void growToFitText(QDialog* dialog, QLayout* layout);
