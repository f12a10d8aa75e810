// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/projectdocument.h"

#include "core/document/addmassitemcommand.h"
#include "core/document/addstationsetcommand.h"
#include "core/document/modelstatecommand.h"
#include "core/document/movemassitemcommand.h"
#include "core/document/reloadstationsetcommand.h"
#include "core/document/removemassitemcommand.h"
#include "core/document/removestationsetcommand.h"
#include "core/document/setprojectcrscommand.h"
#include "core/files/columnlayout.h"
#include "core/fitting/backgroundfit.h"
#include "core/geo/crstransform.h"
#include "core/model/massitem.h"
#include "core/observations/gravityoffset.h"
#include "core/support/console.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
// The text of a step no gesture named, after what changed.
QString describeChange(const MassItemState& before, const MassItemState& after,
                       const QString& name) {
    // Each test copies the old state, takes one field from the new state, and compares the copy
    // with the new state: a match means only that field differs. If both visibility and colour
    // changed, no copy matches and the text is "Edit".
    MassItemState onlyActive = before;
    onlyActive.active = after.active;
    if (onlyActive == after)
        return (after.active ? QStringLiteral("Activate \u201c%1\u201d")
                             : QStringLiteral("Deactivate \u201c%1\u201d"))
            .arg(name);
    MassItemState onlyVisible = before;
    onlyVisible.visible = after.visible;
    if (onlyVisible == after)
        return (after.visible ? QStringLiteral("Show \u201c%1\u201d")
                              : QStringLiteral("Hide \u201c%1\u201d"))
            .arg(name);
    MassItemState onlyColor = before;
    onlyColor.color = after.color;
    if (onlyColor == after)
        return QStringLiteral("Colour of \u201c%1\u201d").arg(name);
    MassItemState onlyName = before;
    onlyName.name = after.name;
    // A rename is named by the old name, the one the user knew the body by.
    if (onlyName == after)
        return QStringLiteral("Rename \u201c%1\u201d").arg(before.name);
    return QStringLiteral("Edit \u201c%1\u201d").arg(name);
}
} // namespace

ProjectDocument::ProjectDocument(QObject* parent) : QObject(parent) {}

ProjectDocument::~ProjectDocument() {
    // Commands may hold removed bodies and sets; they go before the listed ones.
    history.clear();
    // Sets first: their caches read the body list until the end.
    for (StationSet* set : sets)
        delete set;
    sets.clear();
    for (MassItem* item : items)
        delete item;
    items.clear();
}

// ---- Bodies ----

int ProjectDocument::rowOf(const MassItem* item) const {
    // Linear search; -1 means the body is not in the list.
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void ProjectDocument::appendMassItem(MassItem* item) {
    // The revision counts every call, including a null body or an empty row range, which changes
    // nothing else.
    ++bodyListRevision;
    if (!item)
        return;
    const int row = static_cast<int>(items.size());
    emit massItemAboutToBeInserted(row);
    items.push_back(item);
    // known holds the state each later change is compared with, to find out what changed and
    // whether a step is needed.
    known[item] = item->state();
    emit massItemInserted(row);
    // Every set gets a new effect column at the new last row. Unlike insertMassItem, the offset is
    // not recomputed here and contentChanged is not emitted.
    for (StationSet* set : sets)
        set->addMassItemGravityEffect(row);
    emit modified();
}

void ProjectDocument::insertMassItem(int row, MassItem* item) {
    ++bodyListRevision;
    if (!item)
        return;
    // An out-of-range row is clamped: row 7 in a list of 3 bodies becomes 3, which appends; -2
    // becomes 0.
    row = std::clamp(row, 0, static_cast<int>(items.size()));
    emit massItemAboutToBeInserted(row);
    items.insert(items.begin() + row, item);
    known[item] = item->state();
    emit massItemInserted(row);
    for (StationSet* set : sets)
        set->addMassItemGravityEffect(row);
    recalculateOffset();
    emit contentChanged();
    emit modified();
}

std::unique_ptr<MassItem> ProjectDocument::takeMassItem(int row) {
    ++bodyListRevision;
    if (row < 0 || row >= static_cast<int>(items.size()))
        return nullptr;
    // Ownership goes to the caller; an out-of-range row returns null and changes nothing.
    std::unique_ptr<MassItem> taken(items[static_cast<size_t>(row)]);
    emit massItemAboutToBeRemoved(row);
    items.erase(items.begin() + row);
    // The body's last known state is dropped, so nothing compares later changes with a body that
    // has left the list.
    known.erase(taken.get());
    emit massItemRemoved(row);
    for (StationSet* set : sets)
        set->removeMassItemGravityEffect(row);
    recalculateOffset();
    emit contentChanged();
    emit modified();
    return taken;
}

void ProjectDocument::swapMassItems(int upper, int lower) {
    ++bodyListRevision;
    const int count = static_cast<int>(items.size());
    // Out-of-range or equal rows change nothing, although the revision above has already been
    // counted.
    if (upper < 0 || lower < 0 || upper >= count || lower >= count || upper == lower)
        return;
    std::swap(items[static_cast<size_t>(upper)], items[static_cast<size_t>(lower)]);
    // The rows keep their places (and a view's current row stays put); only what they show
    // changes.
    emit massItemChanged(upper);
    emit massItemChanged(lower);
    // Each set's columns are kept by row, so after the swap every set recomputes its effects.
    for (StationSet* set : sets)
        set->calculateGravityEffects();
    recalculateOffset();
    emit contentChanged();
    emit modified();
}

void ProjectDocument::massItemHasChanged(MassItem* item) {
    // Changes made by followers inside runFollowers are reported through followChange and handled
    // there, not here.
    if (following)
        return;
    const int row = rowOf(item);
    // While a gesture is being cancelled the state is only recorded and shown; cancelGesture puts
    // the cached columns back itself.
    if (row >= 0 && cancelling) {
        noteChange(item);
        emit massItemChanged(row);
    } else if (row >= 0 && batchDepth > 0) {
        rememberBeforeGesture(item);
        noteChange(item);
        emit massItemChanged(row);
        if (std::find(batchItems.begin(), batchItems.end(), item) == batchItems.end())
            batchItems.push_back(item);
    } else if (row >= 0) {
        // Followers run only when a callback is set and no undo or redo is replaying stored
        // states, which already include the followers' results.
        const bool follow = afterCacheUpdate && !replaying;
        // Outside a gesture the change and the values following it still make one step.
        const bool ownGesture = follow && gestureDepth == 0;
        if (ownGesture)
            beginGesture(changeText(item));
        rememberBeforeGesture(item);
        noteChange(item);
        emit massItemChanged(row);
        for (StationSet* set : sets)
            set->updateMassItemGravityEffect(row);
        if (follow)
            runFollowers();
        if (ownGesture)
            endGesture();
        // The offset is recomputed after the followers, so it sees the caches they changed too.
        recalculateOffset();
        emit contentChanged();
    }
    emit modified();
}

void ProjectDocument::runFollowers() {
    // The flag routes changes made inside the callback to the follow methods, which collect rows
    // instead of updating caches one body at a time.
    following = true;
    followedScales.clear();
    followedRows.clear();
    followedMagneticRows.clear();
    afterCacheUpdate();
    following = false;
    // The collected changes are applied to every set: scale factors first, then full recomputes of
    // single rows, then magnetisation rows, which only magnetic sets use.
    for (StationSet* set : sets) {
        if (!followedScales.empty())
            set->scaleMassItemGravityEffects(followedScales);
        for (int row : followedRows)
            set->updateMassItemGravityEffect(row);
        if (set->getField() == FieldKind::magnetic && !followedMagneticRows.empty())
            set->updateMassItemGravityEffects(followedMagneticRows);
    }
}

int ProjectDocument::followChange(MassItem* item) {
    const int row = rowOf(item);
    // -1 for a body outside the list or a call made outside runFollowers, so the caller records
    // nothing.
    if (row < 0 || !following)
        return -1;
    rememberBeforeGesture(item);
    noteChange(item);
    emit massItemChanged(row);
    return row;
}

void ProjectDocument::followValueChange(MassItem* item, double before, double after) {
    const int row = followChange(item);
    if (row < 0)
        return;
    // A value that changes by a factor scales the cached column: a value going from 2 to 3 gives
    // 1.5. A value starting at 0 gives an infinite factor or NaN, so its row is fully recomputed.
    const double factor = after / before;
    if (before != 0.0 && std::isfinite(factor))
        followedScales.emplace_back(row, factor);
    else
        followedRows.push_back(row);
}

void ProjectDocument::followMagnetizationChange(MassItem* item) {
    const int row = followChange(item);
    // Each row is listed at most once, however many times its magnetisation changes.
    if (row >= 0 && std::find(followedMagneticRows.begin(), followedMagneticRows.end(), row) ==
                        followedMagneticRows.end())
        followedMagneticRows.push_back(row);
}

void ProjectDocument::followOffsetChange(const OffsetSettings& settings) {
    if (settings == offset)
        return;
    // Only inside a gesture is the change recorded, under the gesture's text and serial; outside
    // one the offset changes without a step.
    if (isRecording() && gestureDepth > 0)
        history.push(new ModelStateCommand(this, gestureText, {},
                                           ModelStateCommand::OffsetChange{offset, settings}, true,
                                           gestureSerial));
    offset = settings;
}

void ProjectDocument::massItemNameHasChanged(MassItem* item) {
    const int row = rowOf(item);
    // Unlike massItemHasChanged, this leaves the caches and the offset alone.
    if (row >= 0) {
        rememberBeforeGesture(item);
        noteChange(item);
        emit massItemChanged(row);
        emit contentChanged();
    }
    emit modified();
}

// ---- Station sets ----

int ProjectDocument::indexOf(const StationSet* set) const {
    // Linear search; -1 means the set is not in the list.
    const auto it = std::find(sets.begin(), sets.end(), set);
    return it == sets.end() ? -1 : static_cast<int>(it - sets.begin());
}

void ProjectDocument::addStationSet(StationSet* set, OffsetUpdate update) {
    ++setListRevision;
    if (!set)
        return;
    sets.push_back(set);
    emit stationSetAdded(set);
    // With a later update the caller recomputes the offset itself, and contentChanged is not
    // emitted.
    if (update == OffsetUpdate::later) {
        emit modified();
        return;
    }
    // A best fit runs over every set: one more set can move the offset of all the others.
    if (recalculateOffset())
        emit contentChanged();
    emit modified();
}

void ProjectDocument::insertStationSet(int index, StationSet* set) {
    ++setListRevision;
    if (!set)
        return;
    // The index is clamped as in insertMassItem, and the set's effects are computed before any
    // listener is told.
    index = std::clamp(index, 0, static_cast<int>(sets.size()));
    sets.insert(sets.begin() + index, set);
    set->calculateGravityEffects();
    emit stationSetAdded(set);
    if (recalculateOffset())
        emit contentChanged();
    emit modified();
}

std::unique_ptr<StationSet> ProjectDocument::takeStationSet(StationSet* set) {
    ++setListRevision;
    const int index = indexOf(set);
    if (index < 0)
        return nullptr;
    // Ownership goes to the caller; a set outside the list returns null.
    std::unique_ptr<StationSet> taken(set);
    sets.erase(sets.begin() + index);
    // The anchor is cleared, so the offset is never tied to a set the document no longer lists.
    if (offset.anchorSet == set)
        offset.anchorSet = nullptr;
    emit stationSetRemoved(set);
    // The best fit still counted this set.
    if (recalculateOffset())
        emit contentChanged();
    emit modified();
    return taken;
}

// ---- Offset ----

void ProjectDocument::setOffsetSettings(const OffsetSettings& settings) {
    // Only the value is set: no step, no signal and no recomputed offset.
    offset = settings;
}

namespace {
MapCentroid centroidOf(const std::vector<const StationSet*>& sets) {
    // The mean of x and y over every station of the given sets. Example: stations (0, 0) and (4,
    // 2) give (2, 1). With no stations the default centroid is returned.
    double sx = 0.0, sy = 0.0;
    size_t count = 0;
    for (const StationSet* set : sets) {
        for (const Point3D& p : set->pointList()) {
            sx += p.x;
            sy += p.y;
            ++count;
        }
    }
    if (count == 0)
        return {};
    return {sx / static_cast<double>(count), sy / static_cast<double>(count)};
}
} // namespace

std::vector<double> ProjectDocument::setWeights(const std::vector<const StationSet*>& chosen) {
    // Weights are 1/sigma. A set without noise takes the largest noise among the chosen sets, and
    // if none has noise every weight is 1. Example: noises 0.5, 0 and 2 give weights 2, 0.5 and
    // 0.5.
    double largest = 0.0;
    for (const StationSet* set : chosen)
        largest = std::max(largest, set->getNoise());
    std::vector<double> weights;
    for (const StationSet* set : chosen) {
        const double sigma = set->getNoise() > 0.0 ? set->getNoise() : largest;
        weights.push_back(sigma > 0.0 ? 1.0 / sigma : 1.0);
    }
    return weights;
}

bool ProjectDocument::hasRegional() const {
    return std::any_of(backgrounds.begin(), backgrounds.end(),
                       [](const FieldBackground& b) { return !b.regional.isConstant(); });
}

FieldBackground ProjectDocument::solveBackground(FieldKind kind,
                                                 const FieldBackground& previous) const {
    // Only the sets that measure this field take part in its centroid and fit.
    std::vector<const StationSet*> fieldSets;
    for (const StationSet* set : sets)
        if (set->measures(kind))
            fieldSets.push_back(set);
    FieldBackground background;
    background.centroid = centroidOf(fieldSets);
    background.regional = offset.regional.of(kind);
    // The background starts with the settings' regional for this field; each mode then decides the
    // offset, and the best fit also decides the coefficients.
    switch (offset.type) {
    case manual:
        background.offset = offset.manualOffsetOf(kind);
        return background;
    case anchor: {
        // A set that has left the list must never be reached through a stale anchor.
        const StationSet* set = offset.anchorSet;
        // The previous offset is kept while the anchor is unset or stale.
        if (!set || indexOf(set) < 0) {
            background.offset = previous.offset;
            return background;
        }
        // A set that does not measure this field cannot tie it, so the field falls through to the
        // best fit below.
        if (!set->measures(kind))
            break;
        // A missing file's stations are not known: nothing is tied to them, as to a station
        // without a measured value.
        if (set->isMissing()) {
            background.offset = 0.0;
            return background;
        }
        const int index = offset.anchorIndex;
        // A station index outside the set adds no modelled effect; the anchor function below still
        // decides the outcome.
        const bool inside = index >= 0 && index < set->getNumberOfPoints();
        double sum = inside ? set->getSumGravityEffect(index) : 0.0;
        // With a trend, the offset is zeroed before at() reads the background at the anchor
        // station, and that value is added to the modelled sum.
        if (inside && !background.regional.isConstant()) {
            background.offset = 0.0;
            sum += background.at(set->pointList()[static_cast<size_t>(index)]);
        }
        const GravityOffset::Anchor tie = GravityOffset::anchor(set->empiricalList(), index, sum);
        if (tie.outcome == GravityOffset::AnchorOutcome::NoEmpirical) {
            logToConsole(GravityOffset::noEmpiricalAtAnchorMessage(set->getName(), index));
            background.offset = 0.0;
            return background;
        }
        // Only a Tied outcome gives a new offset; any other outcome that reaches here keeps the
        // previous one.
        background.offset =
            tie.outcome == GravityOffset::AnchorOutcome::Tied ? tie.offset : previous.offset;
        return background;
    }
    case bestfit:
        break;
    }
    // A set with positive noise makes the fit weighted.
    const bool weighted = std::any_of(fieldSets.begin(), fieldSets.end(),
                                      [](const StationSet* s) { return s->getNoise() > 0.0; });
    if (background.regional.isConstant() && !weighted) {
        // The plain mean of the misfits, as a constant offset has always been found.
        GravityOffset::BestFit fit;
        for (const StationSet* set : fieldSets)
            fit.addStations(set->empiricalList(), set->getSumGravityEffects());
        background.offset = fit.offset();
        return background;
    }
    // With a trend or with weights: offset and coefficients by least squares.
    const std::vector<double> weights = setWeights(fieldSets);
    BackgroundFit fit(background.regional.degree);
    for (size_t s = 0; s < fieldSets.size(); ++s) {
        const std::vector<double>& empirical = fieldSets[s]->empiricalList();
        const std::vector<double>& sums = fieldSets[s]->getSumGravityEffects();
        const std::vector<Point3D>& points = fieldSets[s]->pointList();
        for (size_t i = 0; i < empirical.size() && i < sums.size() && i < points.size(); ++i)
            if (empirical[i] != NODATA_VALUE)
                fit.addRow(points[i].x - background.centroid.x, points[i].y - background.centroid.y,
                           empirical[i] - sums[i], weights[s]);
    }
    const BackgroundFit::Solution solution = fit.solve();
    background.offset = solution.offset;
    background.regional.coefficients = solution.coefficients;
    return background;
}

void ProjectDocument::calculateGravityOffset() {
    // Each field is solved against its own previous background, found by the field's value as an
    // index.
    for (FieldKind kind : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        FieldBackground& background = backgrounds[static_cast<size_t>(kind)];
        background = solveBackground(kind, background);
    }
}

bool ProjectDocument::recalculateOffset() {
    // The backgrounds are compared before and after, so offsetMoved fires, and true is returned,
    // only when one of them really moved.
    const Backgrounds before = backgrounds;
    calculateGravityOffset();
    if (backgrounds == before)
        return false;
    emit offsetMoved();
    return true;
}

// ---- Map frame ----

void ProjectDocument::setProjectCrs(const QString& code) {
    // Only the name changes: no set is re-projected here and no step is made.
    if (code == crs)
        return;
    crs = code;
    emit projectCrsChanged();
    emit modified();
}

std::vector<StationSet*> ProjectDocument::mapCoordinateSets() const {
    std::vector<StationSet*> found;
    // A set counts as read from map coordinates when its column layout names a coordinate system.
    for (StationSet* set : sets)
        if (set->getColumns() && !set->getColumns()->crs.isEmpty())
            found.push_back(set);
    return found;
}

namespace {
QString counted(size_t n, const char* one, const char* many) {
    // counted(1, "set", "sets") gives "1 set"; counted(3, "set", "sets") gives "3 sets".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
} // namespace

QString ProjectDocument::frameChangeProblem(const QString& code) const {
    // An empty result means the change may be made; any other result is the text shown to the
    // user.
    if (code == crs)
        return QString();
    if (!code.isEmpty()) {
        // A non-empty code must be well formed, known and projected in metres, checked in that
        // order, before the project's contents are looked at.
        if (!isEpsgCode(code))
            return QStringLiteral("Write the coordinate system as EPSG:NNNN, or leave it empty "
                                  "for a local metric frame.");
        const CrsDescription description = describeCrs(code);
        if (!description.known)
            return description.unknownText(code);
        if (!description.metricProjected)
            return QStringLiteral("%1 (%2) is no projected system in metres; a model needs one.")
                .arg(code, description.name);
    }
    const size_t mapSets = mapCoordinateSets().size();
    // Dropping the frame is allowed only when no set depends on one to be placed.
    if (code.isEmpty())
        return mapSets == 0
                   ? QString()
                   : QStringLiteral("%1 read from map coordinates %2 a projected coordinate "
                                    "system to be placed in.")
                         .arg(counted(mapSets, "set", "sets"),
                              QLatin1String(mapSets == 1 ? "needs" : "need"));
    // Naming the frame of numbers that had none moves nothing.
    if (crs.isEmpty())
        return QString();
    // The sets whose coordinates were not read from map coordinates and so cannot be re-projected.
    const size_t fixedSets = sets.size() - mapSets;
    // With no bodies and no such sets, nothing would move on the map.
    if (items.empty() && fixedSets == 0)
        return QString();
    QString fixed;
    if (!items.empty())
        fixed = counted(items.size(), "body", "bodies");
    if (fixedSets > 0) {
        if (!fixed.isEmpty())
            fixed += QStringLiteral(" and ");
        fixed += counted(fixedSets, "set", "sets");
    }
    // Example: two bodies and one such set give "2 bodies and 1 set" and "they are"; a single body
    // alone gives "it is".
    return QStringLiteral("Changing %1 to %2 would move %3 on the map: %4 placed in %1 "
                          "coordinates, and only sets read from map coordinates can be "
                          "re-projected.")
        .arg(crs, code, fixed, QLatin1String(items.size() + fixedSets == 1 ? "it is" : "they are"));
}

QString ProjectDocument::frameChangeText(const QString& code) const {
    if (code.isEmpty())
        return QStringLiteral("Use a local metric frame");
    if (crs.isEmpty())
        return QStringLiteral("Set coordinate system %1").arg(code);
    return QStringLiteral("Change coordinate system to %1").arg(code);
}

// ---- Whole project ----

void ProjectDocument::clear() {
    // Commands may hold removed bodies and sets: they go first, while views still follow.
    history.clear();
    // The gesture's depth and remembered states are dropped directly, since the bodies they refer
    // to are about to be deleted.
    gestureDepth = 0;
    gestureBefore.clear();
    emit aboutToClear();
    // The lists are emptied before anything is deleted, and the sets are deleted while the removed
    // bodies still exist; the bodies are deleted only after cleared() is emitted.
    std::vector<StationSet*> released;
    released.swap(sets);
    offset.anchorSet = nullptr;
    crs.clear();
    for (StationSet* set : released)
        delete set;
    std::vector<MassItem*> removed;
    removed.swap(items);
    known.clear();
    ++bodyListRevision;
    ++setListRevision;
    emit cleared();
    for (MassItem* item : removed)
        delete item;
}

// ---- The user's edits ----

QString ProjectDocument::displayName(const MassItem* item) {
    if (!item)
        return QString();
    // An unnamed body takes its type name without a trailing "Item": a type named "SphereItem"
    // gives "Sphere".
    const QString name = item->getName();
    if (!name.isEmpty())
        return name;
    const QString kind = item->getTypeName();
    return kind.endsWith(QLatin1String("Item")) ? kind.chopped(4) : kind;
}

void ProjectDocument::push(QUndoCommand* command) {
    if (isRecording()) {
        // Pushing a command onto the history also runs its redo.
        history.push(command);
        return;
    }
    // Without history the command still does its work once.
    const std::unique_ptr<QUndoCommand> once(command);
    // The command is deleted once it has run, so the change cannot be undone.
    once->redo();
}

void ProjectDocument::add(MassItem* item) {
    if (!item)
        return;
    // The new body goes to the end; the command owns it until redo hands it to the list.
    const int row = static_cast<int>(items.size());
    push(new AddMassItemCommand(this, row, std::unique_ptr<MassItem>(item),
                                QStringLiteral("Add \u201c%1\u201d").arg(displayName(item))));
}

void ProjectDocument::duplicate(int row) {
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    const MassItem* original = items[static_cast<size_t>(row)];
    // The clone goes into the row below the original; an unnamed original gives an unnamed copy.
    std::unique_ptr<MassItem> copy(original->clone());
    // Two bodies of one name could not be told apart in the index, the drawing or a fit.
    if (!original->getName().isEmpty())
        copy->setName(QStringLiteral("%1 (copy)").arg(original->getName()));
    push(new AddMassItemCommand(
        this, row + 1, std::move(copy),
        QStringLiteral("Duplicate \u201c%1\u201d").arg(displayName(original))));
}

void ProjectDocument::remove(int row) {
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    push(new RemoveMassItemCommand(
        this, row,
        QStringLiteral("Remove \u201c%1\u201d").arg(displayName(items[static_cast<size_t>(row)]))));
}

void ProjectDocument::moveUp(int row) {
    // Row 0 has nowhere to go up; otherwise the body swaps with the row above it.
    if (row <= 0 || row >= static_cast<int>(items.size()))
        return;
    push(new MoveMassItemCommand(this, row - 1, row,
                                 QStringLiteral("Move \u201c%1\u201d up")
                                     .arg(displayName(items[static_cast<size_t>(row)]))));
}

void ProjectDocument::moveDown(int row) {
    // The last row has nowhere to go down; otherwise the body swaps with the row below it.
    if (row < 0 || row + 1 >= static_cast<int>(items.size()))
        return;
    push(new MoveMassItemCommand(this, row, row + 1,
                                 QStringLiteral("Move \u201c%1\u201d down")
                                     .arg(displayName(items[static_cast<size_t>(row)]))));
}

void ProjectDocument::add(StationSet* set) {
    if (!set)
        return;
    push(new AddStationSetCommand(this, set,
                                  QStringLiteral("Add \u201c%1\u201d").arg(set->getName())));
}

void ProjectDocument::remove(StationSet* set) {
    if (indexOf(set) < 0)
        return;
    push(new RemoveStationSetCommand(this, set,
                                     QStringLiteral("Remove \u201c%1\u201d").arg(set->getName())));
}

bool ProjectDocument::reload(StationSet* set) {
    if (indexOf(set) < 0)
        return false;
    // The file is read before any step exists; true is returned only when a step was pushed.
    StationSet::Stations stations = set->readStations(set->getSource());
    if (stations.cancelled)
        return false;
    // A file that yields nothing usable makes no step: the set keeps its stations and says why.
    if (!stations.loaded) {
        set->takeStations(stations);
        return false;
    }
    push(new ReloadStationSetCommand(this, set,
                                     QStringLiteral("Reload \u201c%1\u201d").arg(set->getName()),
                                     std::move(stations)));
    return true;
}

namespace {
// A set's noise before and after one edit of it.
class NoiseCommand : public QUndoCommand {
public:
    // Undo and redo both go through setStationSetNoise, so the offset follows the noise either
    // way.
    NoiseCommand(ProjectDocument* document, StationSet* set, double before, double after)
        : QUndoCommand(QStringLiteral("Set the noise of \u201c%1\u201d").arg(set->getName())),
          document(document), set(set), before(before), after(after) {}
    void undo() override { document->setStationSetNoise(set, before); }
    void redo() override { document->setStationSetNoise(set, after); }

private:
    ProjectDocument* document;
    StationSet* set;
    double before, after;
};
} // namespace

void ProjectDocument::changeNoise(StationSet* set, double sigma) {
    if (indexOf(set) < 0)
        return;
    // Negative noise becomes 0, meaning none: -1 is stored as 0. A value equal to the current
    // noise makes no step.
    sigma = sigma > 0.0 ? sigma : 0.0;
    if (sigma == set->getNoise())
        return;
    push(new NoiseCommand(this, set, set->getNoise(), sigma));
}

void ProjectDocument::setStationSetNoise(StationSet* set, double sigma) {
    // A set removed since is kept alive by its removal's step; it changes, nothing follows.
    set->setNoise(sigma);
    if (indexOf(set) < 0)
        return;
    recalculateOffset();
    emit contentChanged();
    emit modified();
}

bool ProjectDocument::locate(StationSet* set, const QString& path) {
    if (indexOf(set) < 0)
        return false;
    StationSet::Stations stations = set->readStations(path);
    if (stations.cancelled)
        return false;
    if (!stations.loaded) {
        set->takeStations(stations);
        return false;
    }
    // The new path keeps the form of the old one: relative to the current directory if the old
    // source was relative, absolute otherwise.
    stations.source = QDir::isRelativePath(set->getSource())
                          ? QDir::current().relativeFilePath(QFileInfo(path).absoluteFilePath())
                          : QFileInfo(path).absoluteFilePath();
    push(new ReloadStationSetCommand(this, set,
                                     QStringLiteral("Locate \u201c%1\u201d").arg(set->getName()),
                                     std::move(stations)));
    return true;
}

void ProjectDocument::changeOffset(const OffsetSettings& settings, const QString& text) {
    if (settings == offset) {
        // Nothing to undo; the offset is still brought up to date with the model.
        calculateGravityOffset();
        emit offsetChanged();
        return;
    }
    // The step holds both the current and the new settings, so undo can put the current ones back.
    push(new ModelStateCommand(this, text, {}, ModelStateCommand::OffsetChange{offset, settings},
                               false));
}

QString ProjectDocument::frameChangeCommand(const QString& code,
                                            std::unique_ptr<QUndoCommand>& command) {
    // The command is filled only when the returned text is empty.
    const QString problem = frameChangeProblem(code);
    if (!problem.isEmpty())
        return problem;
    // Every set is read in the new frame before anything changes, so a set that cannot be
    // placed there leaves the whole project as it was.
    std::vector<SetProjectCrsCommand::Reprojection> reprojections;
    for (StationSet* set : mapCoordinateSets()) {
        StationSet::Stations stations = set->readStations(set->getSource(), code);
        if (!stations.loaded)
            return QStringLiteral("The set \u201c%1\u201d cannot be placed in %2: %3")
                .arg(set->getName(), code, stations.problem);
        reprojections.push_back({set, std::move(stations)});
    }
    // The step keeps the old and the new frame together with every set's re-read stations.
    command = std::make_unique<SetProjectCrsCommand>(this, crs, code, std::move(reprojections),
                                                     frameChangeText(code));
    return QString();
}

QString ProjectDocument::changeProjectCrs(const QString& code) {
    if (code == crs)
        return QString();
    std::unique_ptr<QUndoCommand> command;
    const QString problem = frameChangeCommand(code, command);
    if (problem.isEmpty())
        push(command.release());
    return problem;
}

QString ProjectDocument::addInFrame(StationSet* set, const QString& frame) {
    if (!set)
        return QString();
    // A set already in the project's frame is added as usual.
    if (frame == crs) {
        add(set);
        return QString();
    }
    std::unique_ptr<QUndoCommand> command;
    const QString problem = frameChangeCommand(frame, command);
    if (!problem.isEmpty())
        return problem;
    // The macro makes the frame change and the addition a single step; when the frame cannot
    // change, nothing is pushed and the set is not added.
    beginMacro(QStringLiteral("Add \u201c%1\u201d in %2").arg(set->getName(), frame));
    push(command.release());
    add(set);
    endMacro();
    return QString();
}

void ProjectDocument::beginMacro(const QString& text) {
    // Without a recording history there is nothing to group, so the macro calls do nothing.
    if (isRecording())
        history.beginMacro(text);
}

void ProjectDocument::endMacro() {
    if (isRecording())
        history.endMacro();
}

bool ProjectDocument::applyModelState(
    const QString& text, const std::vector<std::pair<MassItem*, MassItemState>>& states,
    const OffsetSettings* settings) {
    std::vector<ModelStateCommand::Change> changes;
    for (const auto& [item, after] : states) {
        // A body outside the list is skipped, and so is one whose state would not change.
        if (rowOf(item) < 0)
            continue;
        MassItemState before = item->state();
        if (before != after)
            changes.push_back({item, std::move(before), after});
    }
    std::optional<ModelStateCommand::OffsetChange> offsetChange;
    if (settings && *settings != offset)
        offsetChange = ModelStateCommand::OffsetChange{offset, *settings};
    // false means no step was made, because nothing would change.
    if (changes.empty() && !offsetChange)
        return false;
    push(new ModelStateCommand(this, text, std::move(changes), offsetChange, false));
    return true;
}

void ProjectDocument::beginGesture(const QString& text) {
    // Gestures nest: only the outermost one takes a new serial, takes its text and records the
    // offset settings and backgrounds that cancelGesture restores.
    if (gestureDepth++ == 0) {
        ++gestureSerial;
        gestureText = text;
        gestureBefore.clear();
        gestureOffset = offset;
        gestureBackgrounds = backgrounds;
        emit gestureOpenChanged(true);
    }
}

void ProjectDocument::endGesture() {
    // Only the end of the outermost gesture clears its memory; an end with no gesture open is
    // ignored.
    if (gestureDepth > 0 && --gestureDepth == 0) {
        gestureBefore.clear();
        for (StationSet* set : sets)
            set->dropKeptTerms();
        emit gestureOpenChanged(false);
    }
}

void ProjectDocument::rememberBeforeGesture(MassItem* item) {
    // Each body is remembered once per gesture, at its first change; nothing is remembered during
    // a replay or a cancel.
    if (gestureDepth == 0 || replaying || cancelling)
        return;
    const bool seen = std::any_of(gestureBefore.begin(), gestureBefore.end(),
                                  [item](const GestureBefore& b) { return b.item == item; });
    if (seen)
        return;
    // Called before the change reaches the caches: its columns still hold the old effects.
    const auto it = known.find(item);
    // known still holds the state before this change, because noteChange runs after this call.
    GestureBefore before{item, it != known.end() ? it->second : item->state(), {}};
    const int row = rowOf(item);
    for (StationSet* set : sets)
        before.columns.emplace_back(set, set->massItemGravityEffect(row));
    gestureBefore.push_back(std::move(before));
}

void ProjectDocument::cancelGesture() {
    if (gestureDepth == 0)
        return;
    std::vector<GestureBefore> restore;
    restore.swap(gestureBefore);
    // Each body goes back as one more change of the gesture's step, so that the step ends
    // where it began and is dropped.
    cancelling = true;
    // cancelling makes massItemHasChanged only record and show each restored state, leaving the
    // caches as they are.
    for (const GestureBefore& before : restore)
        if (rowOf(before.item) >= 0)
            before.item->setState(before.state);
    cancelling = false;
    const bool settingsChanged = offset != gestureOffset;
    // The offset settings go back as one more step under the gesture's serial, so the gesture's
    // changes end up back where they began.
    if (settingsChanged) {
        if (isRecording())
            history.push(new ModelStateCommand(
                this, gestureText, {}, ModelStateCommand::OffsetChange{offset, gestureOffset}, true,
                gestureSerial));
        offset = gestureOffset;
    }
    // The remembered columns are written back instead of being recomputed, for bodies and sets
    // that are still listed.
    for (const GestureBefore& before : restore) {
        const int row = rowOf(before.item);
        for (const auto& [set, column] : before.columns)
            if (row >= 0 && indexOf(set) >= 0)
                set->setMassItemGravityEffect(row, column);
    }
    const bool moved = backgrounds != gestureBackgrounds;
    // The backgrounds come from the gesture's start, with no new solve.
    backgrounds = gestureBackgrounds;
    if (moved)
        emit offsetMoved();
    if (settingsChanged)
        emit offsetChanged();
    emit contentChanged();
    emit modified();
    endGesture();
}

QString ProjectDocument::changeText(const MassItem* item) const {
    // The text compares the last known state, before the change, with the body's current state.
    const auto it = known.find(item);
    if (it == known.end())
        return QStringLiteral("Edit \u201c%1\u201d").arg(displayName(item));
    return describeChange(it->second, item->state(), displayName(item));
}

void ProjectDocument::noteChange(MassItem* item) {
    MassItemState now = item->state();
    const auto it = known.find(item);
    // A body seen for the first time is only recorded; there is nothing yet to compare it with.
    if (it == known.end()) {
        known.emplace(item, std::move(now));
        return;
    }
    // Without a recording history, or with no difference, known is only brought up to date.
    if (!isRecording() || it->second == now) {
        it->second = std::move(now);
        return;
    }
    ModelStateCommand::Change change{item, it->second, now};
    it->second = std::move(now);
    const bool inGesture = gestureDepth > 0;
    // Inside a gesture the step carries the gesture's text and serial; outside one the text comes
    // from the change itself and the serial is 0.
    const QString text =
        inGesture ? gestureText : describeChange(change.before, change.after, displayName(item));
    history.push(new ModelStateCommand(this, text, {std::move(change)}, std::nullopt, true,
                                       inGesture ? gestureSerial : 0));
}

void ProjectDocument::beginBodyBatch(const QString& text) {
    // Batches nest; only the outermost one clears the list and may open a gesture.
    if (batchDepth++ > 0)
        return;
    batchItems.clear();
    // The batch opens its own gesture only when none is open and the history is recording;
    // endBodyBatch closes only that one.
    batchGesture = gestureDepth == 0 && isRecording();
    if (batchGesture)
        beginGesture(text);
}

void ProjectDocument::endBodyBatch() {
    // Only the end of the outermost batch updates anything; an end with no batch open is ignored.
    if (batchDepth == 0 || --batchDepth > 0)
        return;
    std::vector<MassItem*> changed;
    changed.swap(batchItems);
    std::vector<int> rows;
    // Bodies that have left the list since their change are dropped before the single cache pass.
    for (const MassItem* item : changed)
        if (const int row = rowOf(item); row >= 0)
            rows.push_back(row);
    if (!rows.empty()) {
        for (StationSet* set : sets)
            set->updateMassItemGravityEffects(rows);
        if (afterCacheUpdate && !replaying)
            runFollowers();
        recalculateOffset();
        emit contentChanged();
    }
    if (std::exchange(batchGesture, false))
        endGesture();
}

void ProjectDocument::replayState(const std::vector<std::pair<MassItem*, MassItemState>>& states,
                                  const OffsetSettings* settings) {
    const bool wasReplaying = replaying;
    // The previous flag is put back at the end, so a replay inside a replay does not clear it too
    // early.
    replaying = true;
    {
        // Undo of a shared-corner drag puts several prisms back: one pass over their columns.
        const BodyBatch batch(*this, QString());
        // The scope's batch collects every restored body and updates the caches once, when the
        // scope closes.
        for (const auto& [item, state] : states)
            if (rowOf(item) >= 0)
                item->setState(state);
    }
    // New settings take effect at once: the backgrounds are solved again with no step recorded.
    if (settings) {
        offset = *settings;
        calculateGravityOffset();
        emit offsetChanged();
        emit modified();
    }
    replaying = wasReplaying;
}

void ProjectDocument::swapStations(StationSet* set, StationSet::Stations& stations) {
    // A set outside the list is left alone, and so are the given stations.
    if (indexOf(set) < 0)
        return;
    set->swapStations(stations);
    recalculateOffset();
    emit contentChanged();
    emit modified();
}
