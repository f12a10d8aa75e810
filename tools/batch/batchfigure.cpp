// SPDX-License-Identifier: GPL-3.0-or-later

#include "tools/batch/batchfigure.h"

#include "core/observations/stationset.h"
#include "core/section/sectiongeometry.h"
#include "figure/figurecontent.h"
#include "tools/batch/batchproject.h"

#include <QGuiApplication>

#include <cstring>
#include <tuple>

namespace {
QtMessageHandler qtHandler = nullptr;

// Qt's platform looks for the per-user runtime folder, which a batch job (cron, a container,
// root over ssh) often lacks, and says so on standard error before it uses a folder of its
// own; a script takes any such text for a fault. Every other message of Qt goes through.
void withoutRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context,
                                const QString& text) {
    if (type == QtWarningMsg &&
        text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtHandler(type, context, text);
}
} // namespace

bool wantsFigure(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--figure") == 0)
            return true;
    return false;
}

std::unique_ptr<QCoreApplication> makeBatchApplication(int& argc, char** argv) {
    if (!wantsFigure(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(withoutRuntimeFolderNotice);
    return std::make_unique<QGuiApplication>(argc, argv);
}

namespace {

int setOfFirstSection(const BatchProject& project, int setCount) {
    for (const ProjectCrossSectionRecord& record : project.crossSectionRecords())
        if (record.observationSetIndex && *record.observationSetIndex >= 0 &&
            *record.observationSetIndex < setCount)
            return *record.observationSetIndex;
    return 0;
}

const ProjectCrossSectionRecord* sectionOfSet(const BatchProject& project, int set) {
    for (const ProjectCrossSectionRecord& record : project.crossSectionRecords())
        if (record.observationSetIndex == set)
            return &record;
    return nullptr;
}

// A section with bounds set by hand keeps its end points and shows the whole line, as the
// program does; otherwise the line runs through the stations.
bool manualLine(const ProjectCrossSectionRecord* record, FigureLine& line) {
    if (!record || record->automaticBounds || !record->x1 || !record->y1 || !record->x2 ||
        !record->y2)
        return false;
    line = {*record->x1, *record->y1, *record->x2, *record->y2};
    return true;
}

} // namespace

QString writeBatchFigure(BatchProject& project, const BatchFigureRequest& request,
                         std::optional<int> set) {
    const std::vector<StationSet*>& sets = project.document().stationSets();
    const int count = static_cast<int>(sets.size());
    if (count == 0)
        return QStringLiteral("the project has no observation set to draw");
    const int index = set ? *set : setOfFirstSection(project, count);
    if (index < 0 || index >= count)
        return QStringLiteral("the project has no observation set %1 (it has %2)")
            .arg(index)
            .arg(count);
    const StationSet& stations = *sets[static_cast<size_t>(index)];
    if (stations.pointList().empty())
        return QStringLiteral("observation set %1 has no stations to draw").arg(index);

    FigureLine line = lineThroughStations(stations);
    const ProjectCrossSectionRecord* section = sectionOfSet(project, index);
    const bool manual = manualLine(section, line);
    FigureContent content = figureContentOf(project.document(), &stations, line, 0.0, 1.0);
    // The section's second set, as the program shows it above the first.
    if (section && section->secondSetIndex && *section->secondSetIndex != index &&
        *section->secondSetIndex >= 0 && *section->secondSetIndex < count)
        content.second =
            figureProfileOf(*sets[static_cast<size_t>(*section->secondSetIndex)], line);
    if (manual) {
        SectionGeometry g;
        g.x1 = line.x1;
        g.y1 = line.y1;
        g.x2 = line.x2;
        g.y2 = line.y2;
        content.sLow = 0.0;
        content.sHigh = g.sectionLength() > 0.0 ? g.sectionLength() : 1.0;
    } else {
        std::tie(content.sLow, content.sHigh) = automaticFigureRange(content.distances);
    }
    content.title = request.title.isEmpty()
                        ? QStringLiteral("Cross section \u2013 ") + stations.getName()
                        : request.title;
    return writeFigure(content, request.path, request.page);
}
