// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QUndoCommand>

class ProjectDocument;
class StationSet;

// Gives a magnetic set another Earth's field; undo gives back the one it had. Both directions
// evaluate the set's column afresh, since the field enters every body's effect.
class SetEarthFieldCommand : public QUndoCommand {
public:
    SetEarthFieldCommand(ProjectDocument* document, StationSet* set, const EarthField& before,
                         const EarthField& after, const QString& text);

    void undo() override;
    void redo() override;

private:
    ProjectDocument* document;
    StationSet* set;
    EarthField before;
    EarthField after;
};
