// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDoubleSpinBox>
#include <QValidator>

class QLineEdit;

// Takes what parseFiniteNumber reads within [bottom, top] (and an empty text when allowed).
// A text that may still become such a number ("-", "1e", "1e400" on its way to "1e40") is left
// as typed; anything else is refused as it is typed.
class NumberValidator : public QValidator {
public:
    NumberValidator(double bottom, double top, bool allowEmpty, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    double bottom;
    double top;
    bool allowEmpty;
};

// Colours a field while its text is no acceptable number and says why in its tooltip, so a
// refused value is seen before it is applied.
void markUnreadableNumbers(QLineEdit* field, const QString& toolTip);

// A number field of the forms: typed in the display unit as C's strtod reads it, shown with up
// to 12 significant digits. A value set by the program comes back bit for bit as long as the
// user leaves the text alone, so an editor opened and applied changes nothing.
class NumberField : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit NumberField(QWidget* parent = nullptr);

    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;

    // From now on isEdited() tells whether the value differs from the one shown now.
    void rememberShownValue() { shown = value(); }
    bool isEdited() const { return value() != shown; }
    bool isReadable() const;
    // Every NumberField under `form` remembers the value it shows.
    static void rememberShownValues(QWidget* form);
    // Whether every NumberField under `form` holds a readable number.
    static bool allReadable(const QWidget* form);
    // allReadable, and when not, a warning over `form` that says what to type.
    static bool confirmReadable(QWidget* form);
    // Whether `field` holds more than 0, and when not, a warning over `form` naming `what`.
    static bool confirmPositive(QWidget* form, const QDoubleSpinBox* field, const QString& what);

private:
    double shown = 0.0;
};

struct Point3D;

// A position from three distance fields, each edited one converted, the others as `current`.
Point3D editedPoint(const QDoubleSpinBox* x, const QDoubleSpinBox* y, const QDoubleSpinBox* z,
                    const Point3D& current);

// The model value for a field: its typed value converted to model units (none without
// `fromDisplay`) once the user changed it, else `current` untouched: a display unit and back
// need not give the same bits.
double editedOr(const QDoubleSpinBox* field, double current,
                double (*fromDisplay)(double) = nullptr);
