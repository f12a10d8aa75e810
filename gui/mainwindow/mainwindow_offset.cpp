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

namespace {
// A regional coefficient of term k in the display units (gravity per distance, or per
// distance squared), and back.
double coefficientToDisplay(double value, int term) {
    return gravityToDisplay(value) / std::pow(distanceToDisplay(1.0), term < 2 ? 1 : 2);
}
double coefficientFromDisplay(double value, int term) {
    return gravityFromDisplay(value) * std::pow(distanceToDisplay(1.0), term < 2 ? 1 : 2);
}

QString coefficientsText(const RegionalField& regional) {
    QStringList texts;
    for (int k = 0; k < regional.termCount(); ++k) {
        const auto at = static_cast<size_t>(k);
        const double c = at < regional.coefficients.size() ? regional.coefficients[at] : 0.0;
        texts << QString::number(coefficientToDisplay(c, k), 'g', 8);
    }
    return texts.join(QLatin1Char(' '));
}

// The typed coefficients for a regional of `degree`; false when they are not that many
// numbers.
bool readCoefficients(const QString& text, int degree, std::vector<double>& coefficients) {
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != RegionalField::termCount(degree))
        return false;
    std::vector<double> values;
    for (int k = 0; k < words.size(); ++k) {
        const auto v = parseFiniteNumber(words[k]);
        if (!v)
            return false;
        values.push_back(coefficientFromDisplay(*v, k));
    }
    coefficients = values;
    return true;
}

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
    const RegionalField& inUse = doc.gravityRegional();
    form.regionaldegree->setCurrentIndex(inUse.degree);
    form.regionalcoefficients->setText(coefficientsText(inUse));
    form.regionalunit->setText(
        QStringLiteral("%1 per %2, per %2\u00b2").arg(gravityUnitLabel(), distanceUnitLabel()));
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
        RegionalField& regional = chosen.regional.of(FieldKind::gravity);
        const int degree = form.regionaldegree->currentIndex();
        if (degree != regional.degree)
            regional = inUse;
        regional.setDegree(degree);
        // A best fit finds the coefficients itself; otherwise they are as typed (none typed:
        // a level trend), and text that is not one number per term keeps the ones in use.
        const QString typed = form.regionalcoefficients->text().trimmed();
        if (chosen.type != bestfit && degree > 0 && !typed.isEmpty() &&
            !readCoefficients(typed, degree, regional.coefficients))
            QMessageBox::warning(
                this, QStringLiteral("Regional trend"),
                QStringLiteral("The regional needs %1 numbers (x y for a plane, then xx xy yy for "
                               "a quadratic); the coefficients in use are kept.")
                    .arg(regional.termCount()));
        doc.changeOffset(chosen, QStringLiteral("Change the offset"));
        return;
    }

    calculateGravityOffset();
    pushUiGravityUpdate();
}
