// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUndoCommand>

#include <memory>

class ProjectDocument;
class StationSet;

// Adds a loaded observation set at the end of the list; undo takes it out and keeps it.
class AddStationSetCommand : public QUndoCommand {
public:
    AddStationSetCommand(ProjectDocument* document, StationSet* set, const QString& text);
    ~AddStationSetCommand() override;

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    StationSet* set;
    int index = -1;
    std::unique_ptr<StationSet> owned; // held only while the set is out of the list
};
