// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QUndoCommand>

#include "gui/crosssection/crosssection.h"

// A cross section's end points, bounds mode, y-axis options or shown set, as the user set them
// in its window. A closed section is kept by the step that closed it, so these steps find it
// again once that step is undone; one deleted meanwhile leaves steps that do nothing.
class CrossSectionSettingsCommand : public QUndoCommand {
public:
    // Steps of the same kind on the same section in a row merge (typing into the end-point
    // boxes, one digit after another, is one step); a negative kind never merges. `applied`: the
    // section shows `after`.
    CrossSectionSettingsCommand(CrossSection* section, const CrossSection::Settings& before,
                                const CrossSection::Settings& after, const QString& text, int kind);

    void undo() override;
    void redo() override;
    int id() const override { return kind; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    QPointer<CrossSection> section;
    CrossSection::Settings before;
    CrossSection::Settings after;
    int kind;
    bool skipRedo = true;
};
