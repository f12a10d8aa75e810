// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/crosssectionsettingscommand.h"

// A QPointer holds the section, so it reads as null once the section is deleted, and undo and redo
// then do nothing.
CrossSectionSettingsCommand::CrossSectionSettingsCommand(CrossSection* section,
                                                         const CrossSection::Settings& before,
                                                         const CrossSection::Settings& after,
                                                         const QString& text, int kind)
    : QUndoCommand(text), section(section), before(before), after(after), kind(kind) {}

void CrossSectionSettingsCommand::undo() {
    if (section)
        section->applySettings(before);
}

void CrossSectionSettingsCommand::redo() {
    // QUndoStack::push calls redo at once, while the section already shows `after`. That first
    // call is skipped; later redos apply the settings.
    if (skipRedo) {
        skipRedo = false;
        return;
    }
    if (section)
        section->applySettings(after);
}

bool CrossSectionSettingsCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const CrossSectionSettingsCommand*>(other);
    if (!next || next->section != section || next->kind != kind)
        return false;
    // The merged step keeps its own `before` and takes the newer `after`. If the edits lead back
    // to where they began, the step is marked obsolete and the stack drops it.
    after = next->after;
    setObsolete(before == after);
    return true;
}
