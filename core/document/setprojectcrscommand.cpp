// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/setprojectcrscommand.h"

#include "core/document/projectdocument.h"

#include <utility>

// The command owns the stations read in the new frame; the sets are only pointed to.
SetProjectCrsCommand::SetProjectCrsCommand(ProjectDocument* document, const QString& before,
                                           const QString& after,
                                           std::vector<Reprojection> reprojections,
                                           const QString& text)
    : QUndoCommand(text), document(document), before(before), after(after),
      reprojections(std::move(reprojections)) {}

void SetProjectCrsCommand::redo() {
    swap(after);
}

void SetProjectCrsCommand::undo() {
    swap(before);
}

// The same exchange serves both directions because undo and redo alternate. Redo puts the
// new-frame stations B in a set showing A and keeps A; undo swaps A back in and keeps B again.
void SetProjectCrsCommand::swap(const QString& frame) {
    // The frame first: whoever follows the stations' change already sees the frame they are in.
    document->setProjectCrs(frame);
    // Each set's shown stations and the command's stations trade places.
    for (Reprojection& r : reprojections)
        document->swapStations(r.set, r.stations);
}
