#pragma once

#include "app/projectrecords.h"

#include <QString>

#include <vector>

class MassItem;

// Everything a project file holds, gathered by the model's owner just before writing.
struct ProjectContent {
    ProjectDisplayUnitsRecord displayUnits;
    ProjectOffsetRecord offset;
    std::vector<const MassItem*> massItems;
    std::vector<ProjectObservationSetRecord> observationSets;
    std::vector<ProjectCrossSectionRecord> crossSections;
};

// Turns a model into the tab-separated project text and puts it on disk without ever
// leaving a half-written file behind.
class ProjectFileWriter {
public:
    static QString projectText(const ProjectContent& content);
    // The item's line, for a prism its vertex block, and for a body of finite strike length
    // its "strike" line; every line ends in "\n".
    static QString massItemLines(const MassItem& item);
    static QString crossSectionLine(const ProjectCrossSectionRecord& record);

    // Writes through a temporary file that replaces `path` only once complete; false on any
    // failure, in which case the previous file is untouched.
    static bool writeFile(const QString& path, const QString& text);
};
