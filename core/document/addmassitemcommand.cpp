// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/addmassitemcommand.h"

#include "core/document/projectdocument.h"
#include "core/model/massitem.h"

AddMassItemCommand::AddMassItemCommand(ProjectDocument* document, int row,
                                       std::unique_ptr<MassItem> item, const QString& text)
    : QUndoCommand(text), document(document), row(row), item(std::move(item)) {}

AddMassItemCommand::~AddMassItemCommand() = default;

// release() hands ownership to the document, leaving item empty while the body is in the list.
void AddMassItemCommand::redo() {
    document->insertMassItem(row, item.release());
}

void AddMassItemCommand::undo() {
    // Takes the body back from the same row and owns it again until the next redo.
    item = document->takeMassItem(row);
}
