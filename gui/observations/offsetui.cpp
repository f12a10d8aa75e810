// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/observations/offsetui.h"

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "core/support/numbertext.h"
#include "gui/observations/observationset.h"
#include "gui/services/windowservices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

OffsetUI::OffsetUI(WindowServices* window)
    : OffsetUI(window ? window->document() : nullptr, window ? window->windowWidget() : nullptr) {}

OffsetUI::OffsetUI(const ProjectDocument* document, QWidget* parent)
    : QDialog(parent), document(document) {
    ui.setupUi(this);
    connect(ui.applybutton, &QPushButton::clicked, this, &OffsetUI::applySlot);
    connect(ui.cancelbutton, &QPushButton::clicked, this, &OffsetUI::reject);
    connect(ui.bestfit, &QRadioButton::clicked, this, &OffsetUI::bestfitClickedSlot);
    connect(ui.anchor, &QRadioButton::clicked, this, &OffsetUI::anchorClickedSlot);
    connect(ui.manual, &QRadioButton::clicked, this, &OffsetUI::manualClickedSlot);
    connect(ui.manualoffset, &QLineEdit::editingFinished, this,
            &OffsetUI::setManualOffsetFromLineEdit);
    connect(ui.anchorset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OffsetUI::anchorsetChanged);
}

// On a rejected text the function returns before writing, so the caller's `value` keeps whatever
// it held before.
bool OffsetUI::parseOffset(const QString& text, double& value) {
    // "nan" and "inf" are no offset: they would wipe out every modeled value.
    const auto parsed = parseFiniteNumber(text);
    if (!parsed)
        return false;
    value = *parsed;
    return true;
}

// The gradient field comes first and the magnetic field second. enableInputs switches the same two
// line edits, so a new field belongs in both places.
std::array<QLineEdit*, 2> OffsetUI::fieldOffsets() const {
    return {ui.gradientInputs.offset, ui.magneticInputs.offset};
}

void OffsetUI::applySlot() {
    // Only the checked radio button decides the outcome. If none is checked, nothing happens and
    // the dialog stays open.
    if (ui.bestfit->isChecked()) {
        accept();
    } else if (ui.anchor->isChecked()) {
        // Index 0 of both combo boxes is a placeholder or a notice rather than a choice. For
        // example, a set without empirical data leaves only the notice at index 0, so the anchor
        // mode cannot be accepted for it.
        if (ui.anchorset->currentIndex() > 0 && ui.anchorpoint->currentIndex() > 0)
            accept();
        else
            QMessageBox::information(
                this, QStringLiteral("Invalid Anchor"),
                QStringLiteral("Please select a valid observation point to serve as your anchor."),
                QMessageBox::Ok);
    } else if (ui.manual->isChecked()) {
        // `value` is only scratch space here. The parsed numbers are dropped, because this step
        // only checks that each field is valid; manualValue is set in setManualOffsetFromLineEdit.
        double value = 0.0;
        const std::array<QLineEdit*, 2> others = fieldOffsets();
        // A field the project has no sets of hides its inputs: what they hold is not asked.
        const bool allRead =
            std::all_of(others.begin(), others.end(), [&value](const QLineEdit* edit) {
                // isHidden() short-circuits the test, so the text of a hidden field is never
                // parsed. For example, "abc" left in a hidden magnetic field does not block the
                // apply.
                return edit->isHidden() || parseOffset(edit->text(), value);
            });
        // The main field and every visible other field must all parse. For example, "1.5" in the
        // main field with "nan" in the gradient field still brings up the message.
        if (parseOffset(ui.manualoffset->text(), value) && allRead)
            accept();
        else
            QMessageBox::information(this, QStringLiteral("Invalid Manual Offset"),
                                     QStringLiteral("You entered an invalid manual offset."),
                                     QMessageBox::Ok);
    }
}

// Each mode's inputs are switched as a group, so only the inputs of the selected mode can be
// edited.
void OffsetUI::enableInputs(bool anchorInputs, bool manualInput) {
    ui.anchorset->setEnabled(anchorInputs);
    ui.anchorpoint->setEnabled(anchorInputs);
    ui.manualoffset->setEnabled(manualInput);
    ui.gradientInputs.offset->setEnabled(manualInput);
    ui.magneticInputs.offset->setEnabled(manualInput);
}

void OffsetUI::bestfitClickedSlot() {
    enableInputs(false, false);
}
void OffsetUI::anchorClickedSlot() {
    enableInputs(true, false);
}
void OffsetUI::manualClickedSlot() {
    enableInputs(false, true);
}

// When the text does not parse, the edit is reset to the last accepted value. The field therefore
// never shows text that manualValue does not hold: with manualValue 2.5, typing "x" and leaving
// the field brings back "2.5".
void OffsetUI::setManualOffsetFromLineEdit() {
    double value = 0.0;
    if (parseOffset(ui.manualoffset->text(), value))
        manualValue = value;
    else
        ui.manualoffset->setText(QString::number(manualValue, 'g', 6));
}

// The text shows six significant digits while manualValue keeps full precision, so 1.23456789 is
// displayed as 1.23457.
void OffsetUI::setManualOffsetValue(double d) {
    manualValue = d;
    ui.manualoffset->setText(QString::number(d, 'g', 6));
}

// Anchor-set index 0 means "no set", and index n stands for element n−1 of
// observationSetsOf(document).
void OffsetUI::anchorsetChanged(int index) {
    // The list is cleared first so that the points of a previously chosen set never remain.
    ui.anchorpoint->clear();
    if (index < 1)
        return;
    ui.anchorpoint->addItem(QStringLiteral("Select empirical data point"));

    const std::vector<ObservationSet*> sets = observationSetsOf(document);
    // Guards against a combo entry that has no matching set in the current list.
    if (static_cast<size_t>(index - 1) < sets.size()) {
        const ObservationSet* set = sets[static_cast<size_t>(index - 1)];
        const std::vector<Point3D>& points = set->pointList();
        const std::vector<double>& empirical = set->empiricalList();
        QStringList entries;
        // The loop stops at the shorter of the two lists, so a point without an empirical value is
        // never read.
        for (size_t j = 0; j < points.size() && j < empirical.size(); ++j) {
            // Stations without data cannot anchor and are left out. The leading number of each
            // entry is the station index j, so the numbering can have gaps (0, 2, 3) and no longer
            // matches the combo index.
            if (empirical[j] == NODATA_VALUE)
                continue;
            // The .arg calls fill the lowest placeholder first: j goes to %1, x, y and z to %2–%4,
            // gravity to %5, and the distance and gravity unit labels to %6 and %7. The distance
            // unit therefore follows the closing parenthesis.
            entries << QStringLiteral("%1  (%2, %3, %4)%6  %5%7")
                           .arg(static_cast<qulonglong>(j))
                           .arg(distanceToDisplay(points[j].x))
                           .arg(distanceToDisplay(points[j].y))
                           .arg(distanceToDisplay(points[j].z))
                           .arg(gravityToDisplay(empirical[j]))
                           .arg(distanceUnitLabel())
                           .arg(gravityUnitLabel());
        }
        ui.anchorpoint->addItems(entries);
    }

    // A count of 1 means only the placeholder is present, either because no station had data or
    // because the index was out of range. The notice then sits at index 0, which applySlot
    // refuses.
    if (ui.anchorpoint->count() == 1) {
        ui.anchorpoint->clear();
        ui.anchorpoint->addItem(QStringLiteral("[No empirical points in this observation set]"));
    }
}
