// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/columnlayout.h"
#include "core/files/projectrecords.h"
#include "core/model/magnetization.h"
#include "core/model/point3d.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class KeptPrismTerms;
class MassItem;
class ProjectDocument;

// A named list of gravity stations with their empirical values and the cache of every mass
// item's effect at every station (one row per station, one column per item in the document's
// list order). Free of widgets, so the batch tool computes through the very same cache.
//
// The cache is kept column by column: a drag rewrites one body's column at every step, and
// the station sums then run down contiguous columns. The sums themselves are kept until the
// cache, the item list or an item's active mark changes, since every view of a drag step
// reads them.
class StationSet : public QObject {
public:
    // Reads nothing yet; the items and the offset come from the document (none without one).
    // `source` is the file as a project names it, which a reload reads again.
    explicit StationSet(ProjectDocument* document, const QString& source = QString());
    ~StationSet() override;

    QString getName() const { return name; }
    void setName(const QString& newName);
    QString getSource() const { return source; }
    // Names the same file by another path (the project moved); nothing is read.
    void setSource(const QString& path) { source = path; }
    std::vector<Point3D> getPoints() const { return points; }
    std::vector<double> getEmpiricalData() const { return empiricalData; }
    int getNumberOfPoints() const { return static_cast<int>(points.size()); }
    bool isInitialized() const { return initialized; }
    bool isLoaded() const { return loaded; }
    int getFileGravityUnit() const { return fileGravityUnit; }
    int getFileDistanceUnit() const { return fileDistanceUnit; }
    double getAzimuth() const;
    ProjectDocument* getDocument() const { return document; }
    // How the set's column file is read; empty for a file in the tab-separated format. An
    // imported set keeps its own name, since such files have no name line.
    const std::optional<ColumnLayout>& getColumns() const { return columns; }
    void setColumns(const std::optional<ColumnLayout>& layout) { columns = layout; }
    // The name a project gives the set: it stays through reads of the file, whatever the
    // file's first line says, so that a project opened and saved is written as it was.
    void keepName(const QString& projectName);

    // A set whose file could not be read when the project was opened (a moved folder, an
    // unmounted drive) stays listed without stations, and a save writes the lines the project
    // held for it, unchanged, until the file is found again.
    void keepAsMissing(const ProjectObservationSetRecord& record,
                       const QString& reason = QString());
    bool isMissing() const { return !loaded && recordAsRead.has_value(); }
    // Why the file gave no stations; empty when it did.
    const QString& readProblem() const { return problem; }
    // The standard deviation of the measured values in m/s^2, which weights the set's
    // stations in every fit; 0 when not given.
    double getNoise() const { return noise; }
    void setNoise(double sigma) { noise = sigma > 0.0 ? sigma : 0.0; }

    // What the set measures: gravity (m/s^2), the vertical gradient (s^-2) or the total-field
    // anomaly (T) in the Earth's field of the survey. The file's values of the latter two are
    // E and nT whatever its gravity unit says. Takes effect with the next read and cache.
    FieldKind getField() const { return field; }
    const EarthField& getEarthField() const { return earthField; }
    void setField(FieldKind kind, const EarthField& earth = EarthField());
    // A set whose project line about its field could not be read: its stations are kept, but
    // it has no modeled values, so it enters no offset, fit or misfit; the line is kept to be
    // written back as it was.
    const QString& getUnreadFieldLine() const { return unreadFieldLine; }
    void setUnreadFieldLine(const QString& line) { unreadFieldLine = line; }
    bool isUsable() const { return unreadFieldLine.isEmpty(); }
    // The set's line and the lines that follow it in a project, naming its file `source`: as
    // they were read while the set is missing, else as the set is now (its field, noise, ...).
    ProjectObservationSetRecord projectRecord(const QString& source) const;
    // What the lines that follow a set's line in a project say about it; before its file is
    // read.
    void takeRecordLines(const ProjectObservationSetRecord& record);
    // Whether the set takes part in `kind`'s offset and fits.
    bool measures(FieldKind kind) const { return isUsable() && field == kind; }

    void addMassItemGravityEffect(int index);
    void removeMassItemGravityEffect(int index);
    void updateMassItemGravityEffect(int index);
    // The columns of several items evaluated afresh, with one refresh for them all.
    void updateMassItemGravityEffects(const std::vector<int>& indices);
    // Multiplies item columns by factors (pairs of index and factor), in one pass and with one
    // refresh: their effects after a change of their densities alone, without evaluating
    // their kernels again.
    // One item's column as cached, and that column put back as it was (a cancelled drag).
    std::vector<double> massItemGravityEffect(int index) const;
    void setMassItemGravityEffect(int index, const std::vector<double>& column);
    void scaleMassItemGravityEffects(const std::vector<std::pair<int, double>>& factors);
    // Within a gesture a prism's edge terms are kept for its next step (see KeptPrismTerms);
    // the gesture's end frees them.
    void dropKeptTerms();
    std::size_t keptTermBytes() const;
    void calculateGravityEffects();
    double getSumGravityEffect(int index) const;
    double getModeledGravity(int index) const;
    // getSumGravityEffect for every station at once (0 for a station without a cache row),
    // without a log line per station; for offsets and tables. Each station's sum runs over
    // the active items in list order, so it is the same to the bit however it is asked for.
    // The reference holds until the next change of the cache or the items.
    const std::vector<double>& getSumGravityEffects() const;
    // getModeledGravity for every station at once, the same way.
    std::vector<double> getModeledGravities() const;
    // The background alone (offset plus regional) at each station, while the set's field has
    // a regional; empty otherwise, and for a set that enters no misfit.
    std::vector<double> regionalCurve() const;

    // Without kept columns (a tool that only reports), the set holds no effect per item: the
    // sums are made afresh from the active items, summed in list order, so they are the same
    // to the bit as from the cache. Memory then grows with the stations alone. Set before the
    // stations are read; effectColumn and effectAt then find nothing.
    void setEffectColumnsKept(bool kept);
    bool effectColumnsKept() const { return columnsKept; }
    // The sums at stations [begin, end) evaluated afresh, whatever is kept; a share of the
    // stations that another process does not compute.
    std::vector<double> sumsOver(size_t begin, size_t end) const;
    // Takes sums made elsewhere (by sumsOver over every share) for the items as they are now;
    // they hold until the next change.
    void adoptSums(std::vector<double> all);

    // Reads the stations anew; when the file cannot be opened, holds no station or no name,
    // the set keeps what it had, says why, and false is returned; also false when the user
    // cancelled a long read, and the set is then left as it was.
    bool readFile(const QString& path);
    // A cancelled first read leaves the set neither initialised nor loaded.
    void loadFile(const QString& path, int gravityUnit, int distanceUnit);
    // The same with map coordinates placed in `frame` rather than the project's: a first
    // import that is to name the project's frame reads in it before the project has it.
    void loadFile(const QString& path, int gravityUnit, int distanceUnit, const QString& frame);

    // The stations as read from the file. A reload is undone by swapping them back, so the
    // history keeps one version per reload instead of copying them.
    struct Stations {
        QString name;
        std::vector<Point3D> points;
        std::vector<double> empiricalData;
        bool loaded = false;
        // Why the file makes no stations, when it does not; and the lines it skipped.
        QString problem;
        int skippedLines = 0;
        bool cancelled = false; // the user stopped the read; nothing else is filled in
        // The file the stations came from, when they come from another one than the set's
        // (a missing file located elsewhere); a swap exchanges it with the set's source.
        std::optional<QString> source;
    };
    // The stations a file holds now, converted with this set's file units; the set is untouched.
    Stations readStations(const QString& path) const;
    // The same with map coordinates placed in `frame` (EPSG code, empty for none) instead of
    // the project's frame: what a change of the frame would make of the set.
    Stations readStations(const QString& path, const QString& frame) const;
    // Makes a usable read the set's stations; otherwise keeps them and says why.
    bool takeStations(Stations& stations);
    // Exchanges the stations with `other` and recomputes the cache for the ones now held.
    void swapStations(Stations& other);

    // Read-only views for hot loops (cross sections, offset); same data as the copies above.
    const std::vector<Point3D>& pointList() const { return points; }
    const std::vector<double>& empiricalList() const { return empiricalData; }
    // One item's cached column, one entry per cache row; empty for an index without one.
    const std::vector<double>& effectColumn(int index) const;
    // One cache entry, 0 where the cache has none.
    double effectAt(size_t station, size_t item) const {
        return item < effectColumns.size() && station < effectColumns[item].size()
                   ? effectColumns[item][station]
                   : 0.0;
    }
    // The cache in rows (one per station), copied out on demand; loops that run at every
    // change read effectColumn or effectAt instead.
    std::vector<std::vector<double>> effectCache() const;
    // Changes with the stations themselves (a read or a swap), and differs between sets, so
    // a view can tell a new list of stations from new values at the same stations.
    unsigned stationsRevision() const { return stationsVersion; }

protected:
    void setInitialized(bool value) { initialized = value; }
    // The name or the cached effects changed; a window's set refreshes what it shows.
    virtual void nameChanged() {}
    virtual void cacheChanged() {}

private:
    void exchangeStations(Stations& other);
    QString projectFrame() const;
    // The unit code the file's values are read with: the gravity unit for gravity, SI
    // otherwise, which scaleOtherFields then takes from E or nT.
    int valueUnit() const;
    void scaleOtherFields(std::vector<double>& values) const;
    const std::vector<MassItem*>& massItems() const;
    // Every change of the cache ends here: the kept sums and rows are then out of date.
    void effectsChanged();
    void logPerRow(const QString& text) const;
    bool sumsAreCurrent() const;
    // One item's effect at every station in the set's field, SI.
    std::vector<double> effectsOf(const MassItem& item) const;
    // The same at stations [begin, end).
    std::vector<double> effectsAt(const MassItem& item, size_t begin, size_t end) const;
    // effectsOf() written into a column of every station through the kept edge terms; false
    // where they do not serve (outside a gesture, not a prism of infinite strike, another
    // field).
    bool keptEffectsInto(const MassItem& item, std::vector<double>& column);
    void rememberSummedItems() const;
    // Whether a cached column holds only zeros, found once after each write to it.
    bool isZeroColumn(size_t column) const;
    void columnWritten(size_t column);

    ProjectDocument* document;
    QString name;
    QString source;
    bool initialized = false;
    bool loaded = true;
    std::vector<Point3D> points;
    std::vector<double> empiricalData;
    // One column per item, each with cacheRows entries; rows are stations of the list the
    // cache was last computed for.
    std::vector<std::vector<double>> effectColumns;
    size_t cacheRows = 0;
    enum class ColumnZeros : unsigned char { unknown, all, some };
    mutable std::vector<ColumnZeros> zeroColumns;
    unsigned stationsVersion = 0;
    std::unique_ptr<KeptPrismTerms> keptTerms;
    // The kept sums, and what they were summed over: the items with their active marks.
    mutable std::vector<double> sums;
    mutable std::vector<std::pair<const MassItem*, bool>> summedItems;
    mutable bool sumsValid = false;
    bool columnsKept = true;
    int fileDistanceUnit = 0;
    int fileGravityUnit = 0;
    std::optional<ColumnLayout> columns;
    bool nameKept = false;
    QString problem;
    std::optional<ProjectObservationSetRecord> recordAsRead;
    FieldKind field = FieldKind::gravity;
    EarthField earthField;
    QString unreadFieldLine;
    double noise = 0.0;
};
