// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/files/projectreadersink.h"
#include "core/fitting/densityfit.h"
#include "core/fitting/propertyfit.h"
#include "core/model/point3d.h"
#include "core/observations/misfit.h"

#include <QString>

class QTextStream;

#include <functional>
#include <memory>
#include <vector>

// A project read without any window: the same reader and the same project document as the
// program, so the modeled gravity comes from the very same caches and offset.
class BatchProject : public ProjectReaderSink {
public:
    // One observation set with its stations and, once computed, the summed effects of the
    // active bodies at each station (m/s^2, offset not included). The lists are the
    // document's own, valid until the project changes; copies of millions of stations would
    // cost a batch run more than its kernels.
    struct Set {
        QString name;
        FieldKind field = FieldKind::gravity;
        // False for a set whose field could not be read: it has no modeled values.
        bool usable = true;
        const std::vector<Point3D>& points;
        const std::vector<double>& empirical;
        const std::vector<double>& sums;
        // Offset plus regional at each station.
        std::vector<double> background;
    };

    // Per-set comparison of empirical against modeled values, in m/s^2; the program's
    // misfit readouts use the same arithmetic.
    using Statistics = Misfit;

    BatchProject() = default;
    ~BatchProject() override;
    BatchProject(const BatchProject&) = delete;
    BatchProject& operator=(const BatchProject&) = delete;

    // Reads the project (relative paths against its folder, which becomes the current
    // directory) and computes the modeled values; false when the file cannot be opened or is
    // not a project.
    bool read(const QString& path);
    // The same in two steps: the model and the stations first, then the modeled values, with
    // each set's station sums from `sumsOf` when given (sums split over several processes);
    // they must be the set's own sums, as StationSet::sumsOver gives them.
    using SetSums = std::function<std::vector<double>(const StationSet& set)>;
    bool readModel(const QString& path);
    void computeModel(const SetSums& sumsOf = {});

    // Whether the per-body effects are kept (as by default) for fitting and their columns; a
    // tool that only reports results or statistics needs the sums alone, and memory then grows
    // with the stations, not with stations times bodies. Set before reading.
    void setEffectColumnsKept(bool kept) { columnsKept = kept; }

    // Whether the project ended before its END line: what it held was read all the same.
    bool isCutOff() const { return cutOff; }
    const std::vector<Set>& sets() const { return observationSets; }
    double gravityOffset() const { return doc.gravityOffset(); }
    ProjectDocument& document() { return doc; }
    const ProjectDocument& document() const { return doc; }
    // In the set's field, SI: the bodies' sum plus offset and regional; NODATA_VALUE for a set
    // that is not usable.
    double modeledGravity(const Set& set, size_t station) const {
        return set.usable ? set.sums[station] + set.background[station] : NODATA_VALUE;
    }
    // Makes the field's regional a trend of this degree (0: the constant offset alone).
    void setRegionalDegree(int degree, FieldKind field = FieldKind::gravity);
    // The text "Save results as..." writes with its default header, delimiter and nodata text.
    QString resultsText(const Set& set) const;
    // The same text written to `out` (header in its codec, rows as UTF-8 bytes to its device),
    // its rows formatted in parallel blocks, without ever holding all of it.
    void writeResults(const Set& set, QTextStream& out) const;
    Statistics statistics(const Set& set) const;

    const std::vector<MassItem*>& items() const { return doc.massItems(); }
    // The project's cross sections as read, in file order.
    const std::vector<ProjectCrossSectionRecord>& crossSectionRecords() const {
        return crossSections;
    }
    // The density fit of the given bodies over the given sets, with the offset as the project
    // sets it unless fitOffset.
    DensityFitProblem densityFitProblem(const std::vector<size_t>& bodies,
                                        const std::vector<int>& setIndices, bool fitOffset) const;
    // The fit of one property (density, susceptibility or remanent intensity, the direction
    // kept) of the given bodies over the chosen sets of `field`, each field's misfit counted
    // in `sigmas` where given (else its sets' noise).
    DensityFitProblem fitProblem(const std::vector<size_t>& bodies,
                                 const std::vector<int>& setIndices, bool fitOffset,
                                 FittedProperty property, FieldKind field,
                                 const PropertyFit::FieldSigmas& sigmas = {}) const;
    // Several properties in one solve over the density field's sets (where a density is
    // fitted) and the magnetic sets (where a magnetisation is), each field with its own
    // offset and regional, weighted by its sigma; `layout` tells the fields apart.
    DensityFitProblem propertyFitProblem(const std::vector<PropertyFit::Unknown>& unknowns,
                                         const std::vector<int>& setIndices, bool fitOffset,
                                         PropertyFit::Layout& layout,
                                         const PropertyFit::FieldSigmas& sigmas = {}) const;
    void applyPropertyFit(const std::vector<PropertyFit::Unknown>& unknowns,
                          const DensityFitResult& fit, bool fitOffset,
                          const PropertyFit::Layout& layout);
    // The fit of one property made the model's (and, with fitOffset, the offset and regional
    // of `field` manual ones); then recomputes.
    void applyFit(const std::vector<size_t>& bodies, const DensityFitResult& fit, bool fitOffset,
                  FittedProperty property, FieldKind field);
    // Sets the fitted values (and, with fitOffset, a manual offset) and recomputes.
    // `field` names the offset a fitted one replaces: densityField of the sets fitted.
    void applyDensityFit(const std::vector<size_t>& bodies, const DensityFitResult& fit,
                         bool fitOffset, FieldKind field = FieldKind::gravity);
    // The field a density fit over these sets uses: gravity where any of them measures it,
    // else the gradient; the sets of other fields take no part.
    FieldKind densityField(const std::vector<int>& setIndices) const;
    // The project text of the model as it stands; false when it cannot be written.
    bool write(const QString& path) const;

    // ProjectReaderSink
    void log(const QString& text) override;
    void echo(const QString& line) override;
    void applyPendingOffset(const ProjectOffsetRecord& record) override;
    void setObservationSetNoise(double sigma) override;
    MassItemObserver* massItemObserver() override { return &doc; }
    void addMassItem(std::unique_ptr<MassItem> item) override;
    bool addObservationSet(const QString& source, int fileGravityUnit,
                           int fileDistanceUnit) override;
    bool addImportedObservationSet(const ProjectObservationSetRecord& record) override;
    bool addObservationSetRecord(const ProjectObservationSetRecord& record) override;
    void setProjectCrs(const QString& code) override { doc.setProjectCrs(code); }
    void setWellSource(const WellSource& source) override { wells = source; }
    void addCrossSection(const ProjectCrossSectionRecord& record) override {
        crossSections.push_back(record);
    }

private:
    // The sets' names, stations and summed effects as the document holds them now.
    void collectSets();

    ProjectDocument doc;
    std::vector<Set> observationSets;
    // Kept as read, to be written back with a fitted project.
    std::vector<ProjectCrossSectionRecord> crossSections;
    std::optional<WellSource> wells; // carried through to a written project
    ProjectOffsetRecord offsetRecord;
    // Each loaded set's file as the project names it, in the document's set order.
    std::vector<QString> setSources;
    bool cutOff = false;
    bool columnsKept = true;
};
