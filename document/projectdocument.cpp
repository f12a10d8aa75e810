/*
 * Runs the project model's change chain: each edit of bodies or station sets updates the sets'
 * per-body effect columns, then recomputes the gravity offset, then emits signals so views follow.
 * Body edits keep every set's columns aligned with body rows by inserting, removing or updating
 * the column at the same row, or recomputing them all after a swap. The offset comes from the
 * stored settings in manual, anchor or best-fit mode, and recalculateOffset reports whether it
 * moved. Bodies and sets in the lists are deleted by the destructor or clear, or handed to the
 * caller by the take methods.
 */
#include "document/projectdocument.h"

#include "app/console.h"
#include "model/massitem.h"
#include "observations/gravityoffset.h"
#include "observations/stationset.h"

#include <algorithm>

ProjectDocument::ProjectDocument(QObject* parent) : QObject(parent) {}

ProjectDocument::~ProjectDocument() {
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
    // Matches by pointer; -1 when the body is not listed.
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void ProjectDocument::appendMassItem(MassItem* item) {
    if (!item)
        return;
    const int row = static_cast<int>(items.size());
    // The signal pair brackets the vector change, so listeners see the list both before and after
    // the insertion.
    emit massItemAboutToBeInserted(row);
    items.push_back(item);
    emit massItemInserted(row);
    // The new column goes in at the same row, after the body is listed, so each set's columns stay
    // in body order.
    for (StationSet* set : sets)
        set->addMassItemGravityEffect(row);
    emit modified();
}

void ProjectDocument::insertMassItem(int row, MassItem* item) {
    if (!item)
        return;
    // Out-of-range rows are clamped: row 7 with 3 bodies inserts at 3, an append.
    row = std::clamp(row, 0, static_cast<int>(items.size()));
    emit massItemAboutToBeInserted(row);
    items.insert(items.begin() + row, item);
    emit massItemInserted(row);
    for (StationSet* set : sets)
        set->addMassItemGravityEffect(row);
    recalculateOffset();
    emit contentChanged();
    emit modified();
}

std::unique_ptr<MassItem> ProjectDocument::takeMassItem(int row) {
    // An invalid row returns null and emits nothing.
    if (row < 0 || row >= static_cast<int>(items.size()))
        return nullptr;
    // Adopted before the removal signals, so the body outlives them and passes to the caller
    // instead of being deleted here.
    std::unique_ptr<MassItem> taken(items[static_cast<size_t>(row)]);
    emit massItemAboutToBeRemoved(row);
    items.erase(items.begin() + row);
    emit massItemRemoved(row);
    for (StationSet* set : sets)
        set->removeMassItemGravityEffect(row);
    recalculateOffset();
    emit contentChanged();
    emit modified();
    return taken;
}

void ProjectDocument::swapMassItems(int upper, int lower) {
    const int count = static_cast<int>(items.size());
    if (upper < 0 || lower < 0 || upper >= count || lower >= count || upper == lower)
        return;
    std::swap(items[static_cast<size_t>(upper)], items[static_cast<size_t>(lower)]);
    // The rows keep their places (and a view's current row stays put); only what they show
    // changes.
    emit massItemChanged(upper);
    emit massItemChanged(lower);
    // Two columns trade places, so each set recomputes all its effects rather than one column.
    for (StationSet* set : sets)
        set->calculateGravityEffects();
    recalculateOffset();
    emit contentChanged();
    emit modified();
}

// A body not in the list still marks the project modified but runs no chain.
void ProjectDocument::massItemHasChanged(MassItem* item) {
    const int row = rowOf(item);
    if (row >= 0) {
        emit massItemChanged(row);
        for (StationSet* set : sets)
            set->updateMassItemGravityEffect(row);
        recalculateOffset();
        emit contentChanged();
    }
    emit modified();
}

// A rename changes nothing in the caches or the offset, so only the row and views are refreshed.
void ProjectDocument::massItemNameHasChanged(MassItem* item) {
    const int row = rowOf(item);
    if (row >= 0) {
        emit massItemChanged(row);
        emit contentChanged();
    }
    emit modified();
}

// ---- Station sets ----

int ProjectDocument::indexOf(const StationSet* set) const {
    const auto it = std::find(sets.begin(), sets.end(), set);
    return it == sets.end() ? -1 : static_cast<int>(it - sets.begin());
}

void ProjectDocument::addStationSet(StationSet* set) {
    if (!set)
        return;
    // Unlike insertStationSet, this does not recompute the set's effect cache.
    sets.push_back(set);
    emit stationSetAdded(set);
    // A best fit runs over every set: one more set can move the offset of all the others.
    if (recalculateOffset())
        emit contentChanged();
    emit modified();
}

void ProjectDocument::insertStationSet(int index, StationSet* set) {
    if (!set)
        return;
    index = std::clamp(index, 0, static_cast<int>(sets.size()));
    sets.insert(sets.begin() + index, set);
    set->calculateGravityEffects();
    emit stationSetAdded(set);
    if (recalculateOffset())
        emit contentChanged();
    emit modified();
}

std::unique_ptr<StationSet> ProjectDocument::takeStationSet(StationSet* set) {
    const int index = indexOf(set);
    if (index < 0)
        return nullptr;
    // The unique_ptr adopts the set before it leaves the list; stationSetRemoved is emitted while
    // it is alive, then ownership passes to the caller.
    std::unique_ptr<StationSet> taken(set);
    sets.erase(sets.begin() + index);
    // Cleared so that anchor mode finds no set and leaves the offset as it was.
    if (offset.anchorSet == set)
        offset.anchorSet = nullptr;
    emit stationSetRemoved(set);
    // The best fit still counted this set.
    if (recalculateOffset())
        emit contentChanged();
    emit modified();
    return taken;
}

void ProjectDocument::reloadStationSet(StationSet* set) {
    if (indexOf(set) < 0)
        return;
    // A failed read returns with no recomputation and no signals.
    if (!set->readFile(set->getSource()))
        return;
    set->calculateGravityEffects();
    recalculateOffset();
    emit contentChanged();
    emit modified();
}

// ---- Offset ----

void ProjectDocument::setOffsetType(Offsettype type) {
    // Each setter copies the settings, changes one field and goes through applyOffsetSettings,
    // which emits offsetChanged even when nothing moved.
    OffsetSettings settings = offset;
    settings.type = type;
    applyOffsetSettings(settings);
}

void ProjectDocument::setOffsetAnchor(StationSet* set, int index) {
    OffsetSettings settings = offset;
    settings.anchorSet = set;
    settings.anchorIndex = index;
    applyOffsetSettings(settings);
}

void ProjectDocument::applyOffsetSettings(const OffsetSettings& settings) {
    offset = settings;
    calculateGravityOffset();
    emit offsetChanged();
    emit modified();
}

// No recomputation and no signals.
void ProjectDocument::setOffsetSettings(const OffsetSettings& settings) {
    offset = settings;
}

void ProjectDocument::calculateGravityOffset() {
    switch (offset.type) {
    case manual:
        currentOffset = offset.manualOffset;
        break;
    case anchor: {
        // A set that has left the list must never be reached through a stale anchor.
        const StationSet* set = offset.anchorSet;
        // With no usable anchor set, currentOffset keeps its previous value.
        if (!set || indexOf(set) < 0)
            break;
        const int index = offset.anchorIndex;
        // An index outside the set's points passes an effect sum of 0 to GravityOffset::anchor.
        const bool inside = index >= 0 && index < set->getNumberOfPoints();
        const double sum = inside ? set->getSumGravityEffect(index) : 0.0;
        const GravityOffset::Anchor tie = GravityOffset::anchor(set->empiricalList(), index, sum);
        // Any other outcome leaves currentOffset unchanged.
        if (tie.outcome == GravityOffset::AnchorOutcome::NoEmpirical) {
            logToConsole(GravityOffset::noEmpiricalAtAnchorMessage(set->getName(), index));
            currentOffset = 0.0;
        } else if (tie.outcome == GravityOffset::AnchorOutcome::Tied) {
            currentOffset = tie.offset;
        }
        break;
    }
    case bestfit: {
        GravityOffset::BestFit fit;
        // Best fit pools the measured values and summed effects of every listed set.
        for (const StationSet* set : sets)
            fit.addStations(set->empiricalList(), set->getSumGravityEffects());
        currentOffset = fit.offset();
        break;
    }
    }
}

bool ProjectDocument::recalculateOffset() {
    const double before = currentOffset;
    calculateGravityOffset();
    // Exact comparison: any change at all counts as a move.
    if (currentOffset == before)
        return false;
    emit offsetMoved();
    return true;
}

// ---- Whole project ----

void ProjectDocument::clear() {
    // Listeners hear aboutToClear while everything is still alive. The sets are unlisted and the
    // anchor dropped before they are deleted, and the bodies are deleted only after cleared is
    // emitted.
    emit aboutToClear();
    std::vector<StationSet*> released;
    released.swap(sets);
    offset.anchorSet = nullptr;
    for (StationSet* set : released)
        delete set;
    std::vector<MassItem*> removed;
    removed.swap(items);
    emit cleared();
    for (MassItem* item : removed)
        delete item;
}
