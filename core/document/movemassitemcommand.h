// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QUndoCommand>

class ProjectDocument;

// Exchanges two neighbouring bodies in the list; its own inverse.
class MoveMassItemCommand : public QUndoCommand {
public:
    MoveMassItemCommand(ProjectDocument* document, int upper, int lower, const QString& text);

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    int upper;
    int lower;
};
