#pragma once

#include "observations/stationset.h"

#include <QUndoCommand>

class ProjectDocument;

// Reads a set's file again. The stations it replaced are kept (moved, not copied) and
// swapped back by undo; redo swaps the reread ones in again without reading the file.
class ReloadStationSetCommand : public QUndoCommand {
public:
    ReloadStationSetCommand(ProjectDocument* document, StationSet* set, const QString& text);

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    StationSet* set;
    StationSet::Stations other;
    bool read = false;
};
