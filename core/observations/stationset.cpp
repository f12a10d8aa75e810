// SPDX-License-Identifier: GPL-3.0-or-later

// oneTBB before Qt: Qt's emit keyword would break oneTBB's headers.
#include <tbb/parallel_for.h>

#include "core/observations/stationset.h"

#include "core/document/offsetrecord.h"
#include "core/document/projectdocument.h"
#include "core/files/observationfilereader.h"
#include "core/kernels/effectevaluation.h"
#include "core/kernels/fieldevaluation.h"
#include "core/kernels/keptprismterms.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "core/observations/importedstations.h"
#include "core/support/console.h"
#include "core/support/failurereport.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const std::vector<MassItem*>& noItems() {
    static const std::vector<MassItem*> empty;
    return empty;
}

// Unique over all sets, so that a view that kept work for one set's stations cannot take a
// set made later at the same address for it.
unsigned nextStationsRevision() {
    static unsigned counter = 0;
    return ++counter;
}
} // namespace

StationSet::StationSet(ProjectDocument* document, const QString& source)
    : document(document), source(source), stationsVersion(nextStationsRevision()) {}

StationSet::~StationSet() = default;

void StationSet::setField(FieldKind kind, const EarthField& earth) {
    field = kind;
    earthField = earth;
}

ProjectObservationSetRecord StationSet::projectRecord(const QString& path) const {
    if (isMissing()) {
        ProjectObservationSetRecord record = *recordAsRead;
        record.source = path;
        record.writeAsRead = true;
        return record;
    }
    ProjectObservationSetRecord record(name, path, fileGravityUnit, fileDistanceUnit, columns);
    record.field = field;
    record.earthField = earthField;
    record.unreadFieldLine = unreadFieldLine;
    record.noise = noiseRecord(*this);
    return record;
}

void StationSet::takeRecordLines(const ProjectObservationSetRecord& record) {
    columns = record.columns;
    setField(record.field, record.earthField);
    unreadFieldLine = record.unreadFieldLine;
}

std::vector<double> StationSet::effectsOf(const MassItem& item) const {
    return effectsAt(item, 0, points.size());
}

std::vector<double> StationSet::effectsAt(const MassItem& item, size_t begin, size_t end) const {
    const size_t n = end - begin;
    if (!isUsable())
        return std::vector<double>(n, 0.0);
    if (field == FieldKind::gravity)
        return evaluateGravityEffectsAt(item, points.data() + begin, n);
    std::vector<double> x(n), y(n), z(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = points[begin + i].x;
        y[i] = points[begin + i].y;
        z[i] = points[begin + i].z;
    }
    fieldEffectColumn(item, field, earthField, x.data(), y.data(), z.data(), n, out.data());
    return out;
}

void StationSet::setName(const QString& newName) {
    name = newName;
    nameChanged();
}

void StationSet::keepName(const QString& projectName) {
    nameKept = !projectName.isEmpty();
    if (nameKept)
        setName(projectName);
}

void StationSet::keepAsMissing(const ProjectObservationSetRecord& record, const QString& reason) {
    recordAsRead = record;
    // What the lines say is taken too, so that a located file is read as the project meant.
    takeRecordLines(record);
    fileGravityUnit = record.fileGravityUnit;
    fileDistanceUnit = record.fileDistanceUnit;
    if (record.noise) {
        const ScopedGravityUnit unit(record.fileGravityUnit);
        setNoise(fieldFromDisplay(getField(), *record.noise));
    }
    keepName(record.name);
    loaded = false;
    if (!reason.isEmpty())
        problem = reason;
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

void StationSet::effectsChanged() {
    sumsValid = false;
    cacheChanged();
}

void StationSet::logPerRow(const QString& text) const {
    for (size_t i = 0; i < cacheRows; ++i)
        logToConsole(text);
}

void StationSet::addMassItemGravityEffect(int index) {
    // Nothing to open a column in without rows; the next full computation sizes the cache.
    if (cacheRows > 0 && columnsKept) {
        zeroColumns.clear();
        if (index >= 0 && static_cast<size_t>(index) <= effectColumns.size())
            effectColumns.insert(effectColumns.begin() + index, std::vector<double>(cacheRows));
        else
            logPerRow(QStringLiteral("ObservationSet::addMassItemGravityEffect( ) ") + name +
                      QStringLiteral(" bad add index."));
    }
    updateMassItemGravityEffect(index);
}

void StationSet::removeMassItemGravityEffect(int index) {
    if (cacheRows > 0 && columnsKept) {
        zeroColumns.clear();
        if (index >= 0 && static_cast<size_t>(index) < effectColumns.size())
            effectColumns.erase(effectColumns.begin() + index);
        else
            logPerRow(QStringLiteral("ObservationSet::removeMassItemGravityEffect( ) ") + name +
                      QStringLiteral(" bad remove index."));
    }
    effectsChanged();
}

void StationSet::updateMassItemGravityEffect(int index) {
    updateMassItemGravityEffects({index});
}

void StationSet::updateMassItemGravityEffects(const std::vector<int>& indices) {
    const std::vector<MassItem*>& items = massItems();
    for (int index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= items.size() ||
            static_cast<size_t>(index) >= effectColumns.size())
            continue;
        const auto column = static_cast<size_t>(index);
        if (!keptEffectsInto(*items[column], effectColumns[column])) {
            const std::vector<double> effects = effectsOf(*items[column]);
            const size_t rows = std::min(effects.size(), cacheRows);
            std::copy_n(effects.begin(), rows, effectColumns[column].begin());
        }
        columnWritten(column);
    }
    effectsChanged();
}

bool StationSet::keptEffectsInto(const MassItem& item, std::vector<double>& column) {
    const auto* prism = dynamic_cast<const PolygonPrismItem*>(&item);
    if (!prism || !document || !document->isGestureOpen() || field != FieldKind::gravity ||
        !isUsable() || column.size() != points.size() || points.empty())
        return false;
    if (!keptTerms)
        keptTerms = std::make_unique<KeptPrismTerms>();
    return keptTerms->evaluate(*prism, points.data(), points.size(), stationsVersion,
                               column.data());
}

void StationSet::dropKeptTerms() {
    keptTerms.reset();
}

std::size_t StationSet::keptTermBytes() const {
    return keptTerms ? keptTerms->keptBytes() : 0;
}

const std::vector<double>& StationSet::effectColumn(int index) const {
    static const std::vector<double> none;
    return index >= 0 && static_cast<size_t>(index) < effectColumns.size()
               ? effectColumns[static_cast<size_t>(index)]
               : none;
}

std::vector<double> StationSet::massItemGravityEffect(int index) const {
    if (index < 0)
        return {};
    if (static_cast<size_t>(index) < effectColumns.size())
        return effectColumns[static_cast<size_t>(index)];
    return std::vector<double>(cacheRows, 0.0);
}

void StationSet::setMassItemGravityEffect(int index, const std::vector<double>& column) {
    if (index < 0)
        return;
    if (static_cast<size_t>(index) < effectColumns.size()) {
        std::copy_n(column.begin(), std::min(column.size(), cacheRows),
                    effectColumns[static_cast<size_t>(index)].begin());
        columnWritten(static_cast<size_t>(index));
    }
    effectsChanged();
}

void StationSet::scaleMassItemGravityEffects(const std::vector<std::pair<int, double>>& factors) {
    // The factors are those of densities, which a magnetic anomaly does not depend on.
    if (field == FieldKind::magnetic) {
        effectsChanged();
        return;
    }
    // In the order given, so that an item named twice is scaled twice, as it would be row by
    // row.
    for (const auto& [index, factor] : factors) {
        if (index < 0 || static_cast<size_t>(index) >= effectColumns.size())
            continue;
        for (double& value : effectColumns[static_cast<size_t>(index)])
            value *= factor;
        columnWritten(static_cast<size_t>(index));
    }
    effectsChanged();
}

void StationSet::calculateGravityEffects() {
    const std::vector<MassItem*>& items = massItems();
    cacheRows = points.size();
    effectColumns.clear();
    zeroColumns.clear();
    if (!columnsKept) {
        // The sums are made when first asked for.
        effectsChanged();
        return;
    }
    effectColumns.reserve(items.size());
    for (const MassItem* item : items) {
        std::vector<double> effects = effectsOf(*item);
        effects.resize(cacheRows, 0.0);
        effectColumns.push_back(std::move(effects));
    }
    effectsChanged();
}

std::vector<std::vector<double>> StationSet::effectCache() const {
    std::vector<std::vector<double>> rows(cacheRows, std::vector<double>(effectColumns.size()));
    for (size_t j = 0; j < effectColumns.size(); ++j)
        for (size_t i = 0; i < cacheRows; ++i)
            rows[i][j] = effectColumns[j][i];
    return rows;
}

double StationSet::getSumGravityEffect(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= cacheRows) {
        logToConsole(QStringLiteral("ObservationSet::getSumGravityEffect( ) ") + name +
                     QStringLiteral(" has bad index."));
        return 0.0;
    }
    const std::vector<double>& all = getSumGravityEffects();
    return static_cast<size_t>(index) < all.size() ? all[static_cast<size_t>(index)] : 0.0;
}

double StationSet::getModeledGravity(int index) const {
    if (!document)
        return getSumGravityEffect(index);
    const Point3D at = index >= 0 && static_cast<size_t>(index) < points.size()
                           ? points[static_cast<size_t>(index)]
                           : Point3D();
    return getSumGravityEffect(index) + document->backgroundAt(field, at);
}

std::vector<double> StationSet::regionalCurve() const {
    if (!document || !isUsable())
        return {};
    const FieldBackground& background = document->backgroundOf(field);
    if (background.regional.isConstant())
        return {};
    std::vector<double> values;
    values.reserve(points.size());
    for (const Point3D& station : points)
        values.push_back(background.at(station));
    return values;
}

std::vector<double> StationSet::getModeledGravities() const {
    std::vector<double> modeled = getSumGravityEffects();
    if (!document)
        return modeled;
    const FieldBackground& background = document->backgroundOf(field);
    for (size_t i = 0; i < modeled.size() && i < points.size(); ++i)
        modeled[i] += background.at(points[i]);
    return modeled;
}

// The items are not asked to tell of a change of their marks, so the kept sums remember what
// they were made from and are made again when that differs.
bool StationSet::sumsAreCurrent() const {
    if (!sumsValid || sums.size() != points.size())
        return false;
    const std::vector<MassItem*>& items = massItems();
    if (items.size() != summedItems.size())
        return false;
    for (size_t j = 0; j < items.size(); ++j)
        if (summedItems[j].first != items[j] || summedItems[j].second != items[j]->isActive())
            return false;
    return true;
}

// Every station's sum is 0 plus the active items' entries in list order, each rounded in
// turn: the order of the additions fixes every bit. Stations are independent, so blocks of
// stations take the columns one after the other while their partial sums stay in the
// nearest cache, and the additions within a column run in parallel lanes.
const std::vector<double>& StationSet::getSumGravityEffects() const {
    if (sumsAreCurrent())
        return sums;
    if (!columnsKept) {
        sums = sumsOver(0, std::min(points.size(), cacheRows));
        sums.resize(points.size(), 0.0);
        rememberSummedItems();
        sumsValid = true;
        return sums;
    }
    const std::vector<MassItem*>& items = massItems();
    rememberSummedItems();
    // An entry beyond the item list (halfway through a change of the list) has no item to
    // ask about, and a column beyond the cache has nothing to add.
    // A column of zeros (a body without magnetisation in a magnetic set) changes no sum: the
    // sums start at +0, which adding any zero leaves as it is, so skipping it keeps every bit.
    std::vector<const double*> active;
    for (size_t j = 0; j < std::min(items.size(), effectColumns.size()); ++j)
        if (summedItems[j].second && !isZeroColumn(j))
            active.push_back(effectColumns[j].data());
    sums.assign(points.size(), 0.0);
    const size_t rows = std::min(points.size(), cacheRows);
    constexpr size_t kBlock = 2048;
    double* out = sums.data();
    const auto sumBlock = [&active, out, rows](size_t block) {
        const size_t begin = block * kBlock;
        const size_t end = std::min(rows, begin + kBlock);
        for (const double* column : active)
            for (size_t i = begin; i < end; ++i)
                out[i] += column[i];
    };
    const size_t blocks = (rows + kBlock - 1) / kBlock;
    // A dense survey line's sums are a drag step's largest serial part; the blocks are
    // independent, so they spread over the cores without changing a bit.
    constexpr size_t kAdditionsForThreads = 500000;
    if (rows * active.size() >= kAdditionsForThreads)
        tbb::parallel_for(size_t(0), blocks, sumBlock);
    else
        for (size_t block = 0; block < blocks; ++block)
            sumBlock(block);
    sumsValid = true;
    return sums;
}

void StationSet::columnWritten(size_t column) {
    if (column < zeroColumns.size())
        zeroColumns[column] = ColumnZeros::unknown;
}

bool StationSet::isZeroColumn(size_t column) const {
    if (zeroColumns.size() != effectColumns.size())
        zeroColumns.assign(effectColumns.size(), ColumnZeros::unknown);
    ColumnZeros& known = zeroColumns[column];
    if (known == ColumnZeros::unknown) {
        const std::vector<double>& values = effectColumns[column];
        // A body's first station rarely sees exactly nothing, so most columns answer at once.
        known = std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; })
                    ? ColumnZeros::all
                    : ColumnZeros::some;
    }
    return known == ColumnZeros::all;
}

void StationSet::rememberSummedItems() const {
    const std::vector<MassItem*>& items = massItems();
    summedItems.clear();
    summedItems.reserve(items.size());
    for (const MassItem* item : items)
        summedItems.emplace_back(item, item->isActive());
}

void StationSet::setEffectColumnsKept(bool kept) {
    columnsKept = kept;
    calculateGravityEffects();
}

// One item at a time over all the stations, so each item's evaluation still spreads over the
// cores; only one item's values are held beside the sums.
std::vector<double> StationSet::sumsOver(size_t begin, size_t end) const {
    end = std::min(end, points.size());
    begin = std::min(begin, end);
    // The first active item's values become the sums themselves (plus 0, for the sign a
    // zero sum has always had), so a lone body costs one list instead of two.
    std::vector<double> partial;
    for (const MassItem* item : massItems()) {
        if (!item->isActive())
            continue;
        std::vector<double> effects = effectsAt(*item, begin, end);
        if (partial.empty()) {
            partial = std::move(effects);
            for (double& value : partial)
                value += 0.0;
            continue;
        }
        for (size_t i = 0; i < partial.size(); ++i)
            partial[i] += effects[i];
    }
    partial.resize(end - begin, 0.0);
    return partial;
}

void StationSet::adoptSums(std::vector<double> all) {
    sums = std::move(all);
    sums.resize(points.size(), 0.0);
    rememberSummedItems();
    sumsValid = true;
}

// ---- File ----

namespace {
// Why the content cannot become a set's stations; empty when it can.
QString unusable(const ObservationFileContent& content, const QString& path) {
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

int StationSet::valueUnit() const {
    return field == FieldKind::gravity ? fileGravityUnit : 0;
}

// E and nT to s^-2 and T: both are 1e-9 of the unit.
void StationSet::scaleOtherFields(std::vector<double>& values) const {
    if (field == FieldKind::gravity)
        return;
    for (double& v : values)
        if (v != NODATA_VALUE)
            v *= 1e-9;
}

QString StationSet::projectFrame() const {
    return document ? document->projectCrs() : QString();
}

StationSet::Stations StationSet::readStations(const QString& path) const {
    return readStations(path, projectFrame());
}

StationSet::Stations StationSet::readStations(const QString& path, const QString& frame) const {
    Stations stations;
    if (columns) {
        ObservationFileContent content = readImportedStations(
            path, *columns, valueUnit(), fileDistanceUnit, frame, logToConsole);
        scaleOtherFields(content.empiricalData);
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
    const QString fileName = nameKept ? name : content.name;
    if (!stations.problem.isEmpty()) {
        if (content.nameIsText)
            stations.name = fileName;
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
    ObservationFileReader::convertToSI(content, valueUnit(), fileDistanceUnit);
    scaleOtherFields(content.empiricalData);
    stations.name = fileName;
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
    QString said = stations.problem;
    if (!points.empty())
        said += QStringLiteral(" The set \"%1\" keeps the stations it had.").arg(name);
    logToConsole(QLatin1Char('\t') + said);
    reportFailure(said, stations.skippedLines);
    // A set that never had stations still shows what the file calls it.
    if (points.empty()) {
        loaded = false;
        problem = stations.problem;
        setName(stations.name.isEmpty() && nameKept ? name : stations.name);
    }
    return false;
}

void StationSet::loadFile(const QString& path, int gravityUnit, int distanceUnit) {
    loadFile(path, gravityUnit, distanceUnit, projectFrame());
}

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

void StationSet::exchangeStations(Stations& other) {
    std::swap(points, other.points);
    stationsVersion = nextStationsRevision();
    sumsValid = false;
    std::swap(empiricalData, other.empiricalData);
    std::swap(loaded, other.loaded);
    std::swap(problem, other.problem);
    if (other.source)
        std::swap(source, *other.source);
    QString previousName = name;
    setName(other.name);
    other.name = std::move(previousName);
}

void StationSet::swapStations(Stations& other) {
    exchangeStations(other);
    calculateGravityEffects();
}
