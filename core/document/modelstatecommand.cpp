// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/modelstatecommand.h"

#include <algorithm>

namespace {
// Shared by every merging step; the session number tells gestures apart.
constexpr int kGestureId = 0x5445;
} // namespace

ModelStateCommand::ModelStateCommand(ProjectDocument* document, const QString& text,
                                     std::vector<Change> changes,
                                     std::optional<OffsetChange> offset, bool applied, int session)
    : QUndoCommand(text), document(document), changes(std::move(changes)), offset(offset),
      skipRedo(applied), session(session) {}

void ModelStateCommand::undo() {
    std::vector<std::pair<MassItem*, MassItemState>> states;
    // Backwards, so that a body changed twice ends on its first "before".
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        states.emplace_back(it->item, it->before);
    document->replayState(states, offset ? &offset->before : nullptr);
}

void ModelStateCommand::redo() {
    // QUndoStack::push calls redo at once; when the model already shows the "after" side, this
    // first call only clears the flag.
    if (skipRedo) {
        skipRedo = false;
        return;
    }
    std::vector<std::pair<MassItem*, MassItemState>> states;
    for (const Change& change : changes)
        states.emplace_back(change.item, change.after);
    document->replayState(states, offset ? &offset->after : nullptr);
}

// All gesture commands share one id so the stack offers them to mergeWith, which then compares
// sessions; −1 means the step never merges.
int ModelStateCommand::id() const {
    return session != 0 ? kGestureId : -1;
}

// For a body changed in both steps, the earlier "before" is kept and the later "after" taken: a
// body dragged from A to B, then from B to C, becomes one step from A to C.
bool ModelStateCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const ModelStateCommand*>(other);
    if (!next || next->session != session || next->document != document)
        return false;
    for (const Change& change : next->changes) {
        // Bodies are matched by pointer, so each body appears in the list at most once.
        const auto same = std::find_if(changes.begin(), changes.end(), [&change](const Change& c) {
            return c.item == change.item;
        });
        if (same != changes.end())
            same->after = change.after;
        else
            changes.push_back(change);
    }
    // Offset settings merge the same way: keep the first "before" and take the newest "after".
    if (next->offset) {
        if (offset)
            offset->after = next->offset->after;
        else
            offset = next->offset;
    }
    // A drag that ends where it began leaves no step behind.
    setObsolete(changesNothing());
    return true;
}

// Compares snapshots by value; a command with no changes and no offset also counts as changing
// nothing.
bool ModelStateCommand::changesNothing() const {
    const bool bodiesSame = std::all_of(changes.begin(), changes.end(),
                                        [](const Change& c) { return c.before == c.after; });
    return bodiesSame && (!offset || offset->before == offset->after);
}
