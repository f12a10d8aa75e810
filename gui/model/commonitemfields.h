// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class MassItem;
class MassItemForm;
class QColor;
class QIcon;
class QPushButton;

// What a colour button shows: a 16x16 square of the colour.
QIcon colorSwatchIcon(const QColor& color);

// Shows the item's name, marks and colour in the part every editor form shares.
void fillCommonFields(const MassItemForm& form, const MassItem& item);

// Writes the shared fields back as name, active, visible, colour, in that order; each setter
// notifies on its own, so the order is what the views see.
void writeCommonFields(const MassItemForm& form, const QColor& color, MassItem& item);

// Offers a colour starting from `initial`; a choice becomes `working` and shows on `swatch`.
void chooseSwatchColor(const QColor& initial, QColor& working, QPushButton* swatch);
