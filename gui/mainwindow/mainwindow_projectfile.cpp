// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/document/offsetrecord.h"
#include "core/document/wellstore.h"
#include "core/files/projectfilereader.h"
#include "core/files/projectfilewriter.h"
#include "core/files/projectreadersink.h"
#include "core/model/clouditem.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/support/console.h"
#include "core/support/failurereport.h"
#include "gui/crosssection/backdropitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/observations/observationset.h"
#include "gui/observations/wellimport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <memory>

// Builds the main window's model from a project file, through the same registry slots and
// mutators the user's own actions go through.
class MainWindow::ProjectSink : public ProjectReaderSink {
public:
    // The sink holds the window by reference and is meant to live only for the length of one read.
    explicit ProjectSink(MainWindow& window) : window(window) {}

    void log(const QString& text) override { logToConsole(text); }
    void echo(const QString& line) override { echoToConsole(line); }

    // The offset record is turned into settings on top of the current ones. takeAnchor resolves
    // the anchor against the station sets, and the result is applied in one setOffsetSettings
    // call.
    void applyPendingOffset(const ProjectOffsetRecord& offset) override {
        ProjectDocument& doc = window.doc;
        OffsetSettings settings = doc.offsetSettings();
        settings.type = static_cast<Offsettype>(offset.mode);
        takeAnchor(offset, doc.stationSets(), settings);
        settings.manualOffset = offset.manualOffset;
        settings.manualGradientOffset = offset.manualGradientOffset;
        settings.manualMagneticOffset = offset.manualMagneticOffset;
        takeRegional(offset, settings);
        doc.setOffsetSettings(settings);
    }

    // The noise goes to the set added last, so it belongs to the set read just before it. With no
    // sets yet, it is dropped.
    void setObservationSetNoise(double sigma) override {
        if (!window.doc.stationSets().empty())
            window.doc.stationSets().back()->setNoise(sigma);
    }

    MassItemObserver* massItemObserver() override { return &window; }

    // Built up without a recalculation per body; the offset is settled once at the end.
    void addMassItem(std::unique_ptr<MassItem> item) override {
        // release hands ownership of the item to the document.
        window.doc.appendMassItem(item.release());
    }

    bool addObservationSet(const QString& source, int fileGravityUnit,
                           int fileDistanceUnit) override {
        // A plain set record carries an empty name, its source and the file's unit codes.
        return addObservationSetRecord({QString(), source, fileGravityUnit, fileDistanceUnit});
    }

    bool addImportedObservationSet(const ProjectObservationSetRecord& record) override {
        return addObservationSetRecord(record);
    }

    // A set whose file cannot be read stays listed as missing, so that the next save does not
    // drop it; the reader still reports it. The offset is worked out once the whole file is
    // read: an anchor named in the header may only exist a few sets later, and its warning
    // belongs to the read, not each set.
    bool addObservationSetRecord(const ProjectObservationSetRecord& record) override {
        auto set = std::make_unique<ObservationSet>(record, &window);
        // A set that did not load keeps its record through keepAsMissing and is still added, with
        // its offset update deferred; the false result lets the reader report it.
        if (!set->isLoaded()) {
            set->keepAsMissing(record);
            window.doc.addStationSet(set.release(), ProjectDocument::OffsetUpdate::later);
            return false;
        }
        set->keepName(record.name);
        // A set whose record has columns goes through the window's own addObservationSet; the
        // others go straight to the document with the offset deferred.
        if (record.columns)
            window.addObservationSet(set.release());
        else
            window.doc.addStationSet(set.release(), ProjectDocument::OffsetUpdate::later);
        return true;
    }

    void setProjectCrs(const QString& code) override { window.doc.setProjectCrs(code); }

    // The wells are read once the header is done: the frame they go into is known by then.
    void setWellSource(const WellSource& source) override { wellSource = source; }
    // This stays empty unless the header names a well file; readProjectFile loads wells only when
    // it is set.
    std::optional<WellSource> wellSource;

    void addCrossSection(const ProjectCrossSectionRecord& r) override {
        CrossSection* cs = window.addCrossSectionSlot();
        // When the window adds no section, the record is skipped.
        if (!cs)
            return;
        if (r.observationSetIndex) {
            // Selector entry i + 1 shows set i; the widening keeps INT_MAX from overflowing.
            const long long entry = static_cast<long long>(*r.observationSetIndex) + 1;
            cs->setObservationSet(static_cast<int>(std::min<long long>(entry, INT_MAX)));
        }
        cs->setAutomaticBounds(r.automaticBounds);
        // The end-point slots take display units; the file holds metres.
        if (r.x1)
            cs->setX1(distanceToDisplay(*r.x1));
        if (r.x2)
            cs->setX2(distanceToDisplay(*r.x2));
        if (r.y1)
            cs->setY1(distanceToDisplay(*r.y1));
        if (r.y2)
            cs->setY2(distanceToDisplay(*r.y2));
        cs->setAutomaticYAxis(r.automaticYAxis);
        // The y-axis and x-range values are passed as stored, with no distance conversion.
        if (r.ylow)
            cs->setYlow(*r.ylow);
        if (r.yhigh)
            cs->setYhigh(*r.yhigh);
        if (r.ytick0)
            cs->setYtick0(*r.ytick0);
        if (r.ytickinterval)
            cs->setYtickinterval(*r.ytickinterval);
        if (r.xmin)
            cs->setXmin(*r.xmin);
        if (r.xmax)
            cs->setXmax(*r.xmax);
        if (r.realzoffset)
            cs->setRealzoffset(*r.realzoffset);
        // A picture that cannot be restored is logged and collected for the notice, and the
        // section is kept without it.
        if (!r.backdrop.isEmpty() && !cs->backdropItem()->setStored(r.backdrop)) {
            logToConsole(QStringLiteral("\t") + cs->backdropItem()->loadProblem());
            pictureProblems << cs->backdropItem()->loadProblem();
        }
        // The second set is resolved after the first set is assigned, so the check against the
        // section's own set sees the right one.
        if (r.secondSetIndex)
            showSecondSet(*cs, *r.secondSetIndex);
        // The second axis limits are applied only when a second set was really attached.
        if (r.secondYAxis && cs->getSecondSet())
            cs->setSecondYAxis(false, *r.secondYAxis);
        // The controls and the plot are refreshed once, after every value is in place.
        cs->updateControls();
        cs->updateCrossSection();
    }

    // Backdrop pictures that could not be read: the project opens without them.
    QStringList pictureProblems;
    // Second sets named by an index that names no set (or the section's first set).
    QStringList secondSetProblems;

private:
    // For example, with 3 sets, index 3 finds no set and logs "the project has 3 sets", while an
    // index naming the section's own set logs the other message.
    void showSecondSet(CrossSection& cs, int index) {
        const std::vector<ObservationSet*> sets = observationSetsOf(&window.doc);
        ObservationSet* set =
            index >= 0 && index < static_cast<int>(sets.size()) ? sets[size_t(index)] : nullptr;
        if (set && set != cs.getObservationSet()) {
            cs.setSecondSet(set);
            return;
        }
        const QString problem =
            set ? QStringLiteral("A cross section names its own set %1 as its second set.")
                      .arg(index)
                : QStringLiteral("A cross section names observation set %1 as its second set, "
                                 "but the project has %2 sets (counted from 0).")
                      .arg(index)
                      .arg(sets.size());
        logToConsole(QStringLiteral("\t") + problem);
        secondSetProblems << problem;
    }

    MainWindow& window;
};

namespace {
// This mirrors addCrossSection field for field, with the values taken as the getters return them.
ProjectCrossSectionRecord recordOf(const CrossSection& cs) {
    ProjectCrossSectionRecord r;
    r.observationSetIndex = cs.getObservationSetIndex();
    r.automaticBounds = cs.getAutomaticBounds();
    r.x1 = cs.getX1();
    r.x2 = cs.getX2();
    r.y1 = cs.getY1();
    r.y2 = cs.getY2();
    r.automaticYAxis = cs.getAutomaticYAxis();
    const YAxisValues& axis = cs.getAxisLimits();
    r.ylow = axis.ylow;
    r.yhigh = axis.yhigh;
    r.ytick0 = axis.ytick0;
    r.ytickinterval = axis.ytickinterval;
    r.xmin = cs.getXmin();
    r.xmax = cs.getXmax();
    r.realzoffset = cs.getRealzoffset();
    r.backdrop = cs.backdropItem()->stored();
    r.secondSetIndex = cs.getSecondSetIndex();
    // Second axis limits are stored only when there is a second set and its y axis is not
    // automatic.
    if (r.secondSetIndex && !cs.getSecondAutomaticYAxis())
        r.secondYAxis = cs.getSecondAxisLimits();
    return r;
}
} // namespace

// The bool from writeProject is dropped here; any failure has already been posted to the user.
void MainWindow::writeProjectFile(const QString& path) {
    writeProject(path);
}

namespace {
// Sources of sets and clouds as they are to be written into a project in folder `to`: a
// relative source must still name its file once the project lives elsewhere.
class RebasedSources {
public:
    // The original and rebased source of each set and each cloud are both captured up front,
    // before anything is changed. Mass items that are not clouds are ignored.
    RebasedSources(const std::vector<StationSet*>& sets, const std::vector<MassItem*>& items,
                   const QDir& from, const QDir& to) {
        for (StationSet* set : sets)
            setSources.push_back({set, set->getSource(),
                                  ProjectFileWriter::rebasedSource(set->getSource(), from, to)});
        for (MassItem* item : items)
            if (auto* cloud = dynamic_cast<CloudItem*>(item))
                cloudSources.push_back(
                    {cloud, cloud->getSource(),
                     ProjectFileWriter::rebasedSource(cloud->getSource(), from, to)});
    }
    // A set not captured at construction gets its own source back, unchanged.
    QString setSource(const StationSet* set) const {
        for (const auto& s : setSources)
            if (s.owner == set)
                return s.rebased;
        return set->getSource();
    }
    // The clouds are switched before writing, presumably because projectText reads their sources
    // from the items themselves; after a failed write they are switched back to the original path.
    void applyToClouds(bool rebased) const {
        for (const auto& c : cloudSources)
            c.owner->setSourcePath(rebased ? c.rebased : c.original);
    }
    void applyToSets() const {
        // The sets take their rebased sources only when this is called, which happens after a
        // successful write.
        for (const auto& s : setSources)
            s.owner->setSource(s.rebased);
    }

private:
    template <typename T> struct Source {
        T* owner;
        QString original;
        QString rebased;
    };
    std::vector<Source<StationSet>> setSources;
    std::vector<Source<CloudItem>> cloudSources;
};
} // namespace

bool MainWindow::writeProject(const QString& path) {
    // The folder becomes the current directory below; an absolute name stays valid after that.
    const QString target = QFileInfo(path).absoluteFilePath();
    // Relative sources resolve against the current directory, the folder of the project as
    // last read or written.
    const RebasedSources sources(doc.stationSets(), doc.massItems(), QDir::current(),
                                 QFileInfo(target).absoluteDir());

    ProjectContent content;
    content.displayUnits = {gravityUnit, distanceUnit, densityUnit, massUnit};
    const std::vector<StationSet*>& observationSets = doc.stationSets();
    const OffsetSettings& offset = doc.offsetSettings();
    // std::find gives end() when the anchor set is not among the sets.
    const auto anchorPosition =
        std::find(observationSets.begin(), observationSets.end(), offset.anchorSet);
    content.offset.mode = offset.type;
    // With no anchor set the index is the number of sets, which a reader takes as "none".
    content.offset.anchorSetIndex = offset.anchorSet
                                        ? static_cast<int>(anchorPosition - observationSets.begin())
                                        : static_cast<int>(observationSets.size());
    content.offset.anchorPointIndex = offset.anchorIndex;
    content.offset.manualOffset = offset.manualOffset;
    content.offset.manualGradientOffset = offset.manualGradientOffset;
    content.offset.manualMagneticOffset = offset.manualMagneticOffset;
    storeRegional(offset, content.offset);
    content.massItems.assign(doc.massItems().begin(), doc.massItems().end());
    content.crs = doc.projectCrs();
    content.wells = WellStore::of(doc).source();
    // The well file is rebased to the target folder like the sets' files.
    if (content.wells)
        content.wells->path = ProjectFileWriter::rebasedSource(content.wells->path, QDir::current(),
                                                               QFileInfo(target).absoluteDir());
    for (const StationSet* set : observationSets) {
        content.observationSets.push_back(set->projectRecord(sources.setSource(set)));
    }
    // A backdrop's picture is named like a set's file: from the folder the project goes to.
    std::vector<QString> backdropPaths;
    for (const CrossSection* cs : crossSections) {
        content.crossSections.push_back(recordOf(*cs));
        const QString rebased =
            cs->backdropItem()->rebasedPath(QDir::current(), QFileInfo(target).absoluteDir());
        // The path is replaced only when the record has a backdrop picture. backdropPaths still
        // gets one entry per section, so index k matches section k below.
        if (content.crossSections.back().backdrop.backdrop)
            content.crossSections.back().backdrop.backdrop->path = rebased;
        backdropPaths.push_back(rebased);
    }

    sources.applyToClouds(true);
    // On failure, only the clouds' paths have been touched and they are restored, so the project
    // on screen is left as it was.
    if (!ProjectFileWriter::writeFile(target, ProjectFileWriter::projectText(content))) {
        sources.applyToClouds(false);
        logToConsole(QStringLiteral("Could not save project file to %1").arg(path));
        FailureNotice::post(this, QStringLiteral("The project could not be saved."),
                            {{QStringLiteral("%1 could not be written. The project on screen is "
                                             "unchanged and not saved.")
                                  .arg(target)}});
        return false;
    }
    // After success the sets, backdrops and wells switch to the rebased paths, which resolve from
    // the project's new folder.
    sources.applyToSets();
    for (std::size_t k = 0; k < crossSections.size(); ++k)
        crossSections[k]->backdropItem()->setPath(backdropPaths[k]);
    if (content.wells)
        WellStore::of(doc).set(content.wells, WellStore::of(doc).wells());
    setSaved(true);
    // The new file is made current before writeWindowSettings, so the layout goes into the .ini
    // named after it.
    setCurrentProjectFile(target);
    writeWindowSettings();
    rememberRecentProject(target);
    return true;
}

// The file is only peeked at to see whether it looks like a project; QFile closes it when it goes
// out of scope. Every failure is posted to the user here.
bool MainWindow::checkProjectFile(const QString& path) {
    const QString source = QFileInfo(path).absoluteFilePath();
    QFile file(source);
    QString problem;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logToConsole(QStringLiteral("Could not open project file ") + path);
        problem = QStringLiteral("%1 could not be opened.").arg(source);
    } else {
        QTextStream in(&file);
        if (ProjectFileReader::looksLikeProject(in))
            return true;
        problem = ProjectFileReader::notAProjectMessage(source);
        logToConsole(problem);
    }
    FailureNotice::post(this, QStringLiteral("The project could not be opened."),
                        {{problem + QStringLiteral(" Nothing was changed.")}});
    return false;
}

bool MainWindow::readProjectFile(const QString& path) {
    // A file that is no project must not become the current one: the next Save would
    // overwrite it.
    if (!checkProjectFile(path))
        return false;
    const QString source = QFileInfo(path).absoluteFilePath();
    // The file is opened a second time because the check's handle has already been closed.
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logToConsole(QStringLiteral("Could not open project file ") + path);
        return false;
    }
    FailureCollector failures;
    // The file is made current before restoreWindowLayout, so the layout is read from this
    // project's .ini.
    setCurrentProjectFile(source);
    restoreWindowLayout();
    logToConsole(QStringLiteral("Reading project from %1 ...").arg(source));
    {
        // A project read is where its history starts, not a step in it.
        const ProjectDocument::RecordingPause pause(doc);
        QTextStream in(&file);
        ProjectSink sink(*this);
        ProjectFileReader reader(sink);
        reader.read(in);
        // For example, one bad line gives "1 line ..." and three give "3 lines ...".
        if (const int lines = reader.problemLineCount(); lines > 0)
            failures.add({lines == 1 ? QStringLiteral("1 line of the project could not be read "
                                                      "in full.")
                                     : QStringLiteral("%1 lines of the project could not be read "
                                                      "in full.")
                                           .arg(lines),
                          lines});
        if (sink.wellSource) {
            QString problem;
            // The wells are loaded with the project CRS the header has set. An empty result is
            // reported, but the source is still stored, so the next save keeps the well file.
            std::vector<Well> wells = loadWells(*sink.wellSource, doc.projectCrs(), problem);
            if (wells.empty()) {
                logToConsole(QStringLiteral("\t") + problem);
                failures.add({problem + QStringLiteral(" The sections show no wells; the project "
                                                       "keeps its well file.")});
            }
            WellStore::of(doc).set(sink.wellSource, std::move(wells));
        }
        for (const QString& problem : sink.pictureProblems)
            failures.add({problem + QStringLiteral(" The section is shown without it; the "
                                                   "project keeps it as it was.")});
        for (const QString& problem : sink.secondSetProblems)
            failures.add({problem + QStringLiteral(" The section shows no second set.")});
        if (reader.endMissing())
            failures.add({QStringLiteral("The project file ends early: its END line is "
                                         "missing, so what followed may be lost.")});
    }
    file.close();
    // The offset is worked out once, after every set has been added with a deferred offset update.
    calculateGravityOffset();
    for (CrossSection* cs : crossSections) {
        cs->updateControls();
        cs->updateCrossSection();
    }
    // The undo history is emptied, so nothing the read did can be undone step by step.
    doc.undoStack()->clear();
    setSaved(true);
    setCurrentProjectFile(source);
    // The cross-section layout is restored only now, after the read has created the sections.
    restoreCrossSectionLayout();
    rememberRecentProject(source);
    // All problems collected during the read go out together in one notice.
    FailureNotice::post(this, QStringLiteral("Problems reading the project %1").arg(source),
                        failures);
    return true;
}
