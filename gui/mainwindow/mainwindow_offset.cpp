// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/model/displayunits.h"
#include "core/observations/gravityoffset.h"
#include "core/support/console.h"
#include "core/support/numbertext.h"
#include "gui/observations/observationset.h"
#include "gui/observations/offsetui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// A regional coefficient of term k in the display units (the field's unit per distance, or per
// distance squared), and back.
double coefficientToDisplay(FieldKind field, double value, int term) {
    // Terms 0 and 1 scale by one distance factor and later terms by its square. For example, if
    // distanceToDisplay(1.0) is 0.001, a linear coefficient of 2 shows as 2 / 0.001 = 2000, and a
    // quadratic one shows as 2 / 0.000001 = 2,000,000.
    return fieldToDisplay(field, value) / std::pow(distanceToDisplay(1.0), term < 2 ? 1 : 2);
}
double coefficientFromDisplay(FieldKind field, double value, int term) {
    // This is the exact inverse of coefficientToDisplay: the field value goes back and the same
    // distance factor multiplies instead of divides.
    return fieldFromDisplay(field, value) * std::pow(distanceToDisplay(1.0), term < 2 ? 1 : 2);
}

QString coefficientsText(FieldKind field, const RegionalField& regional) {
    QStringList texts;
    for (int k = 0; k < regional.termCount(); ++k) {
        const auto at = static_cast<size_t>(k);
        // A coefficient vector shorter than the term count shows zeros for the missing terms, so
        // the field always holds one number per term.
        const double c = at < regional.coefficients.size() ? regional.coefficients[at] : 0.0;
        // Eight significant digits, separated by single spaces; this is the same form that
        // readCoefficients splits up again.
        texts << QString::number(coefficientToDisplay(field, c, k), 'g', 8);
    }
    return texts.join(QLatin1Char(' '));
}

// The typed coefficients for a regional of `degree`; false when they are not that many
// numbers.
bool readCoefficients(FieldKind field, const QString& text, int degree,
                      std::vector<double>& coefficients) {
    // simplified folds tabs and runs of spaces into one space, so "1  2\t3" still gives three
    // words.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A wrong count rejects the whole text. `coefficients` is assigned only at the end, so it
    // keeps its old values on any failure.
    if (words.size() != RegionalField::termCount(degree))
        return false;
    std::vector<double> values;
    for (int k = 0; k < words.size(); ++k) {
        // A single word that is no finite number fails the whole read, again with `coefficients`
        // untouched.
        const auto v = parseFiniteNumber(words[k]);
        if (!v)
            return false;
        values.push_back(coefficientFromDisplay(field, *v, k));
    }
    coefficients = values;
    return true;
}

QString coefficientUnitText(FieldKind field) {
    return QStringLiteral("%1 per %2, per %2\u00b2")
        .arg(fieldUnitLabel(field), distanceUnitLabel());
}

// One field's inputs of the dialog, whichever field they are.
struct FieldForm {
    FieldKind field;
    QLineEdit* offset;
    QComboBox* degree;
    QLineEdit* coefficients;
};

std::vector<FieldForm> fieldForms(OffsetUIClass& form) {
    return {{FieldKind::gravity, form.manualoffset, form.regionaldegree, form.regionalcoefficients},
            {FieldKind::gradient, form.gradientInputs.offset, form.gradientInputs.degree,
             form.gradientInputs.coefficients},
            {FieldKind::magnetic, form.magneticInputs.offset, form.magneticInputs.degree,
             form.magneticInputs.coefficients}};
}

// The regional the form gives a field: its degree, and in a mode that does not fit it the
// typed coefficients (none typed: a level trend). Text that is not one number per term keeps
// the coefficients in use and says so.
bool readRegional(const FieldForm& inputs, const RegionalField& inUse, Offsettype type,
                  RegionalField& regional) {
    // The combo box index is taken as the degree itself.
    const int degree = inputs.degree->currentIndex();
    // When the chosen degree differs from the one `regional` holds, it starts again from the
    // regional in use before setDegree adapts it.
    if (degree != regional.degree)
        regional = inUse;
    regional.setDegree(degree);
    const QString typed = inputs.coefficients->text().trimmed();
    // Typed text is parsed only outside best fit, for degree above 0 and when something is typed.
    // Otherwise the result is true and `regional` keeps what setDegree left.
    return type == bestfit || degree == 0 || typed.isEmpty() ||
           readCoefficients(inputs.field, typed, degree, regional.coefficients);
}

// The station index an anchor point entry starts with, as the dialog lists them.
bool leadingIndex(const QString& entry, int& index) {
    bool ok = false;
    // The text up to the first space is read as an integer. For example, "12 ..." gives 12, while
    // an entry whose first word is no number returns false and leaves `index` unchanged.
    const int value = entry.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    if (ok)
        index = value;
    return ok;
}
} // namespace

void MainWindow::setOffsetType(Offsettype ot) {
    // The current settings are copied and only the type is changed, so the anchor, manual offsets
    // and regionals stay as they were.
    OffsetSettings settings = doc.offsetSettings();
    settings.type = ot;
    doc.changeOffset(settings, QStringLiteral("Change the offset"));
}

void MainWindow::setOffsetAnchor(ObservationSet* os, int eindex) {
    OffsetSettings settings = doc.offsetSettings();
    settings.anchorSet = os;
    settings.anchorIndex = eindex;
    doc.changeOffset(settings, QStringLiteral("Change the offset"));
}

void MainWindow::calculateGravityOffset() {
    doc.calculateGravityOffset();
}

void MainWindow::openOffsetDialog() {
    OffsetUI dialog(&doc, this);
    OffsetUIClass& form = dialog.form();

    const OffsetSettings current = doc.offsetSettings();
    const std::vector<ObservationSet*> observationSets = getObservationSets();
    // Each case checks the radio button and also calls the dialog's matching click slot, so the
    // controls it enables fit the mode as they would after a real click.
    switch (current.type) {
    case bestfit:
        form.bestfit->setChecked(true);
        dialog.bestfitClickedSlot();
        break;
    case anchor:
        form.anchor->setChecked(true);
        dialog.anchorClickedSlot();
        break;
    case manual:
        form.manual->setChecked(true);
        dialog.manualClickedSlot();
        break;
    }

    form.anchorset->clear();
    // Entry 0 is a placeholder, so observation set i is entry i + 1. anchorEntry stays 0 when
    // there is no anchor set or it is not in the list.
    form.anchorset->addItem(QStringLiteral("Select Observationset"));
    int anchorEntry = 0;
    for (size_t i = 0; i < observationSets.size(); ++i) {
        form.anchorset->addItem(observationSets[i]->getName());
        if (current.anchorSet && observationSets[i] == current.anchorSet)
            anchorEntry = static_cast<int>(i) + 1;
    }
    form.anchorset->setCurrentIndex(anchorEntry);

    // The first entry is skipped. The first entry whose leading number equals the anchor index is
    // selected; if none matches, the selection is left as it is.
    for (int entry = 1; entry < form.anchorpoint->count(); ++entry) {
        int index = 0;
        if (leadingIndex(form.anchorpoint->itemText(entry), index) &&
            index == current.anchorIndex) {
            form.anchorpoint->setCurrentIndex(entry);
            break;
        }
    }

    // Gravity's offset goes into manualoffset with six significant digits, and
    // setManualOffsetFromLineEdit lets the dialog take it in.
    form.manualoffset->setText(QString::number(gravityToDisplay(current.manualOffset), 'g', 6));
    dialog.setManualOffsetFromLineEdit();
    form.manualoffsetu->setText(gravityUnitLabel());
    for (const FieldForm& inputs : fieldForms(form)) {
        const RegionalField& inUse = doc.backgroundOf(inputs.field).regional;
        inputs.degree->setCurrentIndex(inUse.degree);
        inputs.coefficients->setText(coefficientsText(inputs.field, inUse));
        // Gravity is skipped here because its offset field, manualoffset, was filled above.
        if (inputs.field != FieldKind::gravity)
            inputs.offset->setText(QString::number(
                fieldToDisplay(inputs.field, current.manualOffsetOf(inputs.field)), 'g', 6));
    }
    form.regionalunit->setText(coefficientUnitText(FieldKind::gravity));
    QString inUseText = QStringLiteral("Offset in use: %1 %2")
                            .arg(QString::number(gravityToDisplay(doc.gravityOffset()), 'g', 6),
                                 gravityUnitLabel());
    // The gradient and magnetic inputs are shown only when a set measures that field, or when the
    // field has a manual offset or a non-constant regional. Each shown field adds its offset to
    // the "Offset in use" line.
    for (auto [field, inputs] : {std::make_pair(FieldKind::gradient, &form.gradientInputs),
                                 std::make_pair(FieldKind::magnetic, &form.magneticInputs)}) {
        const bool shown = std::any_of(observationSets.begin(), observationSets.end(),
                                       [field = field](const ObservationSet* set) {
                                           return set->getField() == field;
                                       }) ||
                           current.manualOffsetOf(field) != 0.0 ||
                           !current.regional.of(field).isConstant();
        inputs->setVisible(shown);
        inputs->offsetUnit->setText(fieldUnitLabel(field));
        inputs->coefficientUnit->setText(coefficientUnitText(field));
        if (shown)
            inUseText += QStringLiteral(", %1 %2").arg(
                QString::number(fieldToDisplay(field, doc.offsetOf(field)), 'g', 6),
                fieldUnitLabel(field));
    }
    form.offsetinuse->setText(inUseText);

    if (dialog.exec() == QDialog::Accepted) {
        // The result starts from the current settings, so anything the dialog leaves unset (such
        // as an unchosen anchor point) keeps its value.
        OffsetSettings chosen = current;
        if (form.bestfit->isChecked()) {
            chosen.type = bestfit;
        } else if (form.anchor->isChecked()) {
            const int setEntry = form.anchorset->currentIndex();
            // When the placeholder or an out-of-range entry is selected, the result falls back to
            // best fit instead of an anchor with no set.
            if (setEntry <= 0 || static_cast<size_t>(setEntry) > observationSets.size()) {
                chosen.type = bestfit;
            } else {
                chosen.type = anchor;
                chosen.anchorSet = observationSets[static_cast<size_t>(setEntry - 1)];
                int index = 0;
                // The anchor index changes only when a real point entry (index above 0) is
                // selected and begins with a number.
                if (form.anchorpoint->currentIndex() > 0 &&
                    leadingIndex(form.anchorpoint->currentText(), index))
                    chosen.anchorIndex = index;
            }
        } else if (form.manual->isChecked()) {
            chosen.type = manual;
        }

        // The manual offsets are checked by the dialog in manual mode; in another mode a
        // field the user left unreadable keeps its value.
        QStringList unread;
        // Every field is read on its own, so one field's bad text does not stop the others from
        // being taken.
        for (const FieldForm& inputs : fieldForms(form)) {
            double value = 0.0;
            if (OffsetUI::parseOffset(inputs.offset->text(), value))
                chosen.setManualOffset(inputs.field, fieldFromDisplay(inputs.field, value));
            else
                logToConsole(QStringLiteral("Manual %1 offset could not be parsed as a double.")
                                 .arg(fieldName(inputs.field)));
            // A failed read is collected together with the term count for the newly chosen degree,
            // and that count goes into the warning.
            if (!readRegional(inputs, doc.backgroundOf(inputs.field).regional, chosen.type,
                              chosen.regional.of(inputs.field)))
                unread << QStringLiteral("the %1 regional needs %2 numbers")
                              .arg(fieldName(inputs.field))
                              .arg(chosen.regional.of(inputs.field).termCount());
        }
        if (!unread.isEmpty()) {
            QString text = unread.join(QStringLiteral("; "));
            // The list is not empty here, so text[0] exists; "the gravity regional needs 2
            // numbers" becomes "The gravity ...".
            text[0] = text[0].toUpper();
            QMessageBox::warning(this, QStringLiteral("Regional trend"),
                                 QStringLiteral("%1 (x y for a plane, then xx xy yy for a "
                                                "quadratic); the coefficients in use are kept.")
                                     .arg(text));
        }
        // All fields are applied in one changeOffset call, even after the warning.
        doc.changeOffset(chosen, QStringLiteral("Change the offset"));
        return;
    }

    // A rejected dialog changes no settings; the offset is recalculated and pushed to the display
    // all the same.
    calculateGravityOffset();
    pushUiGravityUpdate();
}
