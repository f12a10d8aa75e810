// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/strikerows.h"

#include "gui/forms/formgrid.h"
#include "gui/forms/formrows.h"
#include "gui/forms/numberfield.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace {
// Builds one strike length input. An empty text is accepted and stands for an infinite length;
// anything else must read as a number of 0 or more.
QLineEdit* lengthField(QWidget* parent, const char* objectName, const QString& toolTip) {
    auto* field = named(new QLineEdit(parent), objectName);
    field->setPlaceholderText(QStringLiteral("infinite"));
    field->setToolTip(toolTip);
    // Lengths are typed like every other number of the editors: a point for decimals,
    // whatever the user's locale, and an exponent where wanted.
    field->setValidator(new NumberValidator(0.0, std::numeric_limits<double>::max(), true, field));
    markUnreadableNumbers(field, QStringLiteral("Not a length: type a number of 0 or more, such "
                                                "as 1200 or 1.2e3, or leave it empty."));
    field->setMinimumWidth(80);
    return field;
}
} // namespace

// Takes three grid rows: the caption alone on firstRow, ahead on firstRow + 1 and behind on
// firstRow + 2. With firstRow 5 these are rows 5, 6 and 7, so the caller leaves them free.
void StrikeRows::setupStrikeRows(const FormGrid& grid, int firstRow) {
    label_strike = grid.caption(firstRow, "label_strike", "strike length");
    label_strike->setToolTip(
        QStringLiteral("Leave both fields empty for a body that never ends along its strike."));
    label_ahead = grid.caption(firstRow + 1, "label_ahead", "ahead");
    strikeahead = lengthField(grid.owner(), "strikeahead",
                              QStringLiteral("From the axis point in the direction of the "
                                             "azimuth; empty for infinite."));
    // Both length fields are parented to the grid's owner and placed in column 1 of their row.
    grid.layout()->addWidget(strikeahead, firstRow + 1, 1);
    strikeaheadu = grid.unit(firstRow + 1, "strikeaheadu");
    label_behind = grid.caption(firstRow + 2, "label_behind", "behind");
    strikebehind = lengthField(grid.owner(), "strikebehind",
                               QStringLiteral("From the axis point against the direction of the "
                                              "azimuth; empty for infinite."));
    grid.layout()->addWidget(strikebehind, firstRow + 2, 1);
    strikebehindu = grid.unit(firstRow + 2, "strikebehindu");
}
