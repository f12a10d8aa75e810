// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/numberfield.h"

#include "core/files/realtext.h"
#include "core/model/displayunits.h"
#include "core/model/point3d.h"
#include "core/support/numbertext.h"

#include <QLineEdit>
#include <QMessageBox>

#include <cfloat>
#include <limits>

NumberValidator::NumberValidator(double bottom, double top, bool allowEmpty, QObject* parent)
    : QValidator(parent), bottom(bottom), top(top), allowEmpty(allowEmpty) {}

// Empty text is Acceptable only with allowEmpty. Otherwise it is Intermediate, so it can still be
// typed into but fails hasAcceptableInput. With bottom 0, "-3" is refused at the keystroke, while
// "48000" is Acceptable.
QValidator::State NumberValidator::validate(QString& input, int&) const {
    if (input.trimmed().isEmpty())
        return allowEmpty ? Acceptable : Intermediate;
    // Where no value below zero is taken, a minus sign is not even typed.
    if (bottom >= 0.0 && input.trimmed().startsWith(QLatin1Char('-')))
        return Invalid;
    // A finite value outside [bottom, top] stays Intermediate. It stays in the field and is marked
    // red, rather than being refused.
    if (const auto value = parseFiniteNumber(input))
        return *value >= bottom && *value <= top ? Acceptable : Intermediate;
    // Text that couldBecomeNumber accepts stays Intermediate so it can be finished. Any other text
    // is refused at the keystroke.
    return couldBecomeNumber(input) ? Intermediate : Invalid;
}

void markUnreadableNumbers(QLineEdit* field, const QString& toolTip) {
    // The tooltip at call time is kept as the tip to restore once the text is readable again.
    const QString normalTip = field->toolTip();
    const auto show = [field, normalTip, toolTip] {
        const bool readable = field->hasAcceptableInput();
        field->setStyleSheet(readable ? QString()
                                      : QStringLiteral("background-color: rgb(255, 190, 190);"));
        field->setToolTip(readable ? normalTip : toolTip);
    };
    // The marking reacts only to textChanged, so the field shows its state after the first change
    // of text.
    QObject::connect(field, &QLineEdit::textChanged, field, show);
}

NumberField::NumberField(QWidget* parent) : QDoubleSpinBox(parent) {
    // Enough decimals that setting a value keeps every bit of it; the text shows 12 digits.
    setDecimals(DBL_MAX_10_EXP + DBL_DIG);
    // The range is set after the decimals, since the spin box rounds its bounds to the decimals
    // too.
    setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    markUnreadableNumbers(lineEdit(),
                          QStringLiteral("Not a number: type digits with a point for decimals "
                                         "and e for a power of ten, such as 2670 or 8e2."));
}

QValidator::State NumberField::validate(QString& text, int& pos) const {
    // The validator is built from the field's own minimum and maximum, and empty text is never
    // acceptable.
    return NumberValidator(minimum(), maximum(), false, nullptr).validate(text, pos);
}

// The shown text of the value held reads back as that very value, not as its 12 digits.
double NumberField::valueFromText(const QString& text) const {
    // A value such as 0.1 + 0.2 is shown with 12 digits as 0.3. Parsing that text would give a
    // different double, so the stored value is kept while its text is unchanged.
    if (text == textFromValue(value()))
        return value();
    // Text that does not parse leaves the value as it was.
    return parseFiniteNumber(text).value_or(value());
}

QString NumberField::textFromValue(double value) const {
    return realText(value, 12);
}

bool NumberField::isReadable() const {
    return lineEdit()->hasAcceptableInput();
}

// findChildren searches recursively, so NumberFields in nested widgets are included too.
void NumberField::rememberShownValues(QWidget* form) {
    for (NumberField* field : form->findChildren<NumberField*>())
        field->rememberShownValue();
}

bool NumberField::allReadable(const QWidget* form) {
    // This stops at the first field whose text is not acceptable.
    for (const NumberField* field : form->findChildren<NumberField*>())
        if (!field->isReadable())
            return false;
    return true;
}

bool NumberField::confirmReadable(QWidget* form) {
    // When every field is readable, nothing is shown.
    if (allReadable(form))
        return true;
    QMessageBox::warning(form, QStringLiteral("Tellurix"),
                         QStringLiteral("A field marked red holds no number. Type a number such "
                                        "as 2670, -0.5 or 8e2, then apply again."));
    return false;
}

bool NumberField::confirmPositive(QWidget* form, const QDoubleSpinBox* field, const QString& what) {
    // Zero and negative values are both refused. The placeholder %1 appears twice in the message,
    // and arg fills both.
    if (field->value() > 0.0)
        return true;
    QMessageBox::warning(form, QStringLiteral("Tellurix"),
                         QStringLiteral("A body of %1 0 has no volume and no effect. Give it a "
                                        "%1 of more than 0, then apply again.")
                             .arg(what));
    return false;
}

// A NumberField that reports isEdited false gives back `current` unchanged, without a round trip
// through the display unit. A plain QDoubleSpinBox is always read. A null fromDisplay takes the
// shown value as it is.
double editedOr(const QDoubleSpinBox* field, double current, double (*fromDisplay)(double)) {
    const auto* number = qobject_cast<const NumberField*>(field);
    if (number && !number->isEdited())
        return current;
    return fromDisplay ? fromDisplay(field->value()) : field->value();
}

Point3D editedPoint(const QDoubleSpinBox* x, const QDoubleSpinBox* y, const QDoubleSpinBox* z,
                    const Point3D& current) {
    // Each coordinate is decided separately, so editing only z keeps the stored x and y exactly.
    return Point3D(editedOr(x, current.x, distanceFromDisplay),
                   editedOr(y, current.y, distanceFromDisplay),
                   editedOr(z, current.z, distanceFromDisplay));
}
