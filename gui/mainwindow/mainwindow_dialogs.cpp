// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "gui/geo/coordinatesystemdialog.h"
#include "gui/mainwindow/userguidewindow.h"

#include "core/model/displayunits.h"
#include "gui/crosssection/crosssection.h"
#include "gui/observations/saveresultsui.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

namespace {
// Fills the box with the two unit names in code order, so a box index is the unit code itself: a
// current code of 1 for distance selects "ft".
void offerUnits(QComboBox* box, const char* code0, const char* code1, int current) {
    box->clear();
    box->addItem(QLatin1String(code0));
    box->addItem(QLatin1String(code1));
    // A code other than 0 or 1 (possible from a project file) selects nothing.
    box->setCurrentIndex(current == 0 || current == 1 ? current : -1);
}
} // namespace

// The shared form is built anew on this run's dialog, so its widget pointers are only good while
// the dialog lives.
void MainWindow::openUnitsDialog() {
    QDialog dialog(this);
    unitsForm.setupUi(&dialog);
    connect(unitsForm.applybutton, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(unitsForm.cancelbutton, &QPushButton::clicked, &dialog, &QDialog::reject);
    offerUnits(unitsForm.acceleration, "m/s^2", "mGal", gravityUnit);
    offerUnits(unitsForm.distance, "m", "ft", distanceUnit);
    offerUnits(unitsForm.density, "kg/m^3", "g/cm^3", densityUnit);
    offerUnits(unitsForm.mass, "kg", "lb", massUnit);
    // Cancel or closing the dialog leaves all four units as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Each box's index goes back as the unit code.
    setGravityUnit(unitsForm.acceleration->currentIndex());
    setDistanceUnit(unitsForm.distance->currentIndex());
    setDensityUnit(unitsForm.density->currentIndex());
    setMassUnit(unitsForm.mass->currentIndex());
    // Shown gravity values are refreshed in the new units; the units are not held by the history,
    // so the project is marked unsaved instead of recording a step.
    pushUiGravityUpdate();
    setSaved(false);
}

// The dialog works on the document directly; this window takes no part in what it changes.
void MainWindow::openCoordinateSystemDialog() {
    CoordinateSystemDialog dialog(&doc, this);
    dialog.exec();
}

void MainWindow::helpSlot() {
    QDialog dialog(this);
    infoForm.setupUi(&dialog);
    dialog.exec();
}

// The QPointer turns null once the guide window is destroyed, so a fresh one is built the next
// time.
void MainWindow::userGuideSlot() {
    // One guide window: asking again brings the open one forward where the reader left it.
    if (!userGuide)
        userGuide = new UserGuideWindow(this);
    userGuide->show();
    userGuide->raise();
    userGuide->activateWindow();
}

void MainWindow::outputGravityResultsFromIndex() {
    if (ObservationSet* set = currentObservationSet())
        saveGravityResultsFor(set);
}

// The dialog lives on after this returns, owned by the main window. It is offered one line per
// cross section, holding each station's distance along that section's line in the set's station
// order; a section with a container window is named by that window's title.
void MainWindow::saveGravityResultsFor(ObservationSet* os) {
    if (!os)
        return;
    auto* dialog = new SaveResultsUI(this, os);
    std::vector<SaveResultsUI::SectionDistances> offered;
    for (const CrossSection* section : crossSections) {
        SaveResultsUI::SectionDistances line;
        const QWidget* container = section->getContainerWindow();
        line.name = container ? container->windowTitle() : section->windowTitle();
        for (const Point3D& p : os->pointList())
            line.distances.push_back(section->alongLineDistance(p.x, p.y));
        offered.push_back(std::move(line));
    }
    dialog->setSections(std::move(offered));
    dialog->show();
}
