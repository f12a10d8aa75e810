// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/wellscommand.h"

#include "core/document/wellstore.h"

#include <utility>

// Both sides are held in full, source and wells, so neither undo nor redo reads a file.
WellsCommand::WellsCommand(WellStore& store, std::optional<WellSource> before,
                           std::vector<Well> beforeWells, std::optional<WellSource> after,
                           std::vector<Well> afterWells, const QString& text)
    : QUndoCommand(text), store(store), before(std::move(before)), after(std::move(after)),
      beforeWells(std::move(beforeWells)), afterWells(std::move(afterWells)) {}

// Goes through set, so the revision rises and changed is emitted.
void WellsCommand::undo() {
    store.set(before, beforeWells);
}

void WellsCommand::redo() {
    // std::exchange yields true only on the first call and clears the flag. That call is the push,
    // after WellStore::change has already set `after`; skipping it avoids a second revision and
    // signal.
    if (std::exchange(firstRedo, false))
        return;
    store.set(after, afterWells);
}
