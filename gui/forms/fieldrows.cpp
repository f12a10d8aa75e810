// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/fieldrows.h"

#include "core/model/earthfield.h"
#include "core/support/numbertext.h"
#include "gui/forms/formrows.h"
#include "gui/forms/numberfield.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <limits>

namespace {
// The order must match the combo items: index 0 is gravity, 1 is gradient and 2 is magnetic. Both
// kind() and show() translate between a combo index and a FieldKind through this table.
constexpr FieldKind kinds[] = {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic};

// Typed like every other number of the program: what strtod reads.
std::optional<double> typedNumber(const QLineEdit* edit) {
    // The optional is empty when parseFiniteNumber rejects the text, and earthField then gives
    // nothing for the whole field.
    return parseFiniteNumber(edit->text());
}

// Twelve digits: a value read from a project is shown as it was written.
QString shownNumber(double value) {
    return QString::number(value, 'g', 12);
}
} // namespace

FieldRows::FieldRows(QWidget* parent, const AddRow& addRow, bool withChoice) {
    // Without the choice, `choice` stays null. Every later method reads a null `choice` as a set
    // that is magnetic already.
    if (withChoice) {
        choice = named(new QComboBox(parent), "field");
        choice->addItems({QStringLiteral("Gravity gz"), QStringLiteral("Vertical gradient Tzz (E)"),
                          QStringLiteral("Magnetic anomaly \u0394T (nT)")});
        addRow(QStringLiteral("Field"), choice);
    }
    // Refused as it is typed and marked while out of range, as every number field is.
    constexpr double anything = std::numeric_limits<double>::max();
    const struct {
        QLineEdit** edit;
        const char* name;
        const char* label;
        const char* placeholder;
        double bottom;
        double top;
        const char* refusal;
    } rows[] = {{&intensity, "intensity", "Earth's field F (nT)", "e.g. 50000", 0.0, anything,
                 "Not an intensity: type a number above 0 nT, such as 48000 or 4.8e4."},
                {&inclination, "inclination", "Inclination I (\u00b0, down)", "-90 to 90", -90.0,
                 90.0, "Not an inclination: type degrees from -90 to 90, such as 62.5."},
                {&declination, "declination", "Declination D (\u00b0, from north)", "east positive",
                 -anything, anything, "Not a declination: type degrees, such as -3.2."}};
    // Each row is created, checked against its range, turned red while unreadable and handed to
    // addRow. With a choice, the rows start disabled because the combo opens on index 0, which is
    // gravity.
    for (const auto& r : rows) {
        *r.edit = named(new QLineEdit(parent), r.name);
        (*r.edit)->setPlaceholderText(QString::fromUtf8(r.placeholder));
        (*r.edit)->setValidator(new NumberValidator(r.bottom, r.top, false, *r.edit));
        markUnreadableNumbers(*r.edit, QString::fromUtf8(r.refusal));
        (*r.edit)->setEnabled(!choice);
        addRow(QString::fromUtf8(r.label), *r.edit);
    }
    // With no choice, the rows stay enabled and nothing needs connecting.
    if (!choice)
        return;
    // The Earth's field belongs to a magnetic set alone.
    QObject::connect(
        choice, QOverload<int>::of(&QComboBox::currentIndexChanged), parent,
        [edits = std::array<QLineEdit*, 3>{intensity, inclination, declination}](int index) {
            // The lambda holds copies of the three pointers. The clamp maps an index of -1, as
            // from an emptied combo, to 0 (gravity), which disables the rows.
            for (QLineEdit* edit : edits)
                edit->setEnabled(kinds[std::clamp(index, 0, 2)] == FieldKind::magnetic);
        });
}

FieldKind FieldRows::kind() const {
    // Without a combo the answer is always magnetic, which matches the fixed Earth's field rows.
    if (!choice)
        return FieldKind::magnetic;
    return kinds[std::clamp(choice->currentIndex(), 0, 2)];
}

// Selecting the combo item fires currentIndexChanged, which enables or disables the Earth's field
// rows. For a non-magnetic kind the three texts are left as they were.
void FieldRows::show(FieldKind kind, const EarthField& earth) {
    if (choice)
        choice->setCurrentIndex(static_cast<int>(
            std::find(std::begin(kinds), std::end(kinds), kind) - std::begin(kinds)));
    if (kind != FieldKind::magnetic)
        return;
    // Twelve significant digits: an intensity of 48123.4 is shown as "48123.4", not with long
    // binary tails.
    intensity->setText(shownNumber(earth.intensity));
    inclination->setText(shownNumber(earth.inclination));
    declination->setText(shownNumber(earth.declination));
}

// This reads the raw text, not the validator's verdict. All three numbers must parse and then pass
// isPossibleEarthField, and any failure gives nullopt.
std::optional<EarthField> FieldRows::earthField() const {
    const auto f = typedNumber(intensity), i = typedNumber(inclination),
               d = typedNumber(declination);
    if (!f || !i || !d)
        return std::nullopt;
    const EarthField earth{*f, *i, *d};
    if (!isPossibleEarthField(earth))
        return std::nullopt;
    return earth;
}

QString FieldRows::earthFieldRule() {
    return QStringLiteral("A magnetic set needs the Earth's field: an intensity above 0 nT, an "
                          "inclination from -90 to 90 degrees and a declination in degrees.");
}

// The lambdas ignore the index and text arguments. Each connection ends when `context` is
// destroyed.
void FieldRows::onChange(QObject* context, const std::function<void()>& changed) const {
    if (choice)
        QObject::connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), context,
                         [changed] { changed(); });
    for (QLineEdit* edit : {intensity, inclination, declination})
        QObject::connect(edit, &QLineEdit::textChanged, context, [changed] { changed(); });
}
