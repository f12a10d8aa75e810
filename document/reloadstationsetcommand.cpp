/*
 * The first redo reads the file once; after that every redo and undo swaps the held list with the
 * set's stations through the document.
 */
#include "document/reloadstationsetcommand.h"

#include "document/projectdocument.h"

ReloadStationSetCommand::ReloadStationSetCommand(ProjectDocument* document, StationSet* set,
                                                 const QString& text)
    : QUndoCommand(text), document(document), set(set) {}

void ReloadStationSetCommand::redo() {
    // The flag is set before reading, so later redos never read the file again, whatever the first
    // read gave.
    if (!read) {
        read = true;
        other = set->readStations(set->getSource());
    }
    document->swapStations(set, other);
}

void ReloadStationSetCommand::undo() {
    document->swapStations(set, other);
}
