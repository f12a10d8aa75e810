// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/reloadstationsetcommand.h"

#include "core/document/projectdocument.h"

// Redo and undo are one swap: each exchanges the set's stations with those held in `other`, so the
// buffer always holds whichever stations are out.
ReloadStationSetCommand::ReloadStationSetCommand(ProjectDocument* document, StationSet* set,
                                                 const QString& text, StationSet::Stations stations)
    : QUndoCommand(text), document(document), set(set), other(std::move(stations)) {}

void ReloadStationSetCommand::redo() {
    document->swapStations(set, other);
}

// After redo, `other` holds the stations the reload replaced, and this puts them back.
void ReloadStationSetCommand::undo() {
    document->swapStations(set, other);
}
