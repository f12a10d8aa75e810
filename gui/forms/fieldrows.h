// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QObject;
class QWidget;

// What a set measures and the Earth's field of a magnetic set, asked the same way wherever a
// set is read or its field changed: the units dialog, the column import, the Earth's field
// dialog. The Earth's field rows take input only while the magnetic field is chosen.
class FieldRows {
public:
    using AddRow = std::function<void(const QString& label, QWidget* field)>;
    // Creates the rows under `parent` and hands each to `addRow`; without `withChoice` only the
    // Earth's field is asked (the set is magnetic already).
    FieldRows(QWidget* parent, const AddRow& addRow, bool withChoice = true);

    FieldKind kind() const;
    void show(FieldKind kind, const EarthField& earth);
    // The Earth's field as typed; nothing when the text is not one a survey can have met.
    std::optional<EarthField> earthField() const;
    // What to type instead, for the user.
    static QString earthFieldRule();
    // Runs `changed` whenever the choice or a typed value changes.
    void onChange(QObject* context, const std::function<void()>& changed) const;

    QComboBox* choice = nullptr;
    QLineEdit* intensity = nullptr;
    QLineEdit* inclination = nullptr;
    QLineEdit* declination = nullptr;
};
