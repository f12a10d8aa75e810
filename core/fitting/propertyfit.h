// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/fitting/densityfit.h"
#include "core/fitting/geometryfit.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

class MassItem;
class StationSet;

// What a property fit changes in a body: its density (a cloud's mass per point), seen by the
// gravity and gradient sets, or its susceptibility or remanent intensity (the remanent
// direction kept), seen by the magnetic sets. The magnetic anomaly is affine in each of the
// two, linear in their sum of parts: chi times the induced effect per unit chi plus Mr times
// the remanent effect per unit intensity.
enum class FittedProperty { density, susceptibility, remanence };

// The property fit over a document: densities and susceptibilities of chosen bodies against
// the chosen sets of every field at once. Each field keeps its own offset and regional, and
// each field's misfit counts in units of its data's noise (or of one display unit of the
// field where no set of it gives a noise), so that milligals and nanoteslas can be added.
// One field alone gives exactly the density (or susceptibility) fit of that field.
class PropertyFit {
public:
    // The standard deviation each field's misfit is counted in, SI, FieldKind order; 0 for
    // the noise rule below (each set's noise, or one display unit where none is given in a
    // joint fit). A value stands for the noise of every set of its field.
    using FieldSigmas = std::array<double, 3>;
    struct Unknown {
        size_t item = 0;
        FittedProperty property = FittedProperty::density;
        double lower = -std::numeric_limits<double>::infinity();
        double upper = std::numeric_limits<double>::infinity();
    };
    // Where the problem's background values stand: the field of the offset the problem
    // calls its own (result.offset) and, per trend vector, its field and RegionalField term
    // (-1 for the offset of another field).
    struct Layout {
        FieldKind offsetField = FieldKind::gravity;
        std::vector<FieldKind> trendFields;
        std::vector<int> trendTerms;
        // Per field (FieldKind order), the rows of the problem that belong to it.
        std::vector<std::vector<size_t>> fieldRows = std::vector<std::vector<size_t>>(3);
        // The sets in the order their rows come, each with the stations that are its rows.
        std::vector<const StationSet*> sets;
        std::vector<std::vector<size_t>> setRows;
        bool joint() const;
    };

    // The sets that take part: those of the fields the unknowns are seen by. Empty when no
    // chosen set measures such a field.
    static std::vector<const StationSet*> fittedSets(const std::vector<const StationSet*>& sets,
                                                     const std::vector<Unknown>& unknowns);
    // The fields the unknowns are seen by among these sets, in FieldKind order.
    static std::vector<FieldKind> fieldsOf(const std::vector<const StationSet*>& sets,
                                           const std::vector<Unknown>& unknowns);

    // The rows of a fit over these sets (those of every field that can take part) with each
    // field's offset and regional, weighted by the sets' noise: a problem with no unknowns yet,
    // whose fixed part is the modeled sums. The fields come in FieldKind order but for an
    // anchored one, which comes first and holds the problem's own offset.
    static DensityFitProblem background(const ProjectDocument& doc,
                                        const std::vector<const StationSet*>& sets, bool fitOffset,
                                        Layout& layout, const FieldSigmas& sigmas = {});
    // The same rows and backgrounds given to a geometry fit: its stations, measured values,
    // a run of rows per set in the set's field, offsets, regionals and weights.
    static void geometryRows(const ProjectDocument& doc, const std::vector<const StationSet*>& sets,
                             bool fitOffset, GeometryFitProblem& p, Layout& layout,
                             const FieldSigmas& sigmas = {});
    // Unknown u's column at the layout's rows (0 on the rows of the fields it is not seen by),
    // and the fixed part: the modeled sums less what the active unknowns add now. What a
    // problem is built from, and what a live fit renews as the model changes.
    static void column(const ProjectDocument& doc, const Unknown& u, const Layout& layout,
                       std::vector<double>& column);
    static void fixedPart(const ProjectDocument& doc, const std::vector<Unknown>& unknowns,
                          const Layout& layout, const std::vector<std::vector<double>>& columns,
                          std::vector<double>& fixed);
    // The offsets and regional coefficients the problem holds, set to the document's now.
    static void currentBackground(const ProjectDocument& doc, const Layout& layout,
                                  DensityFitProblem& p);
    static DensityFitProblem problem(const ProjectDocument& doc,
                                     const std::vector<Unknown>& unknowns,
                                     const std::vector<const StationSet*>& sets, bool fitOffset,
                                     double damping, Layout* layout = nullptr,
                                     const FieldSigmas& sigmas = {});

    // The offset settings a fitted background gives: every field's background as now, made
    // manual, with the fitted offsets and regional coefficients put in.
    static OffsetSettings fittedOffsets(const ProjectDocument& doc, const Layout& layout,
                                        double offset, const std::vector<double>& trend);
    static OffsetSettings fittedOffsets(const ProjectDocument& doc, const Layout& layout,
                                        const DensityFitResult& fit) {
        return fittedOffsets(doc, layout, fit.offset, fit.trend);
    }
    // The RMS misfit of one field's rows after the fit, in SI.
    static double fieldRms(const DensityFitProblem& problem, const Layout& layout,
                           const DensityFitResult& fit, FieldKind field);

    // The unknown's value now and the body's state with a new one.
    static double valueOf(const MassItem& item, FittedProperty property);
    static MassItemState stateWith(const MassItem& item, FittedProperty property, double value);
    // Gives the body the new value (its observer hears of it as of any change).
    static void setValue(MassItem& item, FittedProperty property, double value);
    // Bounds a fit starts from: a density contrast within +-3000 kg/m^3, a susceptibility
    // within +-1 SI (beyond what neglecting demagnetisation allows).
    // and a remanent intensity within 0 and 100 A/m (its direction is fixed, so a negative one
    // would turn it round; 100 A/m is beyond all but lightning-struck rock).
    static Unknown defaultUnknown(const MassItem& item, size_t index, FittedProperty property);
    // Whether the body has a remanent direction a fit of its intensity can keep: an intensity
    // above 0, or an inclination or declination given with an intensity of 0. A body with
    // none of these has no direction, and its remanence is not fitted: no direction is made up.
    static bool hasRemanentDirection(const MassItem& item);
    // The name a fitted value is reported by: the body's, then what is fitted when not the
    // density ("ore susceptibility", "ore remanent intensity").
    static QString unknownName(const MassItem& item, FittedProperty property);
    // The weight of a field's sets where none of them gives a noise in a joint fit: one over a
    // display unit of the field.
    static double unitWeight(FieldKind field);

    // The sigma a field's sets give (SI): their noise where all that give one agree, one
    // display unit where none does (in a joint fit, what unitWeight counts); 0 where the sets
    // give different noises, each then counting with its own.
    static double sigmaOfSets(const std::vector<const StationSet*>& sets, FieldKind field);
};
