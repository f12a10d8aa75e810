// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/observations/wells.h"

#include <QObject>

#include <optional>
#include <vector>

class ProjectDocument;

// The project's wells and the file they come from: shown beside the model, used in no
// calculation. One store belongs to each document, made at its first use, and is emptied when
// the document is cleared.
class WellStore : public QObject {
    Q_OBJECT

public:
    static WellStore& of(ProjectDocument& document);
    // The document's store, none while it has none.
    static const WellStore* find(const ProjectDocument* document);

    const std::optional<WellSource>& source() const { return wellFile; }
    const std::vector<Well>& wells() const { return wellList; }
    // Counts every change; views compare it.
    unsigned revision() const { return count; }
    // Without a step (a project being read, the history's own steps).
    void set(std::optional<WellSource> source, std::vector<Well> wells);
    // The user's change: one step of the history while the document records.
    void change(std::optional<WellSource> source, std::vector<Well> wells,
                const QString& text = QStringLiteral("Show the wells of a file"));
    // The wells taken out of the project (its header loses the wells line), as one step.
    void remove();

signals:
    void changed();

private:
    explicit WellStore(ProjectDocument& document);

    ProjectDocument& document;
    std::optional<WellSource> wellFile;
    std::vector<Well> wellList;
    unsigned count = 1;
};
