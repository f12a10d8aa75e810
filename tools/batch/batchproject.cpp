// SPDX-License-Identifier: GPL-3.0-or-later
// oneTBB before Qt: Qt's emit keyword would break oneTBB's headers.
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "tools/batch/batchproject.h"

#include "core/document/offsetrecord.h"
#include "core/files/observationfilereader.h"
#include "core/files/projectfilereader.h"
#include "core/files/projectfilewriter.h"
#include "core/fitting/densityfitsetup.h"
#include "core/fitting/fitbody.h"
#include "core/fitting/propertyfit.h"
#include "core/kernels/fieldevaluation.h"
#include "core/model/clouditem.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/resultsformatter.h"
#include "core/observations/stationset.h"
#include "core/support/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <string>

BatchProject::~BatchProject() = default;

// Reading stops before any computation when the file cannot be opened or is not a project.
// Otherwise the model is computed with no sums function, so each set keeps the sums it already
// has.
bool BatchProject::read(const QString& path) {
    if (!readModel(path))
        return false;
    computeModel();
    return true;
}

void BatchProject::computeModel(const SetSums& sumsOf) {
    // When a sums function is given, each set takes its sums from it before the offset is
    // computed, so the offset sees the new sums.
    if (sumsOf)
        for (StationSet* set : doc.stationSets())
            set->adoptSums(sumsOf(*set));
    doc.calculateGravityOffset();
    // collectSets runs last because the collected entries reflect the state of the document and
    // its offset at the time of the call. A later change to the document is not seen in them until
    // collectSets is called again.
    collectSets();
}

bool BatchProject::readModel(const QString& path) {
    // The path is made absolute before anything else. The current directory changes below, and a
    // relative project path would then no longer point at this file.
    const QString source = QFileInfo(path).absoluteFilePath();
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        log(QStringLiteral("Could not open project file ") + path);
        return false;
    }
    QTextStream in(&file);
    if (!ProjectFileReader::looksLikeProject(in)) {
        log(ProjectFileReader::notAProjectMessage(path));
        return false;
    }
    // looksLikeProject reads from the stream, so the stream is rewound and the reader starts at
    // the top of the file.
    in.seek(0);
    // The project's folder becomes the current directory, so that relative sources in the project
    // resolve against it. If the change fails, this is only logged and reading goes on.
    if (!QDir::setCurrent(QFileInfo(source).absolutePath()))
        log(QStringLiteral("QDir failed to change the current directory."));
    progressToConsole(QStringLiteral("Reading project from %1 ...").arg(source));
    ProjectFileReader reader(*this);
    reader.read(in);
    cutOff = reader.endMissing();
    return true;
}

void BatchProject::log(const QString& text) {
    logToConsole(text);
}

void BatchProject::echo(const QString& line) {
    echoToConsole(line);
}

void BatchProject::applyPendingOffset(const ProjectOffsetRecord& record) {
    // The record is kept so that write() starts from it. Write then replaces the mode, the manual
    // offsets, the regional settings and the anchor with the document's current values.
    offsetRecord = record;
    OffsetSettings settings = doc.offsetSettings();
    settings.type = static_cast<Offsettype>(record.mode);
    takeAnchor(record, doc.stationSets(), settings);
    settings.manualOffset = record.manualOffset;
    settings.manualGradientOffset = record.manualGradientOffset;
    settings.manualMagneticOffset = record.manualMagneticOffset;
    takeRegional(record, settings);
    doc.setOffsetSettings(settings);
}

void BatchProject::setObservationSetNoise(double sigma) {
    // The noise goes to the set added last, so this call has to follow that set's addition. With
    // no sets it does nothing.
    if (!doc.stationSets().empty())
        doc.stationSets().back()->setNoise(sigma);
}

void BatchProject::setRegionalDegree(int degree, FieldKind field) {
    OffsetSettings settings = doc.offsetSettings();
    settings.regional.of(field).setDegree(degree);
    doc.setOffsetSettings(settings);
    // The offset is recomputed and the sets are collected again, so that the collected entries
    // reflect the new regional degree.
    doc.calculateGravityOffset();
    collectSets();
}

void BatchProject::addMassItem(std::unique_ptr<MassItem> item) {
    // The item is released, so the document owns it from here on.
    doc.appendMassItem(item.release());
}

bool BatchProject::addObservationSet(const QString& source, int fileGravityUnit,
                                     int fileDistanceUnit) {
    return addObservationSetRecord({QString(), source, fileGravityUnit, fileDistanceUnit});
}

bool BatchProject::addImportedObservationSet(const ProjectObservationSetRecord& record) {
    return addObservationSetRecord(record);
}

// A set whose file cannot be read is kept without stations, so that its position in the
// project, a written copy and the set numbers stay as the project has them.
bool BatchProject::addObservationSetRecord(const ProjectObservationSetRecord& record) {
    auto set = std::make_unique<StationSet>(&doc, record.source);
    set->setEffectColumnsKept(columnsKept);
    set->setName(record.name);
    set->takeRecordLines(record);
    set->loadFile(record.source, record.fileGravityUnit, record.fileDistanceUnit);
    const bool loaded = set->isLoaded();
    // Whether the file was read decides how the set is kept: a loaded set keeps its name, and an
    // unloaded one keeps the record so the project still lists it.
    if (loaded)
        set->keepName(record.name);
    else
        set->keepAsMissing(record);
    // The offset is computed once the whole project is read.
    doc.addStationSet(set.release(), ProjectDocument::OffsetUpdate::later);
    // One source per listed set, in list order, whatever kind each set is.
    setSources.push_back(record.source);
    // A false return only reports the missing file. The set has already been added either way.
    return loaded;
}

void BatchProject::collectSets() {
    // The list is rebuilt with one entry per document set, in document order, so an index into it
    // names the same set as in doc.stationSets(). The background is the set's field background
    // evaluated at each station.
    observationSets.clear();
    for (const StationSet* set : doc.stationSets()) {
        std::vector<double> background;
        background.reserve(set->pointList().size());
        const FieldBackground& fieldBackground = doc.backgroundOf(set->getField());
        for (const Point3D& p : set->pointList())
            background.push_back(fieldBackground.at(p));
        observationSets.push_back({set->getName(), set->getField(), set->isUsable(),
                                   set->pointList(), set->empiricalList(),
                                   set->getSumGravityEffects(), std::move(background)});
    }
}

namespace {
// Both resultsText and writeResults use these, so the two give the same columns and the same
// no-data marker.
const QString resultsDelimiter = QStringLiteral("\t");
const QString resultsNodata = QStringLiteral("-999999");
} // namespace

// The whole table is built in memory here. writeResults streams the same layout in blocks instead.
QString BatchProject::resultsText(const Set& set) const {
    std::vector<double> modeled(set.sums.size());
    for (size_t i = 0; i < modeled.size(); ++i)
        modeled[i] = modeledGravity(set, i);
    return ResultsFormatter::format(ResultsFormatter::defaultHeader(set.field, set.name),
                                    resultsDelimiter, resultsNodata, set.points, set.empirical,
                                    modeled, set.field);
}

void BatchProject::writeResults(const Set& set, QTextStream& out) const {
    out << ResultsFormatter::headerText(ResultsFormatter::defaultHeader(set.field, set.name),
                                        resultsDelimiter, resultsNodata, set.field);
    // The header is still in the QTextStream's buffer. The rows below go straight to the device,
    // so without this flush the header would land after them.
    out.flush();
    const QByteArray delimiter = resultsDelimiter.toUtf8();
    const QByteArray nodata = resultsNodata.toUtf8();
    // The row count is the shortest of the three lists, so no list is read past its end.
    const size_t rows = std::min({set.points.size(), set.empirical.size(), set.sums.size()});
    // Blocks of rows are formatted on all cores and written in order, a group at a time, so
    // the text of a million stations is never held whole. A few blocks per core keep the cores
    // busy; more would only touch fresh memory, which costs as much as formatting into it.
    constexpr size_t blockRows = 4096;
    // For example, with 8 threads there are 32 blocks per group, which is 131072 rows. max(1, …)
    // keeps at least one block per group if the concurrency reported is zero or below.
    const size_t groupBlocks =
        4 * static_cast<size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    std::vector<std::string> texts(groupBlocks);
    std::vector<double> modeled;
    // Worked example: with 300000 rows and 131072 rows per group, the groups start at 0, 131072
    // and 262144. The last group holds 37856 rows, and (37856 + 4095) / 4096 gives 10 blocks, the
    // tenth of them 992 rows.
    for (size_t groupBegin = 0; groupBegin < rows; groupBegin += blockRows * groupBlocks) {
        const size_t groupEnd = std::min(rows, groupBegin + blockRows * groupBlocks);
        modeled.resize(groupEnd - groupBegin);
        // The modeled values are computed one after another before the parallel part and stored
        // relative to the group's start.
        for (size_t i = groupBegin; i < groupEnd; ++i)
            modeled[i - groupBegin] = modeledGravity(set, i);
        const size_t blocks = (groupEnd - groupBegin + blockRows - 1) / blockRows;
        // Each task writes only its own texts[b], so the blocks need no lock. The strings are
        // reused from group to group, which is why each is cleared first.
        tbb::parallel_for(size_t(0), blocks, [&](size_t b) {
            const size_t begin = groupBegin + b * blockRows;
            const size_t end = std::min(groupEnd, begin + blockRows);
            texts[b].clear();
            // The pointers start at the group's first row, and the row range is given relative to
            // it. The modeled values are indexed the same way.
            ResultsFormatter::appendRows(texts[b], delimiter, nodata,
                                         set.points.data() + groupBegin,
                                         set.empirical.data() + groupBegin, modeled.data(),
                                         begin - groupBegin, end - groupBegin, set.field);
        });
        // The blocks are written in index order, which keeps the rows in station order. Without a
        // device, the text goes through the stream as a QString.
        for (size_t b = 0; b < blocks; ++b) {
            if (QIODevice* device = out.device())
                device->write(texts[b].data(), static_cast<qint64>(texts[b].size()));
            else
                out << QString::fromUtf8(texts[b].data(), static_cast<int>(texts[b].size()));
        }
    }
}

BatchProject::Statistics BatchProject::statistics(const Set& set) const {
    // An unusable set returns default-constructed statistics. Otherwise the misfit compares the
    // observed values with the modeled values at each station.
    if (!set.usable)
        return Statistics();
    std::vector<double> modeled(set.sums.size());
    for (size_t i = 0; i < modeled.size(); ++i)
        modeled[i] = modeledGravity(set, i);
    return misfitOf(set.empirical, modeled);
}

DensityFitProblem BatchProject::densityFitProblem(const std::vector<size_t>& bodies,
                                                  const std::vector<int>& setIndices,
                                                  bool fitOffset) const {
    // One field's sets, so that one offset serves them all: gravity where any is chosen, else
    // the gradient.
    return fitProblem(bodies, setIndices, fitOffset, FittedProperty::density,
                      densityField(setIndices));
}

DensityFitProblem BatchProject::fitProblem(const std::vector<size_t>& bodies,
                                           const std::vector<int>& setIndices, bool fitOffset,
                                           FittedProperty property, FieldKind field,
                                           const PropertyFit::FieldSigmas& sigmas) const {
    // Only the chosen sets that measure the fitted field take part. The other sets in setIndices
    // are dropped silently.
    std::vector<const StationSet*> chosenSets;
    for (int index : setIndices)
        if (doc.stationSets()[static_cast<size_t>(index)]->measures(field))
            chosenSets.push_back(doc.stationSets()[static_cast<size_t>(index)]);
    std::vector<PropertyFit::Unknown> unknowns;
    for (size_t body : bodies)
        unknowns.push_back(PropertyFit::defaultUnknown(*doc.massItems()[body], body, property));
    return PropertyFit::problem(doc, unknowns, chosenSets, fitOffset, 0.0, nullptr, sigmas);
}

FieldKind BatchProject::densityField(const std::vector<int>& setIndices) const {
    // Gravity wins as soon as one chosen set measures it. For example, a gradient set together
    // with a gravity set gives gravity, and the gradient set is then left out by fitProblem.
    for (int index : setIndices)
        if (doc.stationSets()[static_cast<size_t>(index)]->measures(FieldKind::gravity))
            return FieldKind::gravity;
    return FieldKind::gradient;
}

DensityFitProblem BatchProject::propertyFitProblem(
    const std::vector<PropertyFit::Unknown>& unknowns, const std::vector<int>& setIndices,
    bool fitOffset, PropertyFit::Layout& layout, const PropertyFit::FieldSigmas& sigmas) const {
    // fits(true) tells whether any unknown is a density; fits(false) tells whether any unknown is
    // some other property.
    const auto fits = [&unknowns](bool density) {
        return std::any_of(unknowns.begin(), unknowns.end(), [density](const auto& u) {
            return (u.property == FittedProperty::density) == density;
        });
    };
    const FieldKind densityKind = densityField(setIndices);
    std::vector<const StationSet*> chosenSets;
    for (int index : setIndices) {
        const StationSet* set = doc.stationSets()[static_cast<size_t>(index)];
        // A set joins when density is fitted and it measures the density field, or when another
        // property is fitted and it measures the magnetic field.
        if ((fits(true) && set->measures(densityKind)) ||
            (fits(false) && set->measures(FieldKind::magnetic)))
            chosenSets.push_back(set);
    }
    return PropertyFit::problem(doc, unknowns, chosenSets, fitOffset, 0.0, &layout, sigmas);
}

void BatchProject::applyPropertyFit(const std::vector<PropertyFit::Unknown>& unknowns,
                                    const DensityFitResult& fit, bool fitOffset,
                                    const PropertyFit::Layout& layout) {
    if (fitOffset)
        doc.setOffsetSettings(PropertyFit::fittedOffsets(doc, layout, fit));
    // The loop is bounded by both sizes, so when fit.values is shorter, the remaining unknowns
    // keep their values.
    for (size_t k = 0; k < unknowns.size() && k < fit.values.size(); ++k)
        PropertyFit::setValue(*doc.massItems()[unknowns[k].item], unknowns[k].property,
                              fit.values[k]);
    // The offset is recomputed and the sets are collected again, so the entries reflect the fitted
    // values.
    doc.calculateGravityOffset();
    collectSets();
}

void BatchProject::applyDensityFit(const std::vector<size_t>& bodies, const DensityFitResult& fit,
                                   bool fitOffset, FieldKind field) {
    applyFit(bodies, fit, fitOffset, FittedProperty::density, field);
}

void BatchProject::applyFit(const std::vector<size_t>& bodies, const DensityFitResult& fit,
                            bool fitOffset, FittedProperty property, FieldKind field) {
    // The fitted offset and trend replace the manual offset of the given field.
    if (fitOffset)
        doc.setOffsetSettings(
            fittedManualOffset(doc, fit.offset, fit.trendTerms, fit.trend, field));
    // fit.values is read in the order of bodies: value k goes to item bodies[k].
    for (size_t k = 0; k < bodies.size(); ++k)
        PropertyFit::setValue(*doc.massItems()[bodies[k]], property, fit.values[k]);
    doc.calculateGravityOffset();
    collectSets();
}

bool BatchProject::write(const QString& path) const {
    // Relative sources are read against the project's folder, the current directory; a copy
    // written elsewhere names them absolutely so it still finds them.
    const QString target = QFileInfo(path).absoluteFilePath();
    // The current directory is the project's folder after readModel. A target in another folder
    // counts as moved, and then relative sources are rewritten as absolute paths.
    const bool moved = QFileInfo(target).absoluteDir() != QDir::current();
    auto located = [moved](const QString& source) {
        return moved && QFileInfo(source).isRelative()
                   ? QDir::cleanPath(QFileInfo(source).absoluteFilePath())
                   : source;
    };

    ProjectContent content;
    content.displayUnits = {gravityUnit, distanceUnit, densityUnit, massUnit};
    content.offset = offsetRecord;
    // The document's current offset settings replace the matching values of the record read from
    // the project.
    content.offset.mode = doc.offsetType();
    content.offset.manualOffset = doc.manualOffset();
    content.offset.manualGradientOffset = doc.offsetSettings().manualGradientOffset;
    content.offset.manualMagneticOffset = doc.offsetSettings().manualMagneticOffset;
    storeRegional(doc.offsetSettings(), content.offset);
    content.crs = doc.projectCrs();
    if (doc.anchorSet())
        content.offset.anchorSetIndex = doc.indexOf(doc.anchorSet());
    // relocated owns clones of clouds whose source is rewritten. content holds raw pointers to
    // them, so they must stay alive until the file is written; the document's own items are left
    // untouched.
    std::vector<std::unique_ptr<MassItem>> relocated;
    for (const MassItem* item : doc.massItems()) {
        const auto* cloud = dynamic_cast<const CloudItem*>(item);
        if (cloud && located(cloud->getSource()) != cloud->getSource()) {
            std::unique_ptr<CloudItem> copy(cloud->clone());
            copy->setSource(located(cloud->getSource()));
            content.massItems.push_back(copy.get());
            relocated.push_back(std::move(copy));
        } else {
            content.massItems.push_back(item);
        }
    }
    const std::vector<StationSet*>& sets = doc.stationSets();
    for (size_t k = 0; k < sets.size(); ++k) {
        // The source as the project listed it is preferred. getSource() serves only sets beyond
        // the recorded sources.
        const QString source = k < setSources.size() ? setSources[k] : sets[k]->getSource();
        content.observationSets.push_back(sets[k]->projectRecord(located(source)));
    }
    content.crossSections = crossSections;
    content.wells = wells;
    if (content.wells)
        content.wells->path = located(content.wells->path);
    // Backdrop paths and the wells path are relocated in the same way as observation and cloud
    // sources.
    for (ProjectCrossSectionRecord& section : content.crossSections)
        if (section.backdrop.backdrop)
            section.backdrop.backdrop->path = located(section.backdrop.backdrop->path);
    return ProjectFileWriter::writeFile(target, ProjectFileWriter::projectText(content));
}
