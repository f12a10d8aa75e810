// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/crosssectionpresencecommand.h"

#include "gui/crosssection/crosssection.h"
#include "gui/services/windowservices.h"

CrossSectionPresenceCommand::CrossSectionPresenceCommand(WindowServices* window,
                                                         CrossSection* section, Change change,
                                                         const QString& text)
    : QUndoCommand(text), window(window), section(section), change(change) {}

CrossSectionPresenceCommand::~CrossSectionPresenceCommand() {
    if (!taken || !section)
        return;
    // The container owns the section; without one the section goes alone.
    if (QWidget* container = section->getContainerWindow())
        delete container;
    else
        delete section.data();
}

void CrossSectionPresenceCommand::redo() {
    // Pushing onto a QUndoStack calls redo at once, so an `add` skips that first call; a `close`
    // detaches on its first redo, and every later redo repeats the change.
    if (firstRedo && change == Change::add) {
        firstRedo = false;
        return;
    }
    firstRedo = false;
    show(change == Change::add);
}

void CrossSectionPresenceCommand::undo() {
    // Undo does the opposite of the change: it detaches an added section and reattaches a closed
    // one.
    show(change == Change::close);
}

void CrossSectionPresenceCommand::show(bool shown) {
    if (!section || !window)
        return;
    if (shown)
        window->attachCrossSection(section);
    else
        window->detachCrossSection(section);
    // `taken` is true only while this command's latest step left the section detached, which makes
    // the destructor responsible for deleting it.
    taken = !shown;
}
