#pragma once

#include "app/projectreadersink.h"
#include "model/massitem.h"
#include "model/massitemobserver.h"
#include "model/point3d.h"
#include "observations/misfit.h"
#include "observations/offsettype.h"

#include <QString>

#include <memory>
#include <vector>

// A project read without any window: the same reader, items and station files as the program,
// with the modeled gravity computed the same way, for scripted and repeated runs.
class BatchProject : public ProjectReaderSink, public MassItemObserver {
public:
    // One observation set with its stations and, once computed, the summed effects of the
    // active bodies at each station (m/s^2, offset not included).
    struct Set {
        QString name;
        std::vector<Point3D> points;
        std::vector<double> empirical;
        std::vector<double> sums;
    };

    // Per-set comparison of empirical against modeled values, in m/s^2; the program's
    // misfit readouts use the same arithmetic.
    using Statistics = Misfit;

    BatchProject() = default;
    ~BatchProject() override;
    BatchProject(const BatchProject&) = delete;
    BatchProject& operator=(const BatchProject&) = delete;

    // Reads the project (relative paths against its folder, which becomes the current
    // directory) and computes the modeled values; false when the file cannot be opened.
    bool read(const QString& path);

    const std::vector<Set>& sets() const { return observationSets; }
    double gravityOffset() const { return offset; }
    double modeledGravity(const Set& set, size_t station) const {
        return set.sums[station] + offset;
    }
    // The text "Save results as..." writes with its default header, delimiter and nodata text.
    QString resultsText(const Set& set) const;
    Statistics statistics(const Set& set) const;

    // ProjectReaderSink
    void log(const QString& text) override;
    void applyPendingOffset(const ProjectOffsetRecord& record) override;
    MassItemObserver* massItemObserver() override { return this; }
    void addMassItem(std::unique_ptr<MassItem> item) override;
    bool addObservationSet(const QString& source, int fileGravityUnit,
                           int fileDistanceUnit) override;
    void addCrossSection(const ProjectCrossSectionRecord&) override {}

    // MassItemObserver: nothing to refresh until the whole project is read.
    void massItemHasChanged(MassItem*) override {}
    void massItemNameHasChanged(MassItem*) override {}

private:
    void computeSums();
    void computeOffset();

    std::vector<std::unique_ptr<MassItem>> massItems;
    std::vector<Set> observationSets;
    Offsettype offsetType = bestfit;
    int anchorSet = -1;
    int anchorIndex = 0;
    double manualOffset = 0.0;
    double offset = 0.0;
};
