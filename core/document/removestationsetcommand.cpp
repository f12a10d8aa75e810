// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/removestationsetcommand.h"

#include "core/observations/stationset.h"

// Redo notes the set's place and the offset settings, then owns the set it takes out; undo puts
// the set back there and replays those settings.
RemoveStationSetCommand::RemoveStationSetCommand(ProjectDocument* document, StationSet* set,
                                                 const QString& text)
    : QUndoCommand(text), document(document), set(set) {}

RemoveStationSetCommand::~RemoveStationSetCommand() = default;

void RemoveStationSetCommand::redo() {
    index = document->indexOf(set);
    // Read before the take, which forgets an anchor on this set.
    offsetBefore = document->offsetSettings();
    owned = document->takeStationSet(set);
}

void RemoveStationSetCommand::undo() {
    document->insertStationSet(index, owned.release());
    // The set is listed again before the old anchor returns.
    document->replayState({}, &offsetBefore);
}
