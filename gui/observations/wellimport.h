// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/observations/wells.h"

#include <QString>

#include <optional>

class ProjectDocument;
class QWidget;

// Add → Wells...: the well file read through the column import dialog (well name, x, y, collar
// elevation, depth of a top below the collar, formation; one row per top) and the distance from
// a section's line within which wells are shown. The wells replace the project's, as one step
// of the history. False when the user cancelled or the file gave no well (the user was told).
bool importWells(QWidget* parent, ProjectDocument& document, const QString& path);

// The wells of `source` read for the document (a relative path from the current folder, the
// project's); `problem` says why there are none when there are none.
std::vector<Well> loadWells(const WellSource& source, const QString& projectCrs, QString& problem);

// Add → Wells...: asks for the file, then as importWells.
void chooseAndImportWells(QWidget* parent, ProjectDocument& document);
