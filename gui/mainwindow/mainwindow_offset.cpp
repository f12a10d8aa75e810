#include "gui/mainwindow/mainwindow.h"

#include "core/model/displayunits.h"
#include "core/observations/gravityoffset.h"
#include "core/support/console.h"
#include "gui/observations/observationset.h"
#include "gui/observations/offsetui.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace {
// The station index an anchor point entry starts with, as the dialog lists them.
bool leadingIndex(const QString& entry, int& index) {
    bool ok = false;
    const int value = entry.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    if (ok)
        index = value;
    return ok;
}
} // namespace

void MainWindow::setOffsetType(Offsettype ot) {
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
    form.anchorset->addItem(QStringLiteral("Select Observationset"));
    int anchorEntry = 0;
    for (size_t i = 0; i < observationSets.size(); ++i) {
        form.anchorset->addItem(observationSets[i]->getName());
        if (current.anchorSet && observationSets[i] == current.anchorSet)
            anchorEntry = static_cast<int>(i) + 1;
    }
    form.anchorset->setCurrentIndex(anchorEntry);

    for (int entry = 1; entry < form.anchorpoint->count(); ++entry) {
        int index = 0;
        if (leadingIndex(form.anchorpoint->itemText(entry), index) &&
            index == current.anchorIndex) {
            form.anchorpoint->setCurrentIndex(entry);
            break;
        }
    }

    form.manualoffset->setText(QString::number(gravityToDisplay(current.manualOffset), 'g', 6));
    dialog.setManualOffsetFromLineEdit();
    form.manualoffsetu->setText(gravityUnitLabel());
    form.offsetinuse->setText(
        QStringLiteral("Offset in use: %1 %2")
            .arg(QString::number(gravityToDisplay(doc.gravityOffset()), 'g', 6),
                 gravityUnitLabel()));

    if (dialog.exec() == QDialog::Accepted) {
        OffsetSettings chosen = current;
        if (form.bestfit->isChecked()) {
            chosen.type = bestfit;
        } else if (form.anchor->isChecked()) {
            const int setEntry = form.anchorset->currentIndex();
            if (setEntry <= 0 || static_cast<size_t>(setEntry) > observationSets.size()) {
                chosen.type = bestfit;
            } else {
                chosen.type = anchor;
                chosen.anchorSet = observationSets[static_cast<size_t>(setEntry - 1)];
                int index = 0;
                if (form.anchorpoint->currentIndex() > 0 &&
                    leadingIndex(form.anchorpoint->currentText(), index))
                    chosen.anchorIndex = index;
            }
        } else if (form.manual->isChecked()) {
            chosen.type = manual;
        }

        double value = 0.0;
        if (OffsetUI::parseOffset(form.manualoffset->text(), value))
            chosen.manualOffset = gravityFromDisplay(value);
        else
            logToConsole(QStringLiteral("Manual gravity offset could not be parsed as a double."));
        doc.changeOffset(chosen, QStringLiteral("Change the offset"));
        return;
    }

    calculateGravityOffset();
    pushUiGravityUpdate();
}
