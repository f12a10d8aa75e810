// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/propertyfit.h"

#include "core/document/offsetrecord.h"
#include "core/fitting/densityfitsetup.h"
#include "core/fitting/fitbody.h"
#include "core/kernels/fieldevaluation.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/stationset.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr double kSusceptibilityBound = 1.0;
constexpr double kRemanenceBound = 100.0; // A/m

// True when sets of this field respond to the property: magnetic sets see only susceptibility and
// remanence, gravity and gradient sets only density. For example, gradient with density gives
// (false == false), true; magnetic with density gives (true == false), false.
bool seenBy(FieldKind field, FittedProperty property) {
    return (field == FieldKind::magnetic) == (property != FittedProperty::density);
}

// One station of the problem: a row.
struct Row {
    const StationSet* set;
    size_t station;
};

// The body with the unknown at 1 and everything else that adds to the same field at 0: its
// effect per unit of the unknown. A density copy keeps its magnetisation, which no gravity or
// gradient set sees; a susceptibility copy loses its remanence and a remanence copy its
// susceptibility, since the anomaly is their sum and the other part is not proportional to
// the unknown (it stays in the fixed part, or is an unknown of its own).
std::unique_ptr<MassItem> unitCopy(const MassItem& item, FittedProperty property) {
    // The clone carries the body's geometry and every property not overwritten below, so the unit
    // effect is that of the same body.
    std::unique_ptr<MassItem> copy(item.clone());
    if (property == FittedProperty::density) {
        // At density 1 the effect is the effect per unit density; the magnetisation is left as it
        // is because sets that see density never read it.
        setFittedValue(*copy, 1.0);
        return copy;
    }
    // The remanent direction and any other members of the magnetisation are taken from the body
    // unchanged; only the two scalars below are replaced.
    Magnetization m = item.getMagnetization();
    const bool induced = property == FittedProperty::susceptibility;
    // For a susceptibility, chi = 1 and Mr = 0, so only the induced effect per unit chi remains;
    // for a remanence, the reverse.
    m.susceptibility = induced ? 1.0 : 0.0;
    m.remanentIntensity = induced ? 0.0 : 1.0;
    copy->setMagnetization(m);
    return copy;
}

// The unknown's column at the rows of one set, written to `out`: a density's from the set's
// cached effect divided by the value (the effect is linear in it), anything else evaluated
// afresh on a unit copy.
void setColumn(const MassItem& item, size_t index, FittedProperty property, double value,
               const StationSet& set, const std::vector<size_t>& stations, double* out) {
    // The cached shortcut needs a nonzero value to divide by and kept effect columns; a density of
    // 0, or a set without kept columns, falls through to a unit copy. For example, a cached effect
    // of 0.5 with a density of 250 gives 0.002 per unit density.
    if (property == FittedProperty::density && value != 0.0 && set.effectColumnsKept()) {
        // `out` advances once per station, so it needs room for stations.size() values, written in
        // the order of `stations`.
        for (size_t i : stations)
            *out++ = set.effectAt(i, index) / value;
        return;
    }
    const std::unique_ptr<MassItem> unit = unitCopy(item, property);
    const size_t n = stations.size();
    // The coordinates are split into three arrays because fieldEffectColumn takes separate x, y
    // and z pointers and a count.
    std::vector<double> x(n), y(n), z(n);
    for (size_t r = 0; r < n; ++r) {
        // `stations` are indices into pointList; background keeps only indices below its size.
        const Point3D& p = set.pointList()[stations[r]];
        x[r] = p.x;
        y[r] = p.y;
        z[r] = p.z;
    }
    // The set's field kind and earth field decide what is evaluated; n values are written to
    // `out`.
    fieldEffectColumn(*unit, set.getField(), set.getEarthField(), x.data(), y.data(), z.data(), n,
                      out);
}

// What the unknown adds now at the rows of one set: a density its cached effect, a
// susceptibility its induced part, a remanent intensity its remanent part.
void currentPart(size_t index, FittedProperty property, double value, const StationSet& set,
                 const std::vector<size_t>& stations, const double* column, double* out) {
    // With cached columns, a density's current part is read straight from the set's cache and does
    // not depend on `column`.
    if (property == FittedProperty::density && set.effectColumnsKept()) {
        for (size_t i : stations)
            *out++ = set.effectAt(i, index);
        return;
    }
    // Otherwise the part is the value times its unit column, since the effect is linear in the
    // unknown. For example, chi 0.02 times a column entry of 50 gives 1.
    for (size_t r = 0; r < stations.size(); ++r)
        out[r] = value * column[r];
}

// Appends one weight per set, field by field in the order of `fields` and within a field in the
// order of `sets`. This is the same order background gives layout.sets, which is what lets it pair
// setWeight[s] with sets[s].
void setWeights(const std::vector<const StationSet*>& sets, const std::vector<FieldKind>& fields,
                const PropertyFit::FieldSigmas& sigmas, std::vector<double>& weights) {
    // Joint here means more than one field among the chosen sets, whether or not each has rows.
    const bool joint = fields.size() > 1;
    for (FieldKind field : fields) {
        std::vector<const StationSet*> ofField;
        for (const StationSet* set : sets)
            if (set->measures(field))
                ofField.push_back(set);
        // FieldSigmas is indexed by the enum's integer value of the field.
        const double typed = sigmas[static_cast<size_t>(field)];
        // A typed sigma must be positive and finite; 0, a negative value, an infinity or a NaN
        // falls back to the noise rule below.
        if (typed > 0.0 && std::isfinite(typed)) {
            weights.insert(weights.end(), ofField.size(), 1.0 / typed);
            continue;
        }
        const bool noise = std::any_of(ofField.begin(), ofField.end(),
                                       [](const StationSet* s) { return s->getNoise() > 0.0; });
        const std::vector<double> w = ProjectDocument::setWeights(ofField);
        for (size_t s = 0; s < ofField.size(); ++s)
            weights.push_back(joint && !noise ? PropertyFit::unitWeight(field) : w[s]);
    }
}

QString fieldPrefix(FieldKind field) {
    // Gives names such as the field's name followed by a space, which tell the offsets and
    // regional terms of different fields apart.
    return RegionalFields::fieldName(field) + QLatin1Char(' ');
}
} // namespace

// Counts the fields that actually have rows; a field whose sets all lack data does not make the
// layout joint.
bool PropertyFit::Layout::joint() const {
    return std::count_if(fieldRows.begin(), fieldRows.end(),
                         [](const std::vector<size_t>& rows) { return !rows.empty(); }) > 1;
}

// Keeps a set when it is usable and at least one unknown's property is seen by its field, in the
// input order; with no unknowns, nothing is kept.
std::vector<const StationSet*> PropertyFit::fittedSets(const std::vector<const StationSet*>& sets,
                                                       const std::vector<Unknown>& unknowns) {
    std::vector<const StationSet*> kept;
    for (const StationSet* set : sets) {
        const bool seen = std::any_of(unknowns.begin(), unknowns.end(), [set](const Unknown& u) {
            return set->isUsable() && seenBy(set->getField(), u.property);
        });
        if (seen)
            kept.push_back(set);
    }
    return kept;
}

std::vector<FieldKind> PropertyFit::fieldsOf(const std::vector<const StationSet*>& sets,
                                             const std::vector<Unknown>& unknowns) {
    std::vector<FieldKind> fields;
    const std::vector<const StationSet*> kept = fittedSets(sets, unknowns);
    // The fixed order gravity, gradient, magnetic gives the FieldKind order; a field is listed
    // when any kept set measures it.
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic})
        if (std::any_of(kept.begin(), kept.end(),
                        [field](const StationSet* s) { return s->measures(field); }))
            fields.push_back(field);
    return fields;
}

double PropertyFit::unitWeight(FieldKind field) {
    // fieldFromDisplay turns one display unit into SI, and the weight is its inverse, so a
    // residual of one display unit counts as 1.
    return 1.0 / fieldFromDisplay(field, 1.0);
}

double PropertyFit::sigmaOfSets(const std::vector<const StationSet*>& sets, FieldKind field) {
    double common = 0.0;
    for (const StationSet* set : sets) {
        if (!set->measures(field) || set->getNoise() <= 0.0)
            continue;
        if (common > 0.0 && set->getNoise() != common)
            return 0.0;
        common = set->getNoise();
    }
    return common > 0.0 ? common : fieldFromDisplay(field, 1.0);
}

double PropertyFit::valueOf(const MassItem& item, FittedProperty property) {
    switch (property) {
    case FittedProperty::density:
        return fittedValue(item);
    case FittedProperty::susceptibility:
        return item.getMagnetization().susceptibility;
    case FittedProperty::remanence:
        return item.getMagnetization().remanentIntensity;
    }
    // Reached only for a value outside the three enumerators.
    return 0.0;
}

MassItemState PropertyFit::stateWith(const MassItem& item, FittedProperty property, double value) {
    if (property == FittedProperty::density)
        return stateWithFittedValue(item, value);
    // The body itself is not touched: a clone is changed and its state returned.
    std::unique_ptr<MassItem> copy(item.clone());
    Magnetization m = item.getMagnetization();
    if (property == FittedProperty::susceptibility)
        m.susceptibility = value;
    else
        m.remanentIntensity = value;
    copy->setMagnetization(m);
    return copy->state();
}

void PropertyFit::setValue(MassItem& item, FittedProperty property, double value) {
    if (property == FittedProperty::density) {
        setFittedValue(item, value);
        return;
    }
    Magnetization m = item.getMagnetization();
    // Anything that is not a susceptibility is written as the remanent intensity.
    if (property == FittedProperty::susceptibility)
        m.susceptibility = value;
    else
        m.remanentIntensity = value;
    item.setMagnetization(m);
}

PropertyFit::Unknown PropertyFit::defaultUnknown(const MassItem& item, size_t index,
                                                 FittedProperty property) {
    if (property == FittedProperty::susceptibility)
        return {index, property, -kSusceptibilityBound, kSusceptibilityBound};
    if (property == FittedProperty::remanence)
        return {index, property, 0.0, kRemanenceBound};
    // The density range comes from the body through defaultDensityBounds; `index` is stored as the
    // unknown's item index.
    const DensityBounds bounds = defaultDensityBounds(item);
    return {index, property, bounds.lower, bounds.upper};
}

bool PropertyFit::hasRemanentDirection(const MassItem& item) {
    const Magnetization& m = item.getMagnetization();
    // A nonzero inclination or declination counts even at zero intensity; a negative intensity
    // with both angles at 0 gives false.
    return m.remanentIntensity > 0.0 || m.remanentInclination != 0.0 ||
           m.remanentDeclination != 0.0;
}

QString PropertyFit::unknownName(const MassItem& item, FittedProperty property) {
    switch (property) {
    case FittedProperty::density:
        // A density falls through to the bare body name.
        break;
    case FittedProperty::susceptibility:
        return item.getName() + QStringLiteral(" susceptibility");
    case FittedProperty::remanence:
        return item.getName() + QStringLiteral(" remanent intensity");
    }
    return item.getName();
}

DensityFitProblem PropertyFit::background(const ProjectDocument& doc,
                                          const std::vector<const StationSet*>& chosenSets,
                                          bool fitOffset, Layout& layout,
                                          const FieldSigmas& sigmas) {
    DensityFitProblem p;
    std::vector<FieldKind> fields;
    // Fields are taken from the sets as given, without the usability filter of fittedSets.
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic})
        if (std::any_of(chosenSets.begin(), chosenSets.end(),
                        [field](const StationSet* s) { return s->measures(field); }))
            fields.push_back(field);
    // An anchor ties the offset of its own field alone, which therefore takes the problem's
    // offset; every other field keeps its best fit.
    const StationSet* anchorSet = doc.anchorSet();
    // Anchor mode needs an offset that is not being fitted, the anchor offset type, and an anchor
    // set that exists, belongs to the document and is usable.
    const bool anchorMode = !fitOffset && doc.offsetType() == anchor && anchorSet &&
                            doc.indexOf(anchorSet) >= 0 && anchorSet->isUsable();
    const auto anchorField =
        anchorMode ? std::find(fields.begin(), fields.end(), anchorSet->getField()) : fields.end();
    // Tied only when the anchor set's field is among the fields of the chosen sets.
    const bool tied = anchorField != fields.end();
    if (tied)
        std::rotate(fields.begin(), anchorField, anchorField + 1);
    const bool freeOffset =
        fitOffset || doc.offsetType() == bestfit || (doc.offsetType() == anchor && !tied);
    // The layout is reset, so anything a reused layout held is dropped.
    layout = Layout();
    std::vector<const StationSet*>& sets = layout.sets;
    // Sets are grouped by field in the order of `fields`; this order fixes the row order of the
    // whole problem and of every vector built from it.
    for (FieldKind field : fields)
        for (const StationSet* set : chosenSets)
            if (set->measures(field))
                sets.push_back(set);
    // The first field, which is the anchor's when tied, owns the problem's own offset; gravity
    // stands in when there are no fields.
    layout.offsetField = fields.empty() ? FieldKind::gravity : fields.front();
    std::vector<std::vector<size_t>>& rows = layout.setRows;
    rows.resize(sets.size());
    for (size_t s = 0; s < sets.size(); ++s)
        for (size_t i = 0; i < sets[s]->empiricalList().size(); ++i)
            if (sets[s]->empiricalList()[i] != NODATA_VALUE && i < sets[s]->pointList().size())
                rows[s].push_back(i);
    int anchorRow = -1;
    for (size_t s = 0; s < sets.size(); ++s) {
        std::vector<size_t>& ofField = layout.fieldRows[static_cast<size_t>(sets[s]->getField())];
        const std::vector<double>& sums = sets[s]->getSumGravityEffects();
        for (size_t i : rows[s]) {
            // The anchor row is the problem row of the anchor station, and stays -1 if that
            // station has no row, for example when its value is NODATA.
            if (sets[s] == anchorSet && static_cast<int>(i) == doc.anchorIndex())
                anchorRow = static_cast<int>(p.measured.size());
            ofField.push_back(p.measured.size());
            p.measured.push_back(sets[s]->empiricalList()[i]);
            // The fixed part starts as the modeled sum, or 0 where the set has none; problem()
            // later subtracts the unknowns' current parts through fixedPart.
            p.fixed.push_back(i < sums.size() ? sums[i] : 0.0);
        }
    }
    const size_t rowCount = p.measured.size();

    if (freeOffset)
        p.offsetRule = DensityFitProblem::OffsetRule::Free;
    else if (tied && anchorRow >= 0) {
        p.offsetRule = DensityFitProblem::OffsetRule::Anchored;
        p.anchorRow = anchorRow;
    }
    p.currentOffset = doc.offsetOf(layout.offsetField);

    // Each field's offset (the first one's is the problem's own) and regional, each a vector
    // that is 0 off that field's rows.
    const bool joint = fields.size() > 1;
    for (FieldKind field : fields) {
        // The fields beside a tied one are best fits: fitted here, whatever the rule.
        const bool fitted =
            p.offsetRule == DensityFitProblem::OffsetRule::Free || (tied && field != fields[0]);
        const std::vector<size_t>& fieldRows = layout.fieldRows[static_cast<size_t>(field)];
        std::vector<double> indicator(rowCount, 0.0);
        for (size_t r : fieldRows)
            indicator[r] = 1.0;
        if (field == layout.offsetField) {
            // Alone, `ones` stays empty and the offset applies to every row, as fieldRms reads an
            // empty `ones` as 1. Joint, `ones` confines it to this field's rows.
            if (joint) {
                p.ones = indicator;
                p.offsetName = fieldPrefix(field) + QStringLiteral("offset");
            }
        } else {
            // Every other field's offset becomes a trend vector, marked as an offset by the term
            // number -1.
            p.trend.push_back(std::move(indicator));
            p.currentTrend.push_back(doc.offsetOf(field));
            p.trendTerms.push_back(-1);
            p.trendNames.push_back(fieldPrefix(field) + QStringLiteral("offset"));
            p.trendFree.push_back(fitted);
            layout.trendFields.push_back(field);
            layout.trendTerms.push_back(-1);
        }
        DensityFitSetup::Offset background;
        background.regional = doc.backgroundOf(field).regional;
        background.centroid = doc.backgroundOf(field).centroid;
        std::vector<Point3D> points;
        // Points are gathered in the same set and station order as the field's rows, so
        // terms[k][r] belongs to fieldRows[r].
        for (size_t s = 0; s < sets.size(); ++s)
            if (sets[s]->getField() == field)
                for (size_t i : rows[s])
                    points.push_back(sets[s]->pointList()[i]);
        std::vector<std::vector<double>> terms;
        std::vector<double> current;
        std::vector<int> termNumbers;
        // Fills the regional's term vectors, their current coefficients and their RegionalField
        // term numbers for this field's points; how many terms come back depends on the background
        // and on `fitted`.
        DensityFitSetup::regionalTerms(points, background, fitted, terms, current, termNumbers);
        for (size_t k = 0; k < terms.size(); ++k) {
            std::vector<double> spread(rowCount, 0.0);
            // Spreads the term onto the problem's rows, leaving 0 on the rows of other fields.
            for (size_t r = 0; r < fieldRows.size(); ++r)
                spread[fieldRows[r]] = terms[k][r];
            p.trend.push_back(std::move(spread));
            p.currentTrend.push_back(current[k]);
            p.trendTerms.push_back(termNumbers[k]);
            const QString name = RegionalField::termName(termNumbers[k]);
            p.trendNames.push_back(joint ? fieldPrefix(field) + name : name);
            p.trendFree.push_back(fitted);
            layout.trendFields.push_back(field);
            layout.trendTerms.push_back(termNumbers[k]);
        }
    }

    std::vector<double> setWeight;
    setWeights(sets, fields, sigmas, setWeight);
    // Weights stay empty when every set's weight is exactly 1; otherwise each row takes its set's
    // weight.
    if (std::any_of(setWeight.begin(), setWeight.end(), [](double w) { return w != 1.0; }))
        for (size_t s = 0; s < sets.size(); ++s)
            p.weights.insert(p.weights.end(), rows[s].size(), setWeight[s]);
    return p;
}

void PropertyFit::geometryRows(const ProjectDocument& doc,
                               const std::vector<const StationSet*>& sets, bool fitOffset,
                               GeometryFitProblem& p, Layout& layout, const FieldSigmas& sigmas) {
    // Rows, offsets, regionals and weights all come from background, so the geometry fit and the
    // property fit share the same layout and row order.
    const DensityFitProblem rows = background(doc, sets, fitOffset, layout, sigmas);
    p.stations.clear();
    p.blocks.clear();
    for (size_t s = 0; s < layout.sets.size(); ++s) {
        const StationSet& set = *layout.sets[s];
        GeometryFitProblem::Block block;
        // Each block is the half-open run [begin, end) of stations from one layout set, in the
        // set's field and earth field.
        block.begin = p.stations.size();
        for (size_t i : layout.setRows[s])
            p.stations.push_back(set.pointList()[i]);
        block.end = p.stations.size();
        block.field = set.getField();
        block.earth = set.getEarthField();
        p.blocks.push_back(block);
    }
    p.measured = rows.measured;
    p.currentOffset = rows.currentOffset;
    p.anchorRow = rows.anchorRow;
    using Rule = DensityFitProblem::OffsetRule;
    // Any rule other than Free or Anchored maps to Fixed.
    p.offsetRule = rows.offsetRule == Rule::Free       ? GeometryFitProblem::OffsetRule::Free
                   : rows.offsetRule == Rule::Anchored ? GeometryFitProblem::OffsetRule::Anchored
                                                       : GeometryFitProblem::OffsetRule::Fixed;
    p.ones = rows.ones;
    p.trend = rows.trend;
    p.currentTrend = rows.currentTrend;
    p.trendTerms = rows.trendTerms;
    p.trendFree = rows.trendFree;
    p.weights = rows.weights;
}

void PropertyFit::column(const ProjectDocument& doc, const Unknown& u, const Layout& layout,
                         std::vector<double>& out) {
    const MassItem& item = *doc.massItems()[u.item];
    const double value = valueOf(item, u.property);
    // The row count is the total over every layout set, so the column lines up with the problem's
    // rows.
    size_t rowCount = 0;
    for (const std::vector<size_t>& rows : layout.setRows)
        rowCount += rows.size();
    out.assign(rowCount, 0.0);
    size_t row = 0;
    for (size_t s = 0; s < layout.sets.size(); ++s) {
        // Rows of sets whose field does not see the property stay 0, but `row` advances for every
        // set.
        if (seenBy(layout.sets[s]->getField(), u.property))
            setColumn(item, u.item, u.property, value, *layout.sets[s], layout.setRows[s],
                      out.data() + row);
        row += layout.setRows[s].size();
    }
}

// Unknown k is paired with columns[k]; unknowns beyond the columns given are ignored.
void PropertyFit::fixedPart(const ProjectDocument& doc, const std::vector<Unknown>& unknowns,
                            const Layout& layout, const std::vector<std::vector<double>>& columns,
                            std::vector<double>& fixed) {
    fixed.clear();
    for (size_t s = 0; s < layout.sets.size(); ++s) {
        const std::vector<double>& sums = layout.sets[s]->getSumGravityEffects();
        for (size_t i : layout.setRows[s])
            fixed.push_back(i < sums.size() ? sums[i] : 0.0);
    }
    std::vector<double> part;
    for (size_t k = 0; k < unknowns.size() && k < columns.size(); ++k) {
        const Unknown& u = unknowns[k];
        const MassItem& item = *doc.massItems()[u.item];
        // Inactive bodies are skipped, so nothing is subtracted for them.
        if (!item.isActive())
            continue;
        const double value = valueOf(item, u.property);
        size_t row = 0;
        for (size_t s = 0; s < layout.sets.size(); ++s) {
            const size_t n = layout.setRows[s].size();
            if (seenBy(layout.sets[s]->getField(), u.property)) {
                part.resize(n);
                currentPart(u.item, u.property, value, *layout.sets[s], layout.setRows[s],
                            columns[k].data() + row, part.data());
                for (size_t r = 0; r < n; ++r)
                    fixed[row + r] -= part[r];
            }
            row += n;
        }
    }
}

void PropertyFit::currentBackground(const ProjectDocument& doc, const Layout& layout,
                                    DensityFitProblem& p) {
    p.currentOffset = doc.offsetOf(layout.offsetField);
    // Refreshes only what the problem already holds, matched one to one by index with the layout's
    // trend entries.
    for (size_t k = 0; k < p.currentTrend.size() && k < layout.trendFields.size(); ++k) {
        const FieldKind field = layout.trendFields[k];
        const int term = layout.trendTerms[k];
        const std::vector<double>& c = doc.backgroundOf(field).regional.coefficients;
        // A term of -1 takes the field's offset, a term within the coefficients takes its
        // coefficient, and a term beyond them takes 0.
        p.currentTrend[k] = term < 0                               ? doc.offsetOf(field)
                            : static_cast<size_t>(term) < c.size() ? c[static_cast<size_t>(term)]
                                                                   : 0.0;
    }
}

DensityFitProblem PropertyFit::problem(const ProjectDocument& doc,
                                       const std::vector<Unknown>& unknowns,
                                       const std::vector<const StationSet*>& chosenSets,
                                       bool fitOffset, double damping, Layout* layoutOut,
                                       const FieldSigmas& sigmas) {
    Layout layout;
    DensityFitProblem p =
        background(doc, fittedSets(chosenSets, unknowns), fitOffset, layout, sigmas);
    p.damping = damping;
    for (const Unknown& u : unknowns) {
        const MassItem& item = *doc.massItems()[u.item];
        std::vector<double> values;
        // Columns are added in the order of `unknowns`, which is the order fixedPart pairs them
        // in.
        column(doc, u, layout, values);
        p.addUnknown(unknownName(item, u.property), std::move(values), valueOf(item, u.property),
                     u.lower, u.upper);
    }
    // Must come after the loop, since it reads p.columns, one column per unknown.
    fixedPart(doc, unknowns, layout, p.columns, p.fixed);
    if (layoutOut)
        *layoutOut = std::move(layout);
    return p;
}

OffsetSettings PropertyFit::fittedOffsets(const ProjectDocument& doc, const Layout& layout,
                                          double offset, const std::vector<double>& trend) {
    // Starts from every field's background made manual, so fields outside the layout keep their
    // settings.
    OffsetSettings settings = backgroundsAsManual(doc);
    settings.setManualOffset(layout.offsetField, offset);
    for (size_t k = 0; k < layout.trendFields.size() && k < trend.size(); ++k) {
        const FieldKind field = layout.trendFields[k];
        if (layout.trendTerms[k] < 0) {
            settings.setManualOffset(field, trend[k]);
            continue;
        }
        RegionalField& regional = settings.regional.of(field);
        // The degree is set before the coefficient is written, giving the document's degree and
        // its number of coefficients; a term beyond them is dropped.
        regional.setDegree(doc.backgroundOf(field).regional.degree);
        const auto term = static_cast<size_t>(layout.trendTerms[k]);
        if (term < regional.coefficients.size())
            regional.coefficients[term] = trend[k];
    }
    return settings;
}

double PropertyFit::fieldRms(const DensityFitProblem& p, const Layout& layout,
                             const DensityFitResult& fit, FieldKind field) {
    const std::vector<size_t>& rows = layout.fieldRows[static_cast<size_t>(field)];
    // Returns 0 for a field without rows or an unsolved fit.
    if (rows.empty() || !fit.solved())
        return 0.0;
    double sum = 0.0;
    for (size_t r : rows) {
        // The modeled value rebuilds the fit: the fixed part, plus the own offset on this field's
        // rows, plus every fitted value times its column, plus every trend term.
        double modeled = p.fixed[r] + fit.offset * (p.ones.empty() ? 1.0 : p.ones[r]);
        for (size_t j = 0; j < fit.values.size() && j < p.columns.size(); ++j)
            modeled += fit.values[j] * p.columns[j][r];
        for (size_t k = 0; k < fit.trend.size() && k < p.trend.size(); ++k)
            modeled += fit.trend[k] * p.trend[k][r];
        const double residual = p.measured[r] - modeled;
        sum += residual * residual;
    }
    // The RMS is unweighted and in SI. For example, residuals of 3 and -4 give sqrt(25 / 2), about
    // 3.54.
    return std::sqrt(sum / static_cast<double>(rows.size()));
}
