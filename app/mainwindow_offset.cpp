/*
 * Computes the gravity offset in one of three modes and lets the user choose the mode in a dialog.
 * offsetType, manualOffset, anchorSet and anchorIndex hold the choice. calculateGravityOffset
 * turns them into gravityOffset, and pushUiGravityUpdate must follow so that cross sections and
 * tables show the result.
 */
#include "app/mainwindow.h"

#include "app/console.h"
#include "model/displayunits.h"
#include "observations/gravityoffset.h"
#include "observations/observationset.h"
#include "observations/offsetui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {
// The station index an anchor point entry starts with, as the dialog lists them.
bool leadingIndex(const QString& entry, int& index) {
    // Only the text before the first space is parsed, so "12 ..." gives 12. A non-numeric start
    // returns false and leaves index untouched.
    bool ok = false;
    const int value = entry.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    if (ok)
        index = value;
    return ok;
}
} // namespace

void MainWindow::setOffsetType(Offsettype ot) {
    offsetType = ot;
    calculateGravityOffset();
    pushUiGravityUpdate();
    setSaved(false);
}

void MainWindow::setOffsetAnchor(ObservationSet* os, int eindex) {
    anchorSet = os;
    anchorIndex = eindex;
    calculateGravityOffset();
    pushUiGravityUpdate();
    setSaved(false);
}

void MainWindow::calculateGravityOffset() {
    switch (offsetType) {
    case manual:
        gravityOffset = manualOffset;
        break;
    case anchor: {
        // A set that has left the list must never be reached through a stale anchor.
        const bool listed = std::find(observationSets.begin(), observationSets.end(), anchorSet) !=
                            observationSets.end();
        // Without a listed anchor set the previous gravityOffset is kept.
        if (!anchorSet || !listed)
            break;
        const std::vector<double>& empirical = anchorSet->empiricalList();
        const bool inside = anchorIndex >= 0 && anchorIndex < anchorSet->getNumberOfPoints();
        // getSumGravityEffect is called only for an index inside the set's points; any other index
        // passes a zero sum.
        const double sum = inside ? anchorSet->getSumGravityEffect(anchorIndex) : 0.0;
        const GravityOffset::Anchor tie = GravityOffset::anchor(empirical, anchorIndex, sum);
        // With no observed value at the anchor, the offset drops to zero and the reason goes to
        // the log. Any outcome other than these two keeps the previous offset.
        if (tie.outcome == GravityOffset::AnchorOutcome::NoEmpirical) {
            logToConsole(
                GravityOffset::noEmpiricalAtAnchorMessage(anchorSet->getName(), anchorIndex));
            gravityOffset = 0.0;
        } else if (tie.outcome == GravityOffset::AnchorOutcome::Tied) {
            gravityOffset = tie.offset;
        }
        break;
    }
    case bestfit: {
        // The best fit pools every station of every set, so adding or removing any set can move
        // the offset.
        GravityOffset::BestFit fit;
        for (const ObservationSet* set : observationSets)
            fit.addStations(set->empiricalList(), set->getSumGravityEffects());
        gravityOffset = fit.offset();
        break;
    }
    }
}

void MainWindow::openOffsetDialog() {
    OffsetUI dialog(this);
    OffsetUIClass& form = dialog.form();

    // setChecked does not emit clicked, so each mode's click slot is called directly to bring the
    // dialog's fields in line with the checked mode.
    switch (offsetType) {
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
    form.anchorset->addItem(QStringLiteral("Select Observationset"));
    int anchorEntry = 0;
    for (size_t i = 0; i < observationSets.size(); ++i) {
        form.anchorset->addItem(observationSets[i]->getName());
        // Combo entry 0 is the placeholder, so set i sits at entry i + 1; without a match the
        // placeholder stays selected.
        if (anchorSet && observationSets[i] == anchorSet)
            anchorEntry = static_cast<int>(i) + 1;
    }
    form.anchorset->setCurrentIndex(anchorEntry);

    // The first point entry whose leading index equals anchorIndex is selected; if none matches,
    // the combo keeps the selection the dialog gave it.
    for (int entry = 1; entry < form.anchorpoint->count(); ++entry) {
        int index = 0;
        if (leadingIndex(form.anchorpoint->itemText(entry), index) && index == anchorIndex) {
            form.anchorpoint->setCurrentIndex(entry);
            break;
        }
    }

    form.manualoffset->setText(QString::number(gravityToDisplay(manualOffset), 'g', 6));
    dialog.setManualOffsetFromLineEdit();
    form.manualoffsetu->setText(gravityUnitLabel());
    form.offsetinuse->setText(
        QStringLiteral("Offset in use: %1 %2")
            .arg(QString::number(gravityToDisplay(gravityOffset), 'g', 6), gravityUnitLabel()));

    if (dialog.exec() == QDialog::Accepted) {
        if (form.bestfit->isChecked()) {
            offsetType = bestfit;
        } else if (form.anchor->isChecked()) {
            const int setEntry = form.anchorset->currentIndex();
            // Anchor mode without a chosen set falls back to best fit.
            if (setEntry <= 0 || static_cast<size_t>(setEntry) > observationSets.size()) {
                offsetType = bestfit;
            } else {
                offsetType = anchor;
                anchorSet = observationSets[static_cast<size_t>(setEntry - 1)];
                int index = 0;
                if (form.anchorpoint->currentIndex() > 0 &&
                    leadingIndex(form.anchorpoint->currentText(), index))
                    anchorIndex = index;
            }
        } else if (form.manual->isChecked()) {
            offsetType = manual;
        }

        // The manual value is read whichever mode was chosen, so it is kept for later. Text that
        // does not parse keeps the old value.
        double value = 0.0;
        if (OffsetUI::parseOffset(form.manualoffset->text(), value))
            manualOffset = gravityFromDisplay(value);
        else
            logToConsole(QStringLiteral("Manual gravity offset could not be parsed as a double."));
        setSaved(false);
    }

    // This also runs after Cancel, so the dialog always leaves the views matching the current
    // settings.
    calculateGravityOffset();
    pushUiGravityUpdate();
}
