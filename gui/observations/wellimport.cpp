// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/observations/wellimport.h"

#include "core/document/projectdocument.h"
#include "core/document/wellstore.h"
#include "core/model/displayunits.h"
#include "core/support/console.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/observations/columnimportdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

// A relative path is resolved against the current directory, while an absolute path is used as it
// is. Lines the reader reports go to the console. `problem` is always overwritten, even when wells
// were read.
std::vector<Well> loadWells(const WellSource& source, const QString& projectCrs, QString& problem) {
    const QString file = QFileInfo(QDir::current(), source.path).absoluteFilePath();
    const WellFileContent content =
        readWellFile(file, source, projectCrs, [](const QString& text) { logToConsole(text); });
    problem = content.problem;
    return content.wells;
}

bool importWells(QWidget* parent, ProjectDocument& document, const QString& path) {
    // The dialog returns the column layout, the distance unit and a CRS. Cancelling here leaves
    // the document untouched.
    ColumnImportDialog dialog(path, document.projectCrs(), parent, ColumnImportDialog::wells);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    WellSource source;
    source.path = path;
    source.layout = dialog.wellColumns();
    source.distanceUnit = dialog.distanceUnit();
    // The distance from the previous import becomes the default shown. On a first import the
    // default is whatever WellSource sets.
    WellStore& store = WellStore::of(document);
    if (store.source())
        source.showWithin = store.source()->showWithin;
    bool ok = false;
    // The distance is asked for in display units, between 0 and 1e9 with one decimal, and
    // converted back to internal units afterwards.
    const double within = QInputDialog::getDouble(
        parent, QStringLiteral("Wells"),
        QStringLiteral("Show wells within this distance of a section's line (%1):")
            .arg(distanceUnitLabel()),
        distanceToDisplay(source.showWithin), 0.0, 1e9, 1, &ok);
    // Cancelling the distance prompt also leaves the store untouched.
    if (!ok)
        return false;
    source.showWithin = distanceFromDisplay(within);
    QString problem;
    std::vector<Well> wells = loadWells(source, dialog.projectCrs(), problem);
    // When no wells are read, the store keeps its earlier wells and source, and the user is told
    // why through `problem`.
    if (wells.empty()) {
        logToConsole(QStringLiteral("\t") + problem);
        FailureNotice::post(parent, QStringLiteral("No wells were read."),
                            {{problem + QStringLiteral(" The project's wells are unchanged.")}});
        return false;
    }
    // The dialog's CRS is adopted only when the project has none, so an existing project CRS is
    // never overwritten.
    if (document.projectCrs().isEmpty() && !dialog.projectCrs().isEmpty())
        document.setProjectCrs(dialog.projectCrs());
    // The source and the wells are replaced together in one call.
    store.change(source, std::move(wells));
    // The count is read from the store after the change, so it reports what the store now holds.
    logToConsole(QStringLiteral("%1 wells read from %2.").arg(store.wells().size()).arg(path));
    return true;
}

void chooseAndImportWells(QWidget* parent, ProjectDocument& document) {
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Wells"), QString(),
        QStringLiteral("Column files (*.csv *.txt *.dat *.tsv);;All files (*)"));
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        importWells(parent, document, path);
}
