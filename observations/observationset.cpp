/*
 * Builds a station set from a file by one of three routes: interactively, through either the
 * column import dialog or the file-units dialog; from explicit units; or from a saved project
 * record with its column layout. Reading, caching and sums come from the StationSet base. This
 * code adds the dialogs, keeps the list entry and table title in step with the name, and fills a
 * linked table with location, empirical, modeled and residual columns. A table is linked by
 * setTable and unlinked by closeTable, which also closes its window.
 */
#include "observations/observationset.h"

#include "app/console.h"
#include "app/mainwindow.h"
#include "document/projectdocument.h"
#include "forms/observationsetunitsuiclass.h"
#include "model/displayunits.h"
#include "model/effectevaluation.h"
#include "model/massitem.h"
#include "observations/columnfilereader.h"
#include "observations/columnimportdialog.h"
#include "observations/observationfilereader.h"
#include "observations/observationsettable.h"
#include "observations/offsettype.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidgetItem>
#include <QRadioButton>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Asks whether the project should refer to the file by a path relative to the project's
// folder. There is no cancel: closing the box keeps whatever radio button is selected.
bool askForRelativePath(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choose path type"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Refer to this source file by its absolute path or its relative path?"),
        &dialog));
    auto* absolute = new QRadioButton(QStringLiteral("Absolute path"), &dialog);
    absolute->setObjectName(QStringLiteral("absolutepath"));
    absolute->setChecked(true);
    auto* relative = new QRadioButton(QStringLiteral("Relative path"), &dialog);
    relative->setObjectName(QStringLiteral("relativepath"));
    layout->addWidget(absolute);
    layout->addWidget(relative);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
    return relative->isChecked();
}

// Fills a two-entry unit choice, SI first and then the alternative. Any current value other than 1
// selects SI, so 0, -1 and 5 all start on index 0.
void fillUnitList(QComboBox* list, const QString& si, const QString& alternative, int current) {
    list->clear();
    list->addItem(si);
    list->addItem(alternative);
    list->setCurrentIndex(current == 1 ? 1 : 0);
}

// Only the editable flag is cleared, so the cell can still be selected. The table takes ownership
// on setItem.
QTableWidgetItem* readOnlyCell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}
} // namespace

// The path is stored as given. It is replaced by a path relative to the process's current
// directory only when a project file is open and the user picks Relative.
ObservationSet::ObservationSet(const QString& path, MainWindow* mainWindow)
    : StationSet(mainWindow ? mainWindow->document() : nullptr) {
    setSource(path);
    if (mainWindow && !mainWindow->getCurrentProjectFile().isEmpty() &&
        askForRelativePath(mainWindow))
        setSource(QDir(QDir::currentPath()).relativeFilePath(path));

    // Only a file that is not in the tab-separated format needs to be asked how to read it.
    if (!ColumnFileReader::looksLikeObservationFile(ColumnFileReader::headLines(path, 20))) {
        // The column dialog stands in for the units dialog, so returning here skips it.
        importColumns(path, mainWindow);
        return;
    }
    QDialog unitsDialog(mainWindow);
    ObservationSetUnitsUIClass unitsForm;
    unitsForm.setupUi(&unitsDialog);
    fillUnitList(unitsForm.acceleration, QStringLiteral("m/s^2"), QStringLiteral("mGal"),
                 gravityUnit);
    fillUnitList(unitsForm.distance, QStringLiteral("m"), QStringLiteral("ft"), distanceUnit);
    // A rejected units dialog skips loadFile, so nothing is read and no cache is built.
    if (unitsDialog.exec() == QDialog::Accepted)
        loadFile(path, unitsForm.acceleration->currentIndex(), unitsForm.distance->currentIndex());
}

// The initialized flag is also set by loadFile itself, and cleared again there if the read is
// cancelled.
ObservationSet::ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                               MainWindow* mainWindow)
    : StationSet(mainWindow ? mainWindow->document() : nullptr) {
    setSource(source);
    setInitialized(true);
    loadFile(source, gravityUnit, distanceUnit);
}

// The column layout must be set before loadFile, so that readStations takes the imported-columns
// route instead of the observation-file reader.
ObservationSet::ObservationSet(const ProjectObservationSetRecord& record, MainWindow* mainWindow)
    : StationSet(mainWindow ? mainWindow->document() : nullptr) {
    setSource(record.source);
    setInitialized(true);
    setName(record.name);
    setColumns(record.columns);
    loadFile(record.source, record.fileGravityUnit, record.fileDistanceUnit);
}

ObservationSet::~ObservationSet() = default;

void ObservationSet::importColumns(const QString& path, MainWindow* mainWindow) {
    ProjectDocument* document = getDocument();
    const QString projectCrs = document ? document->projectCrs() : QString();
    ColumnImportDialog dialog(path, projectCrs, mainWindow);
    // A dismissed dialog returns before the name, columns or stations are touched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The first set given in map coordinates settles the project's frame, but only once it
    // is added: an import that fails or is dropped leaves the project as it was.
    const QString frame = projectCrs.isEmpty() ? dialog.projectCrs() : projectCrs;
    // For example, an empty project frame plus a frame F chosen in the dialog gives frame F, so
    // importFrame is set. A project already in some frame keeps frame equal to projectCrs, and
    // importFrame stays untouched.
    if (frame != projectCrs)
        importFrame = frame;
    setColumns(dialog.layout());
    setName(dialog.setName());
    loadFile(path, dialog.gravityUnit(), dialog.distanceUnit(), frame);
}

// This is reached through setName and updates only the list entry and table that are currently
// attached.
void ObservationSet::nameChanged() {
    if (listItem)
        listItem->setText(getName());
    if (table)
        table->setTitle(getName());
}

// ---- Table link ----

void ObservationSet::setTable(ObservationSetTable* newTable, QWidget* window) {
    // Replacing a linked table logs a notice. Passing nullptr only unlinks, with no retitling or
    // filling. Any non-null table is retitled and refilled at once.
    if (table) {
        if (!newTable) {
            table = nullptr;
            tableWindow = window;
            return;
        }
        logToConsole(QStringLiteral("Observation set ") + getName() +
                     QStringLiteral(" overwriting its table."));
        table = newTable;
        tableWindow = window;
    } else {
        table = newTable;
        tableWindow = window;
        if (!table)
            return;
    }
    table->setTitle(getName());
    updateTable();
}

void ObservationSet::closeTable() {
    // The set may be destroyed before the deferred deletion of the window reaches the table.
    if (table)
        table->setObservationSet(nullptr);
    table = nullptr;
    if (tableWindow)
        tableWindow->close();
    // Once both links are cleared, later updateTable and nameChanged calls do nothing.
    tableWindow = nullptr;
}

// Rebuilds the table from scratch with four columns and one row per station. An empty set gets a
// zero-row table and no header labels.
void ObservationSet::updateTable() {
    if (!table)
        return;
    table->clearContents();
    table->setTableSize(getNumberOfPoints(), 4);
    if (getNumberOfPoints() == 0)
        return;

    const std::vector<Point3D>& points = pointList();
    const std::vector<double>& empiricalData = empiricalList();
    const std::vector<double> sums = getSumGravityEffects();
    const double offset = getDocument() ? getDocument()->gravityOffset() : 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const int row = static_cast<int>(i);
        const Point3D& p = points[i];
        table->setItem(row, 0,
                       readOnlyCell(QStringLiteral("(%0, %1, %2)")
                                        .arg(distanceToDisplay(p.x))
                                        .arg(distanceToDisplay(p.y))
                                        .arg(distanceToDisplay(p.z))));
        // A station without a reading holds NODATA_VALUE. Its empirical and residual cells stay
        // blank, while its modeled cell is still filled.
        const double e = empiricalData[i];
        table->setItem(row, 1,
                       readOnlyCell(e == NODATA_VALUE
                                        ? QString()
                                        : QString::number(gravityToDisplay(e), 'g', 6)));
        // Modeled is the sum of the active items' effects plus the project offset. For example,
        // effects summing to 2.0e-5 with an offset of 1.0e-5 give 3.0e-5, and an empirical 4.0e-5
        // then leaves a residual of 1.0e-5, converted only for display.
        const double modeled = sums[i] + offset;
        table->setItem(row, 2, readOnlyCell(QString::number(gravityToDisplay(modeled), 'g', 6)));
        table->setItem(row, 3,
                       readOnlyCell(e == NODATA_VALUE
                                        ? QString()
                                        : QString::number(gravityToDisplay(e - modeled), 'g', 6)));
    }
    // The labels name the current display units, which are the same units the cells were converted
    // to.
    table->setHorizontalHeaderLabels({QStringLiteral("Location (%1)").arg(distanceUnitLabel()),
                                      QStringLiteral("Empirical (%1)").arg(gravityUnitLabel()),
                                      QStringLiteral("Modeled (%1)").arg(gravityUnitLabel()),
                                      QStringLiteral("Residual (%1)").arg(gravityUnitLabel())});
    table->fitLocationColumn();
}
