// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/model/massitemstate.h"

#include <QUndoCommand>

#include <optional>
#include <vector>

class MassItem;

// Sets bodies' parameters and, optionally, the offset settings, all as one step: an editor's
// Apply, a mark or colour click, a drag from press to release, a fit's result. It stores the
// snapshots on both sides, so undo and redo put back bit-identical values.
class ModelStateCommand : public QUndoCommand {
public:
    struct Change {
        MassItem* item = nullptr;
        MassItemState before;
        MassItemState after;
    };
    struct OffsetChange {
        OffsetSettings before;
        OffsetSettings after;
    };

    // `applied`: the model already shows the "after" side, so the stack's first redo only
    // records it. A nonzero `session` lets later steps of the same gesture merge into this one.
    ModelStateCommand(ProjectDocument* document, const QString& text, std::vector<Change> changes,
                      std::optional<OffsetChange> offset, bool applied, int session = 0);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    bool changesNothing() const;

    ProjectDocument* document;
    std::vector<Change> changes;
    std::optional<OffsetChange> offset;
    bool skipRedo;
    int session;
};
