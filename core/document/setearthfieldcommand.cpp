// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/setearthfieldcommand.h"

#include "core/document/projectdocument.h"

SetEarthFieldCommand::SetEarthFieldCommand(ProjectDocument* document, StationSet* set,
                                           const EarthField& before, const EarthField& after,
                                           const QString& text)
    : QUndoCommand(text), document(document), set(set), before(before), after(after) {}

void SetEarthFieldCommand::redo() {
    document->applyEarthField(set, after);
}

void SetEarthFieldCommand::undo() {
    document->applyEarthField(set, before);
}
