// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUndoCommand>

#include <memory>

class MassItem;
class ProjectDocument;

// Puts a new body (a created one or a copy) into the list at a row; undo takes it out again
// and keeps it, so redo brings back the very same object.
class AddMassItemCommand : public QUndoCommand {
public:
    AddMassItemCommand(ProjectDocument* document, int row, std::unique_ptr<MassItem> item,
                       const QString& text);
    ~AddMassItemCommand() override;

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    int row;
    std::unique_ptr<MassItem> item; // held only while the body is out of the list
};
