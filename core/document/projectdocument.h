// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/massitemobserver.h"
#include "core/model/massitemstate.h"
#include "core/observations/offsettype.h"
#include "core/observations/regionalfield.h"
#include "core/observations/stationset.h"

#include <QObject>
// QUndoStack and QUndoCommand are no widgets, yet Qt 5 ships them in the QtWidgets library
// (Qt 6 moved them to QtGui); the core links that library for them alone and uses no widget.
#include <QUndoStack>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class MassItem;
class StationSet;

// The gravity offset as the user set it up; the offset itself follows from it and the model.
// The anchor is a set of the document (or one a command keeps alive to put back). A regional
// trend rides with the offset: fitted with it in best-fit mode, as typed otherwise.
struct OffsetSettings {
    Offsettype type = bestfit;
    StationSet* anchorSet = nullptr;
    int anchorIndex = 0;
    double manualOffset = 0.0;
    // The manual offsets of the other fields' sets, s^-2 and T.
    double manualGradientOffset = 0.0;
    double manualMagneticOffset = 0.0;
    RegionalFields regional;

    double manualOffsetOf(FieldKind kind) const {
        return kind == FieldKind::gravity    ? manualOffset
               : kind == FieldKind::gradient ? manualGradientOffset
                                             : manualMagneticOffset;
    }
    void setManualOffset(FieldKind kind, double value) {
        (kind == FieldKind::gravity    ? manualOffset
         : kind == FieldKind::gradient ? manualGradientOffset
                                       : manualMagneticOffset) = value;
    }

    bool operator==(const OffsetSettings& o) const {
        return type == o.type && anchorSet == o.anchorSet && anchorIndex == o.anchorIndex &&
               manualOffset == o.manualOffset && manualGradientOffset == o.manualGradientOffset &&
               manualMagneticOffset == o.manualMagneticOffset && regional == o.regional;
    }
    bool operator!=(const OffsetSettings& o) const { return !(*this == o); }
};

// What one field's modeled values sit on besides the bodies: the offset in use and its
// regional trend (fitted last in best-fit mode, else as typed) about the centroid of that
// field's stations.
struct FieldBackground {
    double offset = 0.0;
    RegionalField regional;
    MapCentroid centroid;

    double at(const Point3D& station) const {
        if (regional.isConstant())
            return offset;
        return offset + regional.valueAt(station.x - centroid.x, station.y - centroid.y);
    }
    bool operator==(const FieldBackground& o) const {
        return offset == o.offset && regional == o.regional && centroid.x == o.centroid.x &&
               centroid.y == o.centroid.y;
    }
    bool operator!=(const FieldBackground& o) const { return !(*this == o); }
};

// The model of one project, free of widgets: the bodies in list order, the station sets with
// their effect caches (one column per body), the offset settings and the offset they give,
// and the history of the user's edits. Every change runs the recalculation chain here (cache
// columns, then the offset) and is announced through the signals below; windows, tables and
// the batch tool all follow it.
//
// Two layers of operations: the user's edits (add, remove, duplicate, move, reload,
// changeOffset, applyModelState, and any mutator called on a listed body) become one undoable
// command each while recording is on; the plain operations below them (appendMassItem,
// insertMassItem, takeMassItem, ...) change the model without history, for a project being
// read, for the batch tool and for the commands themselves.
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

    // Counts every change of the list of bodies (and of sets): windows that keep rows of
    // their own compare these, never addresses, which a new body may take over from one that
    // is gone. They never repeat within a run.
    unsigned long long massItemListRevision() const { return bodyListRevision; }
    unsigned long long stationSetListRevision() const { return setListRevision; }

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

    // ---- Offset ----
    const OffsetSettings& offsetSettings() const { return offset; }
    Offsettype offsetType() const { return offset.type; }
    StationSet* anchorSet() const { return offset.anchorSet; }
    int anchorIndex() const { return offset.anchorIndex; }
    double manualOffset() const { return offset.manualOffset; }
    double gravityOffset() const { return backgroundOf(FieldKind::gravity).offset; }
    // Every field has an offset and a regional of its own, found by the same mode among the
    // sets of that field alone; an anchor on a set of another field leaves a field its best fit.
    const FieldBackground& backgroundOf(FieldKind kind) const {
        return backgrounds[static_cast<size_t>(kind)];
    }
    double offsetOf(FieldKind kind) const { return backgroundOf(kind).offset; }
    double offsetOf(const StationSet& set) const { return offsetOf(set.getField()); }
    // Offset plus regional of `kind` at a station: what is added to the bodies' sum there.
    double backgroundAt(FieldKind kind, const Point3D& station) const {
        return backgroundOf(kind).at(station);
    }
    // Whether any field has a trend besides its constant offset.
    bool hasRegional() const;
    // The gravity regional in use: in best-fit mode with the coefficients fitted last, else
    // the settings' own; and the centroid its coordinates start from (every station's mean).
    const RegionalField& gravityRegional() const {
        return backgroundOf(FieldKind::gravity).regional;
    }
    MapCentroid gravityCentroid() const { return backgroundOf(FieldKind::gravity).centroid; }
    double gravityBackgroundAt(const Point3D& station) const {
        return backgroundAt(FieldKind::gravity, station);
    }
    // Per set, the weight of its stations in a fit: 1 / the standard deviation of its data.
    // A set without one is trusted like the least trusted set that has one; all 1 when no set
    // gives one.
    static std::vector<double> setWeights(const std::vector<const StationSet*>& chosen);
    // Stores without computing; a project being read settles the offset once at its end.
    void setOffsetSettings(const OffsetSettings& settings);
    void calculateGravityOffset();
    // Recomputes the offset; when it moved, announces offsetMoved and returns true.
    bool recalculateOffset();

    // ---- Map frame ----
    // The projected CRS ("EPSG:NNNN") the model lives in; empty for a local metric frame.
    // Imported sets given in another CRS are moved into it when read.
    const QString& projectCrs() const { return crs; }
    // Stores the code, no more (a project being read, the frame commands).
    void setProjectCrs(const QString& code);
    // Sets read from map coordinates (a file CRS other than the project's own frame): the only
    // ones a change of the frame can place anew.
    std::vector<StationSet*> mapCoordinateSets() const;
    // Why the frame cannot become `code` (empty: a local metric frame); empty when it can.
    // Bodies and stations given in the frame's own numbers cannot be re-projected, so the
    // frame of a project holding any of them may be named or dropped, never exchanged.
    QString frameChangeProblem(const QString& code) const;

    // Releases every set and body and the history: views are told first (aboutToClear) and
    // last (cleared).
    void clear();

    // ---- The user's edits, undoable while recording ----
    QUndoStack* undoStack() { return &history; }
    const QUndoStack* undoStack() const { return &history; }
    // Off by default (a batch run keeps no history); a window turns it on.
    void setRecording(bool on) { recording = on; }
    bool isRecording() const { return recording && !replaying; }
    // Edits made meanwhile become no steps (a project being read); restores the previous mode.
    class RecordingPause {
    public:
        explicit RecordingPause(ProjectDocument& document)
            : document(document), was(document.recording) {
            document.recording = false;
        }
        ~RecordingPause() { document.recording = was; }
        RecordingPause(const RecordingPause&) = delete;
        RecordingPause& operator=(const RecordingPause&) = delete;

    private:
        ProjectDocument& document;
        bool was;
    };

    void add(MassItem* item);
    void duplicate(int row);
    void remove(int row);
    // Exchanges the body at `row` with its upper or lower neighbour.
    void moveUp(int row);
    void moveDown(int row);
    void add(StationSet* set);
    void remove(StationSet* set);
    // False, with no step and the set as it was, when the file yields no usable stations.
    bool reload(StationSet* set);
    // Reads the set's stations from `path` and makes it the set's file, as one step (a file
    // that moved). A set named by a relative path keeps a relative one. False, with no step,
    // when the file yields no usable stations.
    bool locate(StationSet* set, const QString& path);
    void changeOffset(const OffsetSettings& settings, const QString& text);
    // Gives a listed set the standard deviation `sigma` of its data (SI; 0: none), as one step:
    // its stations weigh accordingly in every fit and in a weighted best-fit offset.
    void changeNoise(StationSet* set, double sigma);
    // Gives the project the frame `code`, re-projecting every set read from map coordinates,
    // as one step. Returns why it was refused (frameChangeProblem, or a set that cannot be
    // placed in the new frame); empty when done or when `code` already is the frame.
    QString changeProjectCrs(const QString& code);
    // The text of the step that makes `code` the frame.
    QString frameChangeText(const QString& code) const;
    // Adds a set whose stations were read in `frame` and gives the project that frame, as one
    // step (a first import in map coordinates). Returns why not, and the set is then not
    // taken; empty when the set now belongs to the document.
    QString addInFrame(StationSet* set, const QString& frame);
    // Groups several edits into one step with the given text (QUndoStack macros).
    void beginMacro(const QString& text);
    void endMacro();

    // One step that gives several listed bodies new parameters and, if given, the offset new
    // settings: fitted densities, a fitted geometry. False, with no step, when nothing changes.
    bool applyModelState(const QString& text,
                         const std::vector<std::pair<MassItem*, MassItemState>>& states,
                         const OffsetSettings* settings = nullptr);

    // A gesture (a drag from press to release, an editor from open to close): every change
    // of a body meanwhile merges into one step with this text. Gestures may nest; the
    // outermost one counts.
    void beginGesture(const QString& text);
    void endGesture();
    bool isGestureOpen() const { return gestureDepth > 0; }
    // Escape in a drag: puts back, bit for bit, everything changed since the outermost gesture
    // began (the bodies, the values that followed them, the offset settings and value, the
    // cached effects), without running the followers, and closes the gesture like endGesture.
    // Its step thereby changes nothing and leaves the history.
    void cancelGesture();

    // A change of several bodies made as one (the prisms sharing a dragged corner): each body
    // is noted as it changes, and their effect columns, the values that follow them, the
    // offset and the views are brought up to date once, when the outermost batch ends, with
    // one contentChanged. Outside a gesture the batch is one step named `text`; inside one it
    // joins the gesture's step.
    void beginBodyBatch(const QString& text);
    void endBodyBatch();
    class BodyBatch {
    public:
        BodyBatch(ProjectDocument& document, const QString& text) : document(document) {
            document.beginBodyBatch(text);
        }
        ~BodyBatch() { document.endBodyBatch(); }
        BodyBatch(const BodyBatch&) = delete;
        BodyBatch& operator=(const BodyBatch&) = delete;

    private:
        ProjectDocument& document;
    };

    // The plain replay behind undo and redo: puts snapshots back on listed bodies and, if
    // given, the offset settings, running the chain once per body.
    void replayState(const std::vector<std::pair<MassItem*, MassItemState>>& states,
                     const OffsetSettings* settings);
    // The plain change behind changeNoise and its undo: sets the noise and follows it.
    void setStationSetNoise(StationSet* set, double sigma);
    // Exchanges a listed set's stations (a reload and its undo) and runs the chain.
    void swapStations(StationSet* set, StationSet::Stations& stations);
    // The name a step shows for a body: its name, or its kind while it has none.
    static QString displayName(const MassItem* item);

    // ---- Values that follow every change (a live density fit) ----
    // Runs inside the chain of a change of a listed body, after its cache columns and before
    // the offset and the views follow, so that what it sets shows in the same refresh and
    // joins the same step: a drag and the densities it moved are undone together. It never
    // runs while undo or redo put snapshots back, which hold the followed values already.
    void setAfterCacheUpdate(std::function<void()> hook) { afterCacheUpdate = std::move(hook); }
    // For the hook: `item` has just been given a new density (a cloud a new mass per point),
    // `before` being the old one. Its cache columns are scaled, not evaluated again (an effect
    // is linear in it), all followed bodies at once when the hook returns; the change joins
    // the step of the change that ran the hook.
    void followValueChange(MassItem* item, double before, double after);
    // For the hook: `item` has just been given a new susceptibility or remanent intensity. Its
    // columns of the magnetic sets are evaluated again when the hook returns: the anomaly is
    // the induced part plus the remanent one, so no single factor scales it.
    void followMagnetizationChange(MassItem* item);
    // For the hook: new offset settings, stored (the chain recomputes the offset next) and
    // joining that step too.
    void followOffsetChange(const OffsetSettings& settings);
    // True while the hook runs: a body that changes now is a value following another change.
    bool isFollowing() const { return following; }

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
    // The project's coordinate system changed (not sent while a project is cleared).
    void projectCrsChanged();
    void aboutToClear();
    void cleared();
    // The outermost gesture began (true) or ended: undo and redo would pull the step in
    // progress from under it, so they wait.
    void gestureOpenChanged(bool open);

private:
    void noteChange(MassItem* item);
    // The step that makes `code` the frame, with every map-coordinate set read in it; or why
    // there is none.
    QString frameChangeCommand(const QString& code, std::unique_ptr<QUndoCommand>& command);
    QString changeText(const MassItem* item) const;
    void runFollowers();
    // What every value the hook sets shares: the body's row (-1 outside the hook) noted as
    // changed in the open step.
    int followChange(MassItem* item);
    void push(QUndoCommand* command);

    QUndoStack history;
    bool recording = false;
    bool replaying = false;
    int gestureDepth = 0;
    int gestureSerial = 0;
    QString gestureText;
    // Each listed body's parameters as last seen: the "before" of its next step.
    std::unordered_map<const MassItem*, MassItemState> known;
    std::vector<MassItem*> items;
    std::vector<StationSet*> sets;
    unsigned long long bodyListRevision = 0;
    unsigned long long setListRevision = 0;
    OffsetSettings offset;
    using Backgrounds = std::array<FieldBackground, 3>;
    Backgrounds backgrounds;
    // One field's background by the settings' mode; `previous` stays where the mode finds
    // nothing to tie the offset to.
    FieldBackground solveBackground(FieldKind kind, const FieldBackground& previous) const;
    QString crs;
    std::function<void()> afterCacheUpdate;
    // Set while the hook runs: what it sets arrives through followValueChange.
    bool following = false;
    // Columns the hook rescaled (row, factor) and those to evaluate afresh (from 0).
    std::vector<std::pair<int, double>> followedScales;
    std::vector<int> followedRows;
    // Columns of the magnetic sets to evaluate afresh: magnetisations the hook set.
    std::vector<int> followedMagneticRows;
    // What the open gesture found before it first changed each body, and the offset as it
    // began: a cancelled gesture puts these back instead of computing them again, since a
    // refit or a rescaled column for the old geometry need not come out to the same bits.
    struct GestureBefore {
        MassItem* item = nullptr;
        MassItemState state;
        std::vector<std::pair<StationSet*, std::vector<double>>> columns;
    };
    void rememberBeforeGesture(MassItem* item);
    std::vector<GestureBefore> gestureBefore;
    OffsetSettings gestureOffset;
    Backgrounds gestureBackgrounds;
    // Set while a cancelled gesture puts bodies back: no cache update, no followers.
    bool cancelling = false;
    // The open body batch: its depth, the bodies changed in it so far, and whether it opened
    // the gesture that makes it one step.
    int batchDepth = 0;
    std::vector<MassItem*> batchItems;
    bool batchGesture = false;
};
