#include "tools/batch/batchproject.h"

#include "app/console.h"
#include "app/projectfilereader.h"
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
    observationSets.push_back(
        {content.name, std::move(content.points), std::move(content.empiricalData), {}});
    return true;
}

// Sums in list order over the active items, as the program's cache sums a row, so both give
// the same values to the last bit.
void BatchProject::computeSums() {
    for (Set& set : observationSets) {
        set.sums.assign(set.points.size(), 0.0);
        std::vector<std::vector<double>> columns;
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
    std::vector<double> modeled(set.sums.size());
    for (size_t i = 0; i < modeled.size(); ++i)
        modeled[i] = modeledGravity(set, i);
    return misfitOf(set.empirical, modeled);
}
