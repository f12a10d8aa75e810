// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUndoCommand>

#include <memory>

class MassItem;
class ProjectDocument;

// Takes a body out of the list and keeps it; undo puts the same object back at its row.
class RemoveMassItemCommand : public QUndoCommand {
public:
    RemoveMassItemCommand(ProjectDocument* document, int row, const QString& text);
    ~RemoveMassItemCommand() override;

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    int row;
    std::unique_ptr<MassItem> item; // held only while the body is out of the list
};
