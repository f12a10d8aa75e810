// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/observations/wells.h"

#include <QUndoCommand>

#include <optional>
#include <vector>

class WellStore;

// The project's wells replaced (a new well file, another distance), or taken away.
class WellsCommand : public QUndoCommand {
public:
    // The document shows `after` already; the first redo does nothing.
    WellsCommand(WellStore& store, std::optional<WellSource> before, std::vector<Well> beforeWells,
                 std::optional<WellSource> after, std::vector<Well> afterWells,
                 const QString& text);

    void undo() override;
    void redo() override;

private:
    WellStore& store;
    std::optional<WellSource> before, after;
    std::vector<Well> beforeWells, afterWells;
    bool firstRedo = true;
};
