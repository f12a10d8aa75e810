// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"

#include <QUndoCommand>

#include <memory>

class StationSet;

// Takes an observation set out of the list and keeps it with its place and the offset
// settings that may have pointed at it; undo puts all three back.
class RemoveStationSetCommand : public QUndoCommand {
public:
    RemoveStationSetCommand(ProjectDocument* document, StationSet* set, const QString& text);
    ~RemoveStationSetCommand() override;

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    StationSet* set;
    int index = -1;
    OffsetSettings offsetBefore;
    std::unique_ptr<StationSet> owned; // held only while the set is out of the list
};
