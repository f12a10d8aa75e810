/*
 * Keeps a station set's points and empirical values along with a cache of each mass item's gravity
 * effect at each station. The cache has one row per point and one column per item, in the
 * document's item order. Callers must change a column at the same index they change in the item
 * list, and calculateGravityEffects rebuilds the whole table. Files are read into a separate
 * Stations bundle and swapped in only when usable. Each method that edits the cache ends with
 * cacheChanged.
 */
#include "observations/stationset.h"

#include "app/console.h"
#include "app/failurereport.h"
#include "document/projectdocument.h"
#include "model/effectevaluation.h"
#include "model/massitem.h"
#include "observations/importedstations.h"
#include "observations/observationfilereader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// A function-local static empty list lets massItems return a reference when there is no document.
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

// Gives the bearing in degrees from the first station to the last, measured clockwise from +y. For
// example, (0,0) to (1,1) gives 45, and a single station gives atan2(0,0) = 0.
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

// Opens a zero column at index in every row, then evaluates the item there. The index may equal
// the row length in order to append, so rows of 3 accept 0 to 3. A bad index is logged once per
// row.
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

// The index must be below the row length, so rows of 3 accept 0 to 2.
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

// An index outside the item list leaves the cache unchanged but still signals a change. Rows too
// short for the column are skipped, not grown.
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

// Returns one value per cache row. A row too short for index gives 0, and a negative index gives
// an empty vector.
std::vector<double> StationSet::massItemGravityEffect(int index) const {
    std::vector<double> column;
    if (index < 0)
        return column;
    column.reserve(gravityEffects.size());
    for (const std::vector<double>& row : gravityEffects)
        column.push_back(static_cast<size_t>(index) < row.size() ? row[static_cast<size_t>(index)]
                                                                 : 0.0);
    return column;
}

// Extra values or extra rows are ignored, and rows too short for index are left alone.
void StationSet::setMassItemGravityEffect(int index, const std::vector<double>& column) {
    if (index < 0)
        return;
    const size_t rows = std::min(column.size(), gravityEffects.size());
    for (size_t i = 0; i < rows; ++i)
        if (static_cast<size_t>(index) < gravityEffects[i].size())
            gravityEffects[i][static_cast<size_t>(index)] = column[i];
    cacheChanged();
}

// For example, {(1, 2.0)} doubles column 1 in every row. Out-of-range indices are skipped
// silently, and an index listed twice is scaled twice.
void StationSet::scaleMassItemGravityEffects(const std::vector<std::pair<int, double>>& factors) {
    for (std::vector<double>& row : gravityEffects) {
        for (const auto& [index, factor] : factors)
            if (index >= 0 && static_cast<size_t>(index) < row.size())
                row[static_cast<size_t>(index)] *= factor;
    }
    cacheChanged();
}

// Each item is evaluated once across all points, and its results are read one per point in point
// order.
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

// An out-of-range station is logged and counts as 0.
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

std::vector<double> StationSet::getModeledGravities() const {
    std::vector<double> modeled = getSumGravityEffects();
    const double offset = document ? document->gravityOffset() : 0.0;
    for (double& g : modeled)
        g += offset;
    return modeled;
}

// The same sums as sumOfActive, in the same order; the items are asked once, not per station.
std::vector<double> StationSet::getSumGravityEffects() const {
    const std::vector<MassItem*>& items = massItems();
    std::vector<char> active(items.size());
    for (size_t j = 0; j < items.size(); ++j)
        active[j] = items[j]->isActive();
    // Stations beyond the cache rows keep 0.
    std::vector<double> sums(points.size(), 0.0);
    const size_t rows = std::min(points.size(), gravityEffects.size());
    for (size_t i = 0; i < rows; ++i) {
        const std::vector<double>& row = gravityEffects[i];
        const size_t n = std::min(row.size(), active.size());
        double sum = 0.0;
        for (size_t j = 0; j < n; ++j)
            if (active[j])
                sum += row[j];
        sums[i] = sum;
    }
    return sums;
}

// ---- File ----

namespace {
// Why the content cannot become a set's stations; empty when it can.
QString unusable(const ObservationFileContent& content, const QString& path) {
    // The checks run in order, so a file that failed to open reports only that.
    if (!content.opened)
        return QStringLiteral("The station file %1 could not be opened.").arg(path);
    if (!content.nameIsText)
        return QStringLiteral("The first line of the station file %1 is not a name: it holds "
                              "control characters or bytes that are not UTF-8 text.")
            .arg(path);
    if (content.points.empty())
        return QStringLiteral("The station file %1 holds no station.").arg(path);
    return QString();
}

QString lines(int count) {
    return count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(count);
}
} // namespace

QString StationSet::projectFrame() const {
    return document ? document->projectCrs() : QString();
}

StationSet::Stations StationSet::readStations(const QString& path) const {
    return readStations(path, projectFrame());
}

// Reads into a fresh Stations and leaves the set untouched. With a column layout, the
// imported-columns reader runs in the stored units and given frame and keeps the set's current
// name. The result counts as loaded when it yields any point, and that route has no cancel.
StationSet::Stations StationSet::readStations(const QString& path, const QString& frame) const {
    Stations stations;
    if (columns) {
        ObservationFileContent content = readImportedStations(
            path, *columns, fileGravityUnit, fileDistanceUnit, frame, logToConsole);
        stations.problem = unusable(content, path);
        stations.name = name;
        stations.points = std::move(content.points);
        stations.empiricalData = std::move(content.empiricalData);
        stations.loaded = !stations.points.empty();
        return stations;
    }
    ObservationFileContent content = ObservationFileReader::readFile(path, sendToConsole);
    if (content.cancelled) {
        stations.cancelled = true;
        return stations;
    }
    stations.problem = unusable(content, path);
    stations.skippedLines = content.skippedLines;
    // On a problem the points stay empty, and the file's first line is kept as the name only if it
    // is text.
    if (!stations.problem.isEmpty()) {
        if (content.nameIsText)
            stations.name = content.name;
        return stations;
    }
    if (content.skippedLines > 0)
        reportFailure(QStringLiteral("%1 of the station file %2 gave no station and were skipped.")
                          .arg(lines(content.skippedLines), path),
                      content.skippedLines);
    if (content.stationsWithoutValue > 0)
        reportFailure(QStringLiteral("%1 of the station file %2 had no readable gravity value; "
                                     "their stations have no empirical value.")
                          .arg(lines(content.stationsWithoutValue), path));
    // Conversion uses the units stored on the set, which loadFile sets before reading.
    ObservationFileReader::convertToSI(content, fileGravityUnit, fileDistanceUnit);
    stations.name = content.name;
    stations.points = std::move(content.points);
    stations.empiricalData = std::move(content.empiricalData);
    stations.loaded = true;
    return stations;
}

bool StationSet::readFile(const QString& path) {
    Stations stations = readStations(path);
    if (stations.cancelled)
        return false;
    return takeStations(stations);
}

bool StationSet::takeStations(Stations& stations) {
    if (stations.loaded) {
        exchangeStations(stations);
        return true;
    }
    // A reload that finds nothing usable must not cost the user the stations on screen.
    QString problem = stations.problem;
    // For example, a set with 10 stations whose reload fails gets the extra sentence and stays
    // unchanged. An empty set is marked not loaded instead.
    if (!points.empty())
        problem += QStringLiteral(" The set \"%1\" keeps the stations it had.").arg(name);
    logToConsole(QLatin1Char('\t') + problem);
    reportFailure(problem, stations.skippedLines);
    // A set that never had stations still shows what the file calls it.
    if (points.empty()) {
        loaded = false;
        setName(stations.name);
    }
    return false;
}

void StationSet::loadFile(const QString& path, int gravityUnit, int distanceUnit) {
    loadFile(path, gravityUnit, distanceUnit, projectFrame());
}

// The units are stored before reading because readStations uses them. After any read that is not
// cancelled, the cache is rebuilt, even when the old stations were kept.
void StationSet::loadFile(const QString& path, int gravityUnit, int distanceUnit,
                          const QString& frame) {
    initialized = true;
    fileGravityUnit = gravityUnit;
    fileDistanceUnit = distanceUnit;
    Stations stations = readStations(path, frame);
    if (stations.cancelled) {
        initialized = false;
        loaded = false;
        return;
    }
    takeStations(stations);
    calculateGravityEffects();
}

// Renaming goes through setName so the list and table follow, and the old name goes back into
// other.
void StationSet::exchangeStations(Stations& other) {
    std::swap(points, other.points);
    std::swap(empiricalData, other.empiricalData);
    std::swap(loaded, other.loaded);
    QString previousName = name;
    setName(other.name);
    other.name = std::move(previousName);
}

// Unlike exchangeStations alone, this also rebuilds the cache for the new points.
void StationSet::swapStations(Stations& other) {
    exchangeStations(other);
    calculateGravityEffects();
}
