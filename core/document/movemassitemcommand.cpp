// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/movemassitemcommand.h"

#include "core/document/projectdocument.h"

MoveMassItemCommand::MoveMassItemCommand(ProjectDocument* document, int upper, int lower,
                                         const QString& text)
    : QUndoCommand(text), document(document), upper(upper), lower(lower) {}

void MoveMassItemCommand::redo() {
    document->swapMassItems(upper, lower);
}

// Undo and redo make the same swap: exchanging the same two rows a second time puts the list back,
// so one call serves both directions.
void MoveMassItemCommand::undo() {
    document->swapMassItems(upper, lower);
}
