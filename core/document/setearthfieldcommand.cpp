// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/setearthfieldcommand.h"

#include "core/document/projectdocument.h"
#include "core/model/earthfield.h"
#include "core/observations/stationset.h"

#include <memory>

bool changeEarthField(ProjectDocument& document, StationSet* set, const EarthField& earth) {
    // The listing check comes first, so the set is only read when the document lists it; the
    // equality check keeps a change to the field the set already has from adding a step.
    if (document.indexOf(set) < 0 || set->getField() != FieldKind::magnetic ||
        !isPossibleEarthField(earth) || earth == set->getEarthField())
        return false;
    // The set's current field is taken now as the undo value. The set's name at this moment goes
    // into the step's text.
    auto command = std::make_unique<SetEarthFieldCommand>(
        &document, set, set->getEarthField(), earth,
        QStringLiteral("Earth's field of \u201c%1\u201d").arg(set->getName()));
    // QUndoStack::push runs redo once and takes ownership, hence release(). Without recording,
    // redo applies the field and the command is destroyed at return.
    if (document.isRecording())
        document.undoStack()->push(command.release());
    else
        command->redo();
    return true;
}

SetEarthFieldCommand::SetEarthFieldCommand(ProjectDocument* document, StationSet* set,
                                           const EarthField& before, const EarthField& after,
                                           const QString& text)
    : QUndoCommand(text), document(document), set(set), before(before), after(after) {}

void SetEarthFieldCommand::redo() {
    apply(after);
}

void SetEarthFieldCommand::undo() {
    apply(before);
}

void SetEarthFieldCommand::apply(const EarthField& earth) {
    // The set may have left the document since the step was made; then undo and redo change
    // nothing.
    if (document->indexOf(set) < 0)
        return;
    set->setField(FieldKind::magnetic, earth);
    // The field enters every body's effect, so the column is evaluated afresh before the offset is
    // recalculated and the views are told.
    set->calculateGravityEffects();
    document->recalculateOffset();
    emit document->contentChanged();
    emit document->modified();
}
