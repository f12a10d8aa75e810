// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/files/projectrecords.h"
#include "core/observations/wells.h"

#include <QDir>
#include <QString>

#include <vector>

class MassItem;

// Everything a project file holds, gathered by the model's owner just before writing.
struct ProjectContent {
    ProjectDisplayUnitsRecord displayUnits;
    ProjectOffsetRecord offset;
    QString crs;                     // empty: a local metric frame, and no "crs" line
    std::optional<WellSource> wells; // none: no "wells" line
    std::vector<const MassItem*> massItems;
    std::vector<ProjectObservationSetRecord> observationSets;
    std::vector<ProjectCrossSectionRecord> crossSections;
};

// Turns a model into the tab-separated project text and puts it on disk without ever
// leaving a half-written file behind.
class ProjectFileWriter {
public:
    static QString projectText(const ProjectContent& content);
    // The item's line, for a prism its vertex block, for a body of finite strike length its
    // "strike" line and for a magnetic one its "magnetization" line; every line ends in "\n".
    static QString massItemLines(const MassItem& item);
    static QString observationSetLines(const ProjectObservationSetRecord& record);
    static QString crossSectionLine(const ProjectCrossSectionRecord& record);
    // The lines that follow it: a "backdrop" line for a section with a picture behind it, a
    // "secondset" line for one showing a second set and a "secondyaxis" line when that
    // profile's axis was set by hand.
    static QString crossSectionTaggedLines(const ProjectCrossSectionRecord& record);

    // A source path that names, from folder `to`, the file it names from folder `from`:
    // relative paths get the ".." steps they need, absolute ones and the "[invalid source]"
    // marker stay as they are, and so does everything when both folders are the same.
    static QString rebasedSource(const QString& source, const QDir& from, const QDir& to);

    // Writes through a temporary file that replaces `path` only once complete; false on any
    // failure, in which case the previous file is untouched.
    static bool writeFile(const QString& path, const QString& text);

private:
    // The record and what belongs to its shape (vertices, strike).
    static QString bodyLines(const MassItem& item);
};
