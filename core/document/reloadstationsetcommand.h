// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/observations/stationset.h"

#include <QUndoCommand>

class ProjectDocument;

// Reads a set's file again. The stations it replaced are kept (moved, not copied) and
// swapped back by undo; redo swaps the reread ones in again without reading the file.
class ReloadStationSetCommand : public QUndoCommand {
public:
    // `stations` are the ones read from the file now; the set's current ones come back on undo.
    ReloadStationSetCommand(ProjectDocument* document, StationSet* set, const QString& text,
                            StationSet::Stations stations);

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    StationSet* set;
    StationSet::Stations other;
};
