#pragma once

#include "model/massitemobserver.h"
#include "observations/offsettype.h"

#include <QObject>

#include <memory>
#include <vector>

class MassItem;
class StationSet;

// The gravity offset as the user set it up; the offset itself follows from it and the model.
// The anchor is a set of the document (or one a command keeps alive to put back).
struct OffsetSettings {
    Offsettype type = bestfit;
    StationSet* anchorSet = nullptr;
    int anchorIndex = 0;
    double manualOffset = 0.0;

    bool operator==(const OffsetSettings& o) const {
        return type == o.type && anchorSet == o.anchorSet && anchorIndex == o.anchorIndex &&
               manualOffset == o.manualOffset;
    }
    bool operator!=(const OffsetSettings& o) const { return !(*this == o); }
};

// The model of one project, free of widgets: the bodies in list order, the station sets with
// their effect caches (one column per body), the offset settings and the offset they give.
// Every change runs the recalculation chain here (cache columns, then the offset) and is
// announced through the signals below; windows, tables and the batch tool all follow it.
class ProjectDocument : public QObject, public MassItemObserver {
    Q_OBJECT

public:
    explicit ProjectDocument(QObject* parent = nullptr);
    ~ProjectDocument() override;

    // ---- Bodies (owned) ----
    const std::vector<MassItem*>& massItems() const { return items; }
    int rowOf(const MassItem* item) const;
    // Appends while a project is built up: one cache column, no offset or view refresh.
    void appendMassItem(MassItem* item);
    // Inserts at `row` with the whole chain run (duplicate, undo of a removal).
    void insertMassItem(int row, MassItem* item);
    std::unique_ptr<MassItem> takeMassItem(int row);
    void swapMassItems(int upper, int lower);

    // ---- Station sets (owned) ----
    const std::vector<StationSet*>& stationSets() const { return sets; }
    int indexOf(const StationSet* set) const;
    // Whether adding a set works out the offset at once, or leaves that to the caller (a
    // project read does it once at its end, so that an anchor warning comes once).
    enum class OffsetUpdate { now, later };
    void addStationSet(StationSet* set, OffsetUpdate update = OffsetUpdate::now);
    // Puts a set back at `index` (undo of a removal); its cache is recomputed.
    void insertStationSet(int index, StationSet* set);
    // Nothing when the set is not listed. An anchor on it is forgotten.
    std::unique_ptr<StationSet> takeStationSet(StationSet* set);
    // Reads the set's file again and recomputes its cache.
    // False, with the set as it was, when the file yields no usable stations.
    bool reloadStationSet(StationSet* set);

    // ---- Offset ----
    const OffsetSettings& offsetSettings() const { return offset; }
    Offsettype offsetType() const { return offset.type; }
    StationSet* anchorSet() const { return offset.anchorSet; }
    int anchorIndex() const { return offset.anchorIndex; }
    double manualOffset() const { return offset.manualOffset; }
    double gravityOffset() const { return currentOffset; }
    // These store and recompute the offset, then announce it (offsetChanged).
    void setOffsetType(Offsettype type);
    void setOffsetAnchor(StationSet* set, int index);
    void applyOffsetSettings(const OffsetSettings& settings);
    // Stores without computing; a project being read settles the offset once at its end.
    void setOffsetSettings(const OffsetSettings& settings);
    void calculateGravityOffset();
    // Recomputes the offset; when it moved, announces offsetMoved and returns true.
    bool recalculateOffset();

    // ---- Map frame ----
    // The projected CRS ("EPSG:NNNN") the model lives in; empty for a local metric frame.
    // Imported sets given in another CRS are moved into it when read.
    const QString& projectCrs() const { return crs; }
    void setProjectCrs(const QString& code);

    // Releases every set and body: views are told first (aboutToClear) and last (cleared).
    void clear();

    // MassItemObserver: a listed body changed; the chain runs for its row.
    void massItemHasChanged(MassItem* item) override;
    void massItemNameHasChanged(MassItem* item) override;

signals:
    void massItemAboutToBeInserted(int row);
    void massItemInserted(int row);
    void massItemAboutToBeRemoved(int row);
    void massItemRemoved(int row);
    // What a row shows changed (name, marks, colour, or another body swapped in).
    void massItemChanged(int row);
    void stationSetAdded(StationSet* set);
    // Sent after the set left the list, while the set itself is still alive.
    void stationSetRemoved(StationSet* set);
    // The offset moved after a change of the caches; tables show the old one until refilled.
    void offsetMoved();
    // The offset settings changed and the offset was recomputed.
    void offsetChanged();
    // Bodies or their effects changed: drawings and curves are to be redrawn.
    void contentChanged();
    // Anything that a saved project would show differently.
    void modified();
    void aboutToClear();
    void cleared();

private:
    std::vector<MassItem*> items;
    std::vector<StationSet*> sets;
    OffsetSettings offset;
    double currentOffset = 0.0;
    QString crs;
};
