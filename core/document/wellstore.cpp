// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/wellstore.h"

#include "core/document/projectdocument.h"
#include "core/document/wellscommand.h"

// As a child of the document the store is deleted with it. On clearing, an already empty store is
// left alone, so it emits nothing and keeps its revision.
WellStore::WellStore(ProjectDocument& document) : QObject(&document), document(document) {
    connect(&document, &ProjectDocument::cleared, this, [this] {
        if (wellFile || !wellList.empty())
            set(std::nullopt, {});
    });
}

// Only direct children are searched. The first call creates the store, and later calls find that
// one.
WellStore& WellStore::of(ProjectDocument& document) {
    if (auto* store = document.findChild<WellStore*>(QString(), Qt::FindDirectChildrenOnly))
        return *store;
    return *new WellStore(document);
}

// Never creates a store, and a null document gives null.
const WellStore* WellStore::find(const ProjectDocument* document) {
    return document ? document->findChild<WellStore*>(QString(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

// Every call raises the revision and emits changed, even when the new wells equal the old.
void WellStore::set(std::optional<WellSource> source, std::vector<Well> wells) {
    wellFile = std::move(source);
    wellList = std::move(wells);
    ++count;
    emit changed();
}

void WellStore::change(std::optional<WellSource> source, std::vector<Well> wells,
                       const QString& text) {
    // Copies of the old state are taken before set replaces it.
    std::optional<WellSource> before = wellFile;
    std::vector<Well> beforeWells = wellList;
    set(source, wells);
    // The change is already shown; the command's first redo is therefore a no-op. Without
    // recording, the change stays with no step.
    if (document.isRecording())
        document.undoStack()->push(new WellsCommand(*this, std::move(before),
                                                    std::move(beforeWells), std::move(source),
                                                    std::move(wells), text));
}

// A store with neither a file nor wells adds no empty step.
void WellStore::remove() {
    if (wellFile || !wellList.empty())
        change(std::nullopt, {}, QStringLiteral("Remove wells"));
}
