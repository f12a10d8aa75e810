// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QUndoCommand>

class CrossSection;
class WindowServices;

// Adding or closing a cross section. The section is kept while the history can bring it back,
// the very same window with its zoom, pinned curve and place; the step that last took it out
// deletes it when the history lets go of that step.
class CrossSectionPresenceCommand : public QUndoCommand {
public:
    enum class Change { add, close };
    // For `add` the section is already shown, for `close` it still is; the first redo does
    // what is left to do.
    CrossSectionPresenceCommand(WindowServices* window, CrossSection* section, Change change,
                                const QString& text);
    ~CrossSectionPresenceCommand() override;

    void undo() override;
    void redo() override;

private:
    void show(bool shown);

    WindowServices* window;
    QPointer<CrossSection> section;
    Change change;
    bool taken = false;
    bool firstRedo = true;
};
