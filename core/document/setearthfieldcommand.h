// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QUndoCommand>

class ProjectDocument;
class StationSet;

// Gives a listed magnetic set of `document` the Earth's field `earth` as one step of its
// history (or at once while it records none). False, with no step, for a set of another field,
// a field no survey can have met (isPossibleEarthField) or the one the set has already.
bool changeEarthField(ProjectDocument& document, StationSet* set, const EarthField& earth);

// The step: gives the set the field, evaluates its column afresh (the field enters every body's
// effect) and lets the offset and the views follow; undo does the same with the field it had.
class SetEarthFieldCommand : public QUndoCommand {
public:
    SetEarthFieldCommand(ProjectDocument* document, StationSet* set, const EarthField& before,
                         const EarthField& after, const QString& text);

    void undo() override;
    void redo() override;

private:
    void apply(const EarthField& earth);

    ProjectDocument* document;
    StationSet* set;
    EarthField before;
    EarthField after;
};
