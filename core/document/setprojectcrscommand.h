// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/observations/stationset.h"

#include <QString>
#include <QUndoCommand>

#include <vector>

class ProjectDocument;

// Gives the project another coordinate system. Sets read from map coordinates are placed anew
// in it: their stations read in the new frame come with the command, and undo and redo swap
// them with the ones shown, so neither side reads a file again.
class SetProjectCrsCommand : public QUndoCommand {
public:
    struct Reprojection {
        StationSet* set = nullptr;
        StationSet::Stations stations;
    };

    SetProjectCrsCommand(ProjectDocument* document, const QString& before, const QString& after,
                         std::vector<Reprojection> reprojections, const QString& text);

    void undo() override;
    void redo() override;

private:
    void swap(const QString& frame);

    ProjectDocument* document;
    QString before;
    QString after;
    std::vector<Reprojection> reprojections;
};
