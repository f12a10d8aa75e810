// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/displayunits.h"
#include "core/model/strikeextent.h"
#include "core/support/numbertext.h"
#include "gui/forms/strikerows.h"

#include <QLabel>
#include <QLineEdit>

// The strike lengths of a cylinder or prism in the editor's two fields, in display units; an
// empty field is an infinite side.

inline QString strikeFieldText(double metres) {
    return std::isinf(metres) ? QString() : QString::number(distanceToDisplay(metres), 'g', 12);
}

// A field left as it was shown keeps the exact stored length, so opening and applying an
// editor in feet does not nudge it; text that is no length keeps it too.
inline double strikeFieldLength(const QLineEdit* field, double current) {
    const QString text = field->text().trimmed();
    if (text == strikeFieldText(current))
        return current;
    if (text.isEmpty())
        return StrikeExtent::infinite;
    const auto typed = parseFiniteNumber(text);
    if (!typed)
        return current;
    const double metres = distanceFromDisplay(*typed);
    return StrikeExtent::isValidLength(metres) ? metres : current;
}

template <typename AxisItem> void fillStrikeFields(const StrikeRows& rows, const AxisItem& item) {
    const StrikeExtent extent = item.getStrikeExtent();
    rows.strikeahead->setText(strikeFieldText(extent.ahead));
    rows.strikebehind->setText(strikeFieldText(extent.behind));
    rows.strikeaheadu->setText(distanceUnitLabel());
    rows.strikebehindu->setText(distanceUnitLabel());
}

template <typename AxisItem> void writeStrikeFields(const StrikeRows& rows, AxisItem& item) {
    const StrikeExtent current = item.getStrikeExtent();
    StrikeExtent extent;
    extent.ahead = strikeFieldLength(rows.strikeahead, current.ahead);
    extent.behind = strikeFieldLength(rows.strikebehind, current.behind);
    if (extent != current)
        item.setStrikeExtent(extent);
}
