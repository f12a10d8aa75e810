#include "observations/stationset.h"

#include "app/console.h"
#include "document/projectdocument.h"
#include "model/effectevaluation.h"
#include "model/massitem.h"
#include "observations/observationfilereader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const std::vector<MassItem*>& noItems() {
    static const std::vector<MassItem*> empty;
    return empty;
}
} // namespace

StationSet::StationSet(ProjectDocument* document, const QString& source)
    : document(document), source(source) {}

StationSet::~StationSet() = default;

void StationSet::setName(const QString& newName) {
    name = newName;
    nameChanged();
}

double StationSet::getAzimuth() const {
    if (points.empty())
        return 0.0;
    const Point3D& first = points.front();
    const Point3D& last = points.back();
    return std::atan2(last.x - first.x, last.y - first.y) * 180.0 / 3.14159265359;
}

// ---- Effect cache ----

const std::vector<MassItem*>& StationSet::massItems() const {
    return document ? document->massItems() : noItems();
}

double StationSet::sumOfActive(const std::vector<double>& row,
                               const std::vector<MassItem*>& items) {
    // A row longer than the item list can only be met halfway through a change of the list;
    // the extra entries have no item to ask about.
    const size_t n = std::min(row.size(), items.size());
    double sum = 0.0;
    for (size_t j = 0; j < n; ++j)
        if (items[j]->isActive())
            sum += row[j];
    return sum;
}

void StationSet::addMassItemGravityEffect(int index) {
    for (std::vector<double>& row : gravityEffects) {
        if (index >= 0 && static_cast<size_t>(index) <= row.size())
            row.insert(row.begin() + index, 0.0);
        else
            logToConsole(QStringLiteral("ObservationSet::addMassItemGravityEffect( ) ") + name +
                         QStringLiteral(" bad add index."));
    }
    updateMassItemGravityEffect(index);
}

void StationSet::removeMassItemGravityEffect(int index) {
    for (std::vector<double>& row : gravityEffects) {
        if (index >= 0 && static_cast<size_t>(index) < row.size())
            row.erase(row.begin() + index);
        else
            logToConsole(QStringLiteral("ObservationSet::removeMassItemGravityEffect( ) ") + name +
                         QStringLiteral(" bad remove index."));
    }
    cacheChanged();
}

void StationSet::updateMassItemGravityEffect(int index) {
    const std::vector<MassItem*>& items = massItems();
    if (index >= 0 && static_cast<size_t>(index) < items.size()) {
        const size_t column = static_cast<size_t>(index);
        const std::vector<double> effects = evaluateGravityEffects(*items[column], points);
        const size_t rows = std::min(effects.size(), gravityEffects.size());
        for (size_t i = 0; i < rows; ++i)
            if (column < gravityEffects[i].size())
                gravityEffects[i][column] = effects[i];
    }
    cacheChanged();
}

void StationSet::calculateGravityEffects() {
    const std::vector<MassItem*>& items = massItems();
    gravityEffects.assign(points.size(), std::vector<double>(items.size(), 0.0));
    for (size_t j = 0; j < items.size(); ++j) {
        const std::vector<double> effects = evaluateGravityEffects(*items[j], points);
        for (size_t i = 0; i < points.size(); ++i)
            gravityEffects[i][j] = effects[i];
    }
    cacheChanged();
}

double StationSet::getSumGravityEffect(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= gravityEffects.size()) {
        logToConsole(QStringLiteral("ObservationSet::getSumGravityEffect( ) ") + name +
                     QStringLiteral(" has bad index."));
        return 0.0;
    }
    return sumOfActive(gravityEffects[static_cast<size_t>(index)], massItems());
}

double StationSet::getModeledGravity(int index) const {
    const double offset = document ? document->gravityOffset() : 0.0;
    return getSumGravityEffect(index) + offset;
}

std::vector<double> StationSet::getSumGravityEffects() const {
    const std::vector<MassItem*>& items = massItems();
    std::vector<double> sums(points.size(), 0.0);
    const size_t rows = std::min(points.size(), gravityEffects.size());
    for (size_t i = 0; i < rows; ++i)
        sums[i] = sumOfActive(gravityEffects[i], items);
    return sums;
}

// ---- File ----

StationSet::Stations StationSet::readStations(const QString& path) const {
    ObservationFileContent content = ObservationFileReader::readFile(path, logToConsole);
    ObservationFileReader::convertToSI(content, fileGravityUnit, fileDistanceUnit);
    Stations stations;
    stations.name = content.name;
    stations.points = std::move(content.points);
    stations.empiricalData = std::move(content.empiricalData);
    stations.loaded = !stations.points.empty();
    return stations;
}

void StationSet::readFile(const QString& path) {
    Stations stations = readStations(path);
    exchangeStations(stations);
}

void StationSet::loadFile(const QString& path, int gravityUnit, int distanceUnit) {
    initialized = true;
    fileGravityUnit = gravityUnit;
    fileDistanceUnit = distanceUnit;
    readFile(path);
    calculateGravityEffects();
}

void StationSet::exchangeStations(Stations& other) {
    std::swap(points, other.points);
    std::swap(empiricalData, other.empiricalData);
    std::swap(loaded, other.loaded);
    QString previousName = name;
    setName(other.name);
    other.name = std::move(previousName);
}

void StationSet::swapStations(Stations& other) {
    exchangeStations(other);
    calculateGravityEffects();
}
