// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class FormGrid;
class QLabel;
class QLineEdit;

// The two strike lengths of a body laid along a horizontal axis, measured from the axis point:
// ahead in the azimuth's direction, behind the opposite way. An empty field means the body
// never ends on that side.
class StrikeRows {
public:
    QLabel* label_strike = nullptr;
    QLabel* label_ahead = nullptr;
    QLineEdit* strikeahead = nullptr;
    QLabel* strikeaheadu = nullptr;
    QLabel* label_behind = nullptr;
    QLineEdit* strikebehind = nullptr;
    QLabel* strikebehindu = nullptr;

protected:
    // A caption row and the two length rows, from firstRow down.
    void setupStrikeRows(const FormGrid& grid, int firstRow);
};
