// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/snapazimuthdialog.h"

#include "gui/observations/observationset.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

// Item i of the combo is setNames[i], so chosenIndex() is an index into whatever list the caller
// passed; snap() passes the names in the order of its own vector so the index maps back to a set.
SnapAzimuthDialog::SnapAzimuthDialog(QWidget* parent, const QStringList& setNames)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Snap azimuth"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Snap azimuth to an existing Observation Set:"), this);
    sets = new QComboBox(this);
    sets->setObjectName(QStringLiteral("observationsets"));
    sets->addItems(setNames);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonbox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(sets);
    layout->addWidget(buttons);
}

int SnapAzimuthDialog::chosenIndex() const {
    // Qt gives -1 when the combo holds no item, which snap() rejects before indexing.
    return sets->currentIndex();
}

double SnapAzimuthDialog::azimuthAcross(double lineAzimuth) {
    // Adding 720 keeps the argument of fmod positive for any line azimuth down to -630, since fmod
    // keeps the sign of a negative argument. For example, 45 becomes 675 and then 315, 0 becomes
    // 630 and then 270, and 90 becomes 720 and then exactly 0.
    return std::fmod(lineAzimuth - 90 + 720, 360);
}

void SnapAzimuthDialog::snap(QWidget* editor, const ProjectDocument* document,
                             QDoubleSpinBox* azimuthField) {
    const std::vector<ObservationSet*> observationSets = observationSetsOf(document);
    QStringList names;
    for (const ObservationSet* set : observationSets)
        names << set->getName();
    SnapAzimuthDialog chooser(editor, names);
    // The chooser still opens over an empty list, and nothing is written after it closes without a
    // set to read.
    if (chooser.exec() != QDialog::Accepted || observationSets.empty())
        return;
    const int chosen = chooser.chosenIndex();
    // Guards the -1 of an empty combo and any index past the vector.
    if (chosen < 0 || chosen >= static_cast<int>(observationSets.size()))
        return;
    const double lineAzimuth = observationSets[chosen]->getAzimuth();
    // A set without a line (fewer than two distinct points) has no direction to snap to.
    if (!std::isfinite(lineAzimuth))
        return;
    // Just below 360 is 0: a line read from rounded map coordinates is seldom exactly east.
    const double across = azimuthAcross(lineAzimuth);
    // A result within 1e-6 below 360, such as 359.9999999, is written as 0 so the field stays in
    // [0, 360).
    azimuthField->setValue(360.0 - across < 1e-6 ? 0.0 : across);
}
