// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/fitting/fieldsigmaboxes.h"

#include "core/model/displayunits.h"
#include "core/observations/stationset.h"
#include "core/support/numbertext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace {
// The three fields every loop here visits; each is cast to size_t to index the three-slot arrays
// of boxes, labels and filled texts, so their enum values must stay below 3.
constexpr FieldKind kFields[] = {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic};

// Upper-cases only the first character, e.g. "abc" becomes "Abc"; an empty text is returned
// unchanged because text[0] would not exist.
QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
} // namespace

// One label and one line edit per field in a row without margins; the labels stay empty until
// follow() fills them in and hides the fields no set measures.
FieldSigmaBoxes::FieldSigmaBoxes(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (FieldKind field : kFields) {
        const auto f = static_cast<size_t>(field);
        labels[f] = new QLabel(this);
        boxes[f] = new QLineEdit(this);
        boxes[f]->setObjectName(QStringLiteral("sigma ") + fieldName(field));
        boxes[f]->setPlaceholderText(QStringLiteral("each set's noise"));
        boxes[f]->setToolTip(
            QStringLiteral("The standard deviation the %1 misfit is counted in; it stands for "
                           "the noise of every %1 set. Empty: each set's own noise.")
                .arg(fieldName(field)));
        row->addWidget(labels[f]);
        row->addWidget(boxes[f]);
        // Only a finished edit is passed on as edited(), not each keystroke, so listeners react
        // once per change.
        connect(boxes[f], &QLineEdit::editingFinished, this, &FieldSigmaBoxes::edited);
    }
    // The stretch keeps the remaining pairs packed at the left when some are hidden.
    row->addStretch(1);
}

// The label text is rebuilt on every call, so a changed unit label shows the next time this runs.
void FieldSigmaBoxes::follow(const std::vector<const StationSet*>& sets) {
    for (FieldKind field : kFields) {
        const auto f = static_cast<size_t>(field);
        const bool measured = std::any_of(sets.begin(), sets.end(), [field](const StationSet* s) {
            return s->getField() == field;
        });
        labels[f]->setVisible(measured);
        boxes[f]->setVisible(measured);
        labels[f]->setText(QStringLiteral("%1 \u03c3 (%2):")
                               .arg(capitalised(fieldName(field)), fieldUnitLabel(field)));
        // A sigma of 0 or less leaves the text empty, so the box then shows its placeholder
        // instead of a number.
        const double sigma = PropertyFit::sigmaOfSets(sets, field);
        const QString text =
            sigma > 0.0 ? QString::number(fieldToDisplay(field, sigma), 'g', 6) : QString();
        // What the user typed stays; what the sets gave follows them (a noise set meanwhile).
        if (boxes[f]->text() == filled[f] && text != filled[f]) {
            // The blocker keeps this refill from reaching the box's signal listeners as if the
            // user had changed the text.
            const QSignalBlocker quiet(boxes[f]);
            boxes[f]->setText(text);
        }
        // Recorded even when the box keeps a typed value: with filled "5" and typed "7", sets now
        // giving "6" leave "7" in the box and make filled "6"; typing "6" afterwards then counts
        // as untouched.
        filled[f] = text;
    }
}

// Starts from zeros; a bad box keeps its 0 and only the first error is kept, while the loop still
// reads the other fields.
PropertyFit::FieldSigmas FieldSigmaBoxes::sigmas(QString& error) const {
    PropertyFit::FieldSigmas sigmas{};
    for (FieldKind field : kFields) {
        const auto f = static_cast<size_t>(field);
        const QString text = boxes[f]->text().trimmed();
        // As filled in, the sets' own noise rule holds, so an untouched form fits as before.
        if (text == filled[f] || text.isEmpty())
            continue;
        const auto typed = parseFiniteNumber(text);
        if (!typed || *typed <= 0.0) {
            if (error.isEmpty())
                error =
                    QStringLiteral("The %1 \u03c3 must be a number above 0.").arg(fieldName(field));
            continue;
        }
        // The typed value is in the field's display unit and is stored converted back.
        sigmas[f] = fieldFromDisplay(field, *typed);
    }
    return sigmas;
}
