// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/fitting/propertyfit.h"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class StationSet;

// One sigma box per field the project measures, in the field's display unit: what each
// field's misfit counts in when fits add fields (or sets) together. A box is filled in from
// its sets' noise and follows it until the user types another value, which then stands for
// the noise of every set of that field.
class FieldSigmaBoxes : public QWidget {
    Q_OBJECT

public:
    explicit FieldSigmaBoxes(QWidget* parent);

    QLineEdit* box(FieldKind field) const { return boxes[static_cast<size_t>(field)]; }
    // Shows the boxes of the fields these sets measure and fills in what they give, keeping
    // what the user typed.
    void follow(const std::vector<const StationSet*>& sets);
    // The sigmas in SI, 0 where a box is as filled in or empty (the sets' own noise then);
    // what is wrong with a typed one goes to `error`.
    PropertyFit::FieldSigmas sigmas(QString& error) const;

signals:
    // A box was edited and left.
    void edited();

private:
    std::array<QLineEdit*, 3> boxes{};
    std::array<QLabel*, 3> labels{};
    // What each box was last filled in with from the sets.
    std::array<QString, 3> filled;
};
