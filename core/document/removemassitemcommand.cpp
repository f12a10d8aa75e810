// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/removemassitemcommand.h"

#include "core/document/projectdocument.h"
#include "core/model/massitem.h"

// Redo takes the body at `row` out of the list and owns it; undo hands that same object back at
// that row.
RemoveMassItemCommand::RemoveMassItemCommand(ProjectDocument* document, int row,
                                             const QString& text)
    : QUndoCommand(text), document(document), row(row) {}

// Defined here, where MassItem is complete, so the unique_ptr can delete a body still held.
RemoveMassItemCommand::~RemoveMassItemCommand() = default;

void RemoveMassItemCommand::redo() {
    item = document->takeMassItem(row);
}

void RemoveMassItemCommand::undo() {
    document->insertMassItem(row, item.release());
}
