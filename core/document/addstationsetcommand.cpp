// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/addstationsetcommand.h"

#include "core/document/projectdocument.h"
#include "core/observations/stationset.h"

// owned holds the set from the start, so it is deleted if the command dies before its first redo.
AddStationSetCommand::AddStationSetCommand(ProjectDocument* document, StationSet* set,
                                           const QString& text)
    : QUndoCommand(text), document(document), set(set), owned(set) {}

AddStationSetCommand::~AddStationSetCommand() = default;

void AddStationSetCommand::redo() {
    owned.release();
    // The first redo appends the set and records where it landed; later redos put it back at that
    // same index.
    if (index < 0) {
        document->addStationSet(set);
        index = document->indexOf(set);
    } else {
        document->insertStationSet(index, set);
    }
}

void AddStationSetCommand::undo() {
    owned = document->takeStationSet(set);
}
