#include "observations/observationset.h"

// TODO(observation sets): placeholder bodies until the cache and the file reader land.

ObservationSet::ObservationSet(const QString& path, MainWindow* mainWindow)
    : mainWindow(mainWindow), source(path) {}

ObservationSet::ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                               MainWindow* mainWindow)
    : mainWindow(mainWindow), source(source), initialized(true), fileDistanceUnit(distanceUnit),
      fileGravityUnit(gravityUnit) {}

ObservationSet::~ObservationSet() = default;

void ObservationSet::setName(const QString& newName) { name = newName; }
double ObservationSet::getAzimuth() const { return 0.0; }
void ObservationSet::setTable(ObservationSetTable* newTable, QWidget* window) {
    table = newTable;
    tableWindow = window;
}
void ObservationSet::closeTable() {}
void ObservationSet::updateTable() {}
void ObservationSet::addMassItemGravityEffect(int) {}
void ObservationSet::removeMassItemGravityEffect(int) {}
void ObservationSet::updateMassItemGravityEffect(int) {}
void ObservationSet::calculateGravityEffects() {}
double ObservationSet::getSumGravityEffect(int) const { return 0.0; }
double ObservationSet::getModeledGravity(int) const { return 0.0; }
void ObservationSet::readFile(const QString&) {}
void ObservationSet::loadFile(const QString&, int, int) {}
