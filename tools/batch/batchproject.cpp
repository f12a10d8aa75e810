#include "tools/batch/batchproject.h"

#include "app/console.h"
#include "app/projectfilereader.h"
#include "model/massitem.h"
#include "observations/observationfilereader.h"
#include "observations/resultsformatter.h"
#include "observations/stationset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>

BatchProject::~BatchProject() = default;

bool BatchProject::read(const QString& path) {
    const QString source = QFileInfo(path).absoluteFilePath();
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        log(QStringLiteral("Could not open project file ") + path);
        return false;
    }
    if (!QDir::setCurrent(QFileInfo(source).absolutePath()))
        log(QStringLiteral("QDir failed to change the current directory."));
    log(QStringLiteral("Reading project from %1 ...").arg(source));
    QTextStream in(&file);
    ProjectFileReader(*this).read(in);
    doc.calculateGravityOffset();
    collectSets();
    return true;
}

void BatchProject::log(const QString& text) {
    logToConsole(text);
}

void BatchProject::applyPendingOffset(const ProjectOffsetRecord& record) {
    OffsetSettings settings = doc.offsetSettings();
    settings.type = static_cast<Offsettype>(record.mode);
    const std::vector<StationSet*>& stationSets = doc.stationSets();
    const auto pointCountOf = [&stationSets](int i) {
        return stationSets[static_cast<size_t>(i)]->getNumberOfPoints();
    };
    if (record.anchorTakesHold(static_cast<int>(stationSets.size()), pointCountOf)) {
        settings.anchorSet = stationSets[static_cast<size_t>(record.anchorSetIndex)];
        settings.anchorIndex = record.anchorPointIndex;
    }
    settings.manualOffset = record.manualOffset;
    doc.setOffsetSettings(settings);
}

void BatchProject::addMassItem(std::unique_ptr<MassItem> item) {
    doc.appendMassItem(item.release());
}

bool BatchProject::addObservationSet(const QString& source, int fileGravityUnit,
                                     int fileDistanceUnit) {
    auto set = std::make_unique<StationSet>(&doc, source);
    set->loadFile(source, fileGravityUnit, fileDistanceUnit);
    if (!set->isLoaded())
        return false;
    doc.addStationSet(set.release());
    return true;
}

void BatchProject::collectSets() {
    observationSets.clear();
    for (const StationSet* set : doc.stationSets())
        observationSets.push_back({set->getName(), set->getPoints(), set->getEmpiricalData(),
                                   set->getSumGravityEffects()});
}

QString BatchProject::resultsText(const Set& set) const {
    std::vector<double> modeled(set.sums.size());
    for (size_t i = 0; i < modeled.size(); ++i)
        modeled[i] = modeledGravity(set, i);
    return ResultsFormatter::format(QStringLiteral("Gravity results for \"%1\"").arg(set.name),
                                    QStringLiteral("\t"), QStringLiteral("-999999"), set.points,
                                    set.empirical, modeled);
}

BatchProject::Statistics BatchProject::statistics(const Set& set) const {
    Statistics s;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (size_t i = 0; i < set.points.size(); ++i) {
        if (set.empirical[i] == NODATA_VALUE)
            continue;
        const double residual = set.empirical[i] - modeledGravity(set, i);
        ++s.stations;
        sum += residual;
        sumOfSquares += residual * residual;
        s.maxAbs = std::max(s.maxAbs, std::fabs(residual));
    }
    if (s.stations > 0) {
        s.mean = sum / s.stations;
        s.rms = std::sqrt(sumOfSquares / s.stations);
    }
    return s;
}
