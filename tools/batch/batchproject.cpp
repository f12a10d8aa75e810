#include "tools/batch/batchproject.h"

#include "app/console.h"
#include "app/projectfilereader.h"
#include "app/projectfilewriter.h"
#include "fitting/densityfitsetup.h"
#include "fitting/fitbody.h"
#include "model/clouditem.h"
#include "model/displayunits.h"
#include "model/effectevaluation.h"
#include "model/massitem.h"
#include "observations/gravityoffset.h"
#include "observations/observationfilereader.h"
#include "observations/resultsformatter.h"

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
    computeSums();
    computeOffset();
    return true;
}

void BatchProject::log(const QString& text) {
    logToConsole(text);
}

void BatchProject::applyPendingOffset(const ProjectOffsetRecord& record) {
    offsetType = static_cast<Offsettype>(record.mode);
    const auto pointCountOf = [this](int i) {
        return static_cast<int>(observationSets[static_cast<size_t>(i)].points.size());
    };
    if (record.anchorTakesHold(static_cast<int>(observationSets.size()), pointCountOf)) {
        anchorSet = record.anchorSetIndex;
        anchorIndex = record.anchorPointIndex;
    }
    manualOffset = record.manualOffset;
    anchorSetRecord = record.anchorSetIndex;
    anchorIndexRecord = record.anchorPointIndex;
}

void BatchProject::addMassItem(std::unique_ptr<MassItem> item) {
    massItems.push_back(std::move(item));
}

bool BatchProject::addObservationSet(const QString& source, int fileGravityUnit,
                                     int fileDistanceUnit) {
    ObservationFileContent content = ObservationFileReader::readFile(source, logToConsole);
    ObservationFileReader::convertToSI(content, fileGravityUnit, fileDistanceUnit);
    if (content.points.empty())
        return false;
    Set set;
    set.name = content.name;
    set.points = std::move(content.points);
    set.empirical = std::move(content.empiricalData);
    set.source = source;
    set.fileGravityUnit = fileGravityUnit;
    set.fileDistanceUnit = fileDistanceUnit;
    observationSets.push_back(std::move(set));
    return true;
}

// Sums in list order over the active items, as the program's cache sums a row, so both give
// the same values to the last bit.
void BatchProject::computeSums() {
    for (Set& set : observationSets) {
        set.sums.assign(set.points.size(), 0.0);
        std::vector<std::vector<double>>& columns = set.effects;
        columns.clear();
        for (const auto& item : massItems)
            columns.push_back(evaluateGravityEffects(*item, set.points));
        for (size_t i = 0; i < set.points.size(); ++i) {
            double sum = 0.0;
            for (size_t j = 0; j < massItems.size(); ++j) {
                if (massItems[j]->isActive())
                    sum += columns[j][i];
            }
            set.sums[i] = sum;
        }
    }
}

void BatchProject::computeOffset() {
    switch (offsetType) {
    case manual:
        offset = manualOffset;
        break;
    case anchor: {
        if (anchorSet < 0)
            break;
        const Set& set = observationSets[static_cast<size_t>(anchorSet)];
        const bool inside = anchorIndex >= 0 && static_cast<size_t>(anchorIndex) < set.sums.size();
        const double sum = inside ? set.sums[static_cast<size_t>(anchorIndex)] : 0.0;
        const GravityOffset::Anchor tie = GravityOffset::anchor(set.empirical, anchorIndex, sum);
        if (tie.outcome == GravityOffset::AnchorOutcome::NoEmpirical) {
            log(GravityOffset::noEmpiricalAtAnchorMessage(set.name, anchorIndex));
            offset = 0.0;
        } else if (tie.outcome == GravityOffset::AnchorOutcome::Tied) {
            offset = tie.offset;
        }
        break;
    }
    case bestfit: {
        GravityOffset::BestFit fit;
        for (const Set& set : observationSets)
            fit.addStations(set.empirical, set.sums);
        offset = fit.offset();
        break;
    }
    }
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

DensityFitProblem BatchProject::densityFitProblem(const std::vector<size_t>& bodies,
                                                  const std::vector<int>& setIndices,
                                                  bool fitOffset) const {
    std::vector<const MassItem*> items;
    for (const auto& item : massItems)
        items.push_back(item.get());
    std::vector<DensityFitSetup::StationSet> sets;
    DensityFitSetup::Offset offsetState;
    offsetState.fit = fitOffset;
    offsetState.mode = offsetType;
    offsetState.current = offset;
    for (int index : setIndices) {
        const Set& set = observationSets[static_cast<size_t>(index)];
        if (index == anchorSet) {
            offsetState.anchorSet = static_cast<int>(sets.size());
            offsetState.anchorStation = anchorIndex;
        }
        DensityFitSetup::StationSet view;
        view.points = &set.points;
        view.empirical = &set.empirical;
        view.sums = set.sums;
        view.effect = [&set](size_t station, size_t item) { return set.effects[item][station]; };
        sets.push_back(std::move(view));
    }
    std::vector<DensityFitSetup::Choice> chosen;
    for (size_t body : bodies)
        chosen.push_back({body});
    return DensityFitSetup::problem(items, sets, chosen, offsetState, 0.0);
}

void BatchProject::applyDensityFit(const std::vector<size_t>& bodies, const DensityFitResult& fit,
                                   bool fitOffset) {
    for (size_t k = 0; k < bodies.size(); ++k)
        setFittedValue(*massItems[bodies[k]], fit.values[k]);
    if (fitOffset) {
        offsetType = manual;
        manualOffset = fit.offset;
    }
    computeSums();
    computeOffset();
}

bool BatchProject::write(const QString& path) const {
    // Relative sources are read against the project's folder, the current directory; a copy
    // written elsewhere names them absolutely so it still finds them.
    const QString target = QFileInfo(path).absoluteFilePath();
    const bool moved = QFileInfo(target).absoluteDir() != QDir::current();
    auto located = [moved](const QString& source) {
        return moved && QFileInfo(source).isRelative()
                   ? QDir::cleanPath(QFileInfo(source).absoluteFilePath())
                   : source;
    };

    ProjectContent content;
    content.displayUnits = {gravityUnit, distanceUnit, densityUnit, massUnit};
    content.offset.mode = offsetType;
    content.offset.anchorSetIndex = anchorSetRecord;
    content.offset.anchorPointIndex = anchorIndexRecord;
    content.offset.manualOffset = manualOffset;
    std::vector<std::unique_ptr<MassItem>> relocated;
    for (const auto& item : massItems) {
        const auto* cloud = dynamic_cast<const CloudItem*>(item.get());
        if (cloud && located(cloud->getSource()) != cloud->getSource()) {
            std::unique_ptr<CloudItem> copy(cloud->clone());
            copy->setSource(located(cloud->getSource()));
            content.massItems.push_back(copy.get());
            relocated.push_back(std::move(copy));
        } else {
            content.massItems.push_back(item.get());
        }
    }
    for (const Set& set : observationSets)
        content.observationSets.push_back(
            {set.name, located(set.source), set.fileGravityUnit, set.fileDistanceUnit});
    content.crossSections = crossSections;
    return ProjectFileWriter::writeFile(target, ProjectFileWriter::projectText(content));
}
