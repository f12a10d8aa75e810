// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/observations/observationset.h"

#include "core/document/projectdocument.h"
#include "core/files/columnfilereader.h"
#include "core/files/observationfilereader.h"
#include "core/kernels/effectevaluation.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/offsettype.h"
#include "core/support/console.h"
#include "gui/forms/observationsetunitsuiclass.h"
#include "gui/observations/columnimportdialog.h"
#include "gui/observations/observationsettable.h"
#include "gui/services/windowservices.h"

#include <QBrush>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Asks whether the project should refer to the file by a path relative to the project's
// folder. There is no cancel: closing the box keeps whatever radio button is selected.
bool askForRelativePath(QWidget* parent) {
    // The dialog lives on the stack and owns its child widgets, so `relative` can still be read
    // after exec returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choose path type"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Refer to this source file by its absolute path or its relative path?"),
        &dialog));
    auto* absolute = new QRadioButton(QStringLiteral("Absolute path"), &dialog);
    absolute->setObjectName(QStringLiteral("absolutepath"));
    // Absolute is preselected; since both buttons share one parent they are exclusive, so the
    // answer is true only if the user picked Relative.
    absolute->setChecked(true);
    auto* relative = new QRadioButton(QStringLiteral("Relative path"), &dialog);
    relative->setObjectName(QStringLiteral("relativepath"));
    layout->addWidget(absolute);
    layout->addWidget(relative);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // The exec result is ignored: the answer is the radio state, whatever way the box was closed.
    dialog.exec();
    return relative->isChecked();
}

// Index 0 is the SI unit and 1 the alternative; any `current` other than 1 (0, -1, 7) selects SI.
void fillUnitList(QComboBox* list, const QString& si, const QString& alternative, int current) {
    list->clear();
    list->addItem(si);
    list->addItem(alternative);
    list->setCurrentIndex(current == 1 ? 1 : 0);
}

} // namespace

namespace {
ProjectDocument* documentOf(WindowServices* window) {
    return window ? window->document() : nullptr;
}
} // namespace

ObservationSet::ObservationSet(const QString& path, WindowServices* window)
    : StationSet(documentOf(window)) {
    QWidget* parent = window ? window->windowWidget() : nullptr;
    setSource(path);
    // The choice is offered only when the window has a project file; the relative path is computed
    // against the process's current directory.
    if (window && !window->getCurrentProjectFile().isEmpty() && askForRelativePath(parent))
        setSource(QDir(QDir::currentPath()).relativeFilePath(path));

    // Only a file that is not in the tab-separated format needs to be asked how to read it.
    if (!ColumnFileReader::looksLikeObservationFile(ColumnFileReader::headLines(path, 20))) {
        // The column dialog asks for units and field itself, so the units dialog below is skipped.
        importColumns(path, parent);
        return;
    }
    QDialog unitsDialog(parent);
    ObservationSetUnitsUIClass unitsForm;
    unitsForm.setupUi(&unitsDialog);
    // The lists start at the set's own gravityUnit and distanceUnit members.
    fillUnitList(unitsForm.acceleration, QStringLiteral("m/s^2"), QStringLiteral("mGal"),
                 gravityUnit);
    fillUnitList(unitsForm.distance, QStringLiteral("m"), QStringLiteral("ft"), distanceUnit);
    // Cancel, here or when the Earth's field is unreadable, returns with no file loaded.
    if (unitsDialog.exec() != QDialog::Accepted)
        return;
    if (!takeFieldFrom(unitsForm, parent))
        return;
    // The list indices are passed as unit codes, 0 for SI and 1 for the alternative, matching
    // fillUnitList's order.
    loadFile(path, unitsForm.acceleration->currentIndex(), unitsForm.distance->currentIndex());
}

ObservationSet::ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                               ProjectDocument* document)
    : StationSet(document) {
    setSource(source);
    setInitialized(true);
    loadFile(source, gravityUnit, distanceUnit);
}

ObservationSet::ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                               WindowServices* window)
    : ObservationSet(source, gravityUnit, distanceUnit, documentOf(window)) {}

ObservationSet::ObservationSet(const ProjectObservationSetRecord& record, ProjectDocument* document)
    : StationSet(document) {
    setSource(record.source);
    setInitialized(true);
    // Name and record lines are set before loadFile, the same order importColumns uses for
    // columns, name and field before its read.
    setName(record.name);
    takeRecordLines(record);
    loadFile(record.source, record.fileGravityUnit, record.fileDistanceUnit);
}

ObservationSet::ObservationSet(const ProjectObservationSetRecord& record, WindowServices* window)
    : ObservationSet(record, documentOf(window)) {}

ObservationSet::~ObservationSet() = default;

void ObservationSet::setListItem(QListWidgetItem* item) {
    listItem = item;
    // Refreshing at once makes a new entry show the current name and missing state.
    refreshListItem();
}

void ObservationSet::refreshListItem() {
    if (!listItem)
        return;
    if (!isMissing()) {
        listItem->setText(indexText());
        // An empty foreground value restores the default colour after an earlier missing state
        // greyed the entry.
        listItem->setData(Qt::ForegroundRole, QVariant());
        listItem->setToolTip(getSource());
        return;
    }
    listItem->setText(QStringLiteral("%1 (missing)").arg(indexText()));
    listItem->setForeground(QBrush(Qt::gray));
    // The reader's own message is preferred; the generic text is used only when readProblem is
    // empty.
    const QString reason =
        readProblem().isEmpty()
            ? QStringLiteral("The station file %1 could not be read.").arg(getSource())
            : readProblem();
    listItem->setToolTip(reason + QStringLiteral(" The set is kept as it is in the project; "
                                                 "Locate file... or Reload reads it again."));
}

bool ObservationSet::takeFieldFrom(const ObservationSetUnitsUIClass& form, QWidget* parent) {
    const FieldKind kind = form.field->kind();
    // Any field but magnetic is taken without an Earth's field.
    if (kind != FieldKind::magnetic) {
        setField(kind);
        return true;
    }
    const std::optional<EarthField> earth = form.field->earthField();
    if (!earth) {
        QMessageBox::warning(parent, QStringLiteral("Observation set not loaded"),
                             FieldRows::earthFieldRule());
        return false;
    }
    setField(kind, *earth);
    return true;
}

// An unusable set gets only the marker and no field tag; gravity gets no tag, so a magnetic set
// "L4" shows "L4 [ΔT, nT]" and a gravity one just "L4".
QString ObservationSet::indexText() const {
    QString text = getName();
    if (!isUsable())
        return text + QStringLiteral(" [field unknown]");
    if (getField() == FieldKind::gradient)
        text += QStringLiteral(" [Tzz, E]");
    else if (getField() == FieldKind::magnetic)
        text += QStringLiteral(" [\u0394T, nT]");
    return text;
}

void ObservationSet::importColumns(const QString& path, QWidget* parent) {
    ProjectDocument* document = getDocument();
    // With no document the project counts as having no frame.
    const QString projectCrs = document ? document->projectCrs() : QString();
    ColumnImportDialog dialog(path, projectCrs, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The first set given in map coordinates settles the project's frame, but only once it
    // is added: an import that fails or is dropped leaves the project as it was.
    const QString frame = projectCrs.isEmpty() ? dialog.projectCrs() : projectCrs;
    // importFrame is set only when the project had no frame and the dialog proposed one: empty
    // project frame and empty proposal compare equal and leave it empty.
    if (frame != projectCrs)
        importFrame = frame;
    // Columns, name and field are set before loadFile, and the file is read in `frame`.
    setColumns(dialog.layout());
    setName(dialog.setName());
    setField(dialog.field(), dialog.earthField());
    loadFile(path, dialog.gravityUnit(), dialog.distanceUnit(), frame);
}

void ObservationSet::nameChanged() {
    refreshListItem();
    // The table's title follows the name.
    if (table)
        table->setTitle(getName());
}

// ---- Table link ----

void ObservationSet::setTable(ObservationSetTable* newTable, QWidget* window) {
    // Resetting the shape makes the updateTable below rebuild every cell for the new table instead
    // of only repainting.
    tableShape = TableShape();
    if (table) {
        // Detaching only drops the pointers; the old table is not told, and its destructor checks
        // getTable() before calling back.
        if (!newTable) {
            table = nullptr;
            tableWindow = window;
            return;
        }
        // The replaced table keeps its back pointer, but since getTable() no longer returns it,
        // its destructor leaves the new link alone.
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
    tableShape = TableShape();
    if (tableWindow)
        tableWindow->close();
    tableWindow = nullptr;
}

namespace {
// A cell of the data table that takes its text from the set whenever it is shown or read. A
// drag step changes every modeled value; the table then repaints the rows in view instead of
// writing new text into every cell of every station.
class StationCell : public QTableWidgetItem {
public:
    enum Column { Location, Measured, Modeled, Residual };
    StationCell(const ObservationSet* set, size_t station, Column column)
        : set(set), station(station), column(column) {
        // Cells are read-only; their text is computed, never stored.
        setFlags(flags() & ~Qt::ItemIsEditable);
    }
    // Only display and edit text is computed; other roles use the stored data.
    QVariant data(int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QTableWidgetItem::data(role);
        // A set gone before its table (a project closing) leaves blank cells.
        return set ? text(*set) : QString();
    }

private:
    // In the set's field's unit.
    static QString shown(const ObservationSet& stations, double value) {
        return QString::number(fieldToDisplay(stations.getField(), value), 'g', 6);
    }
    QString text(const ObservationSet& stations) const {
        const std::vector<Point3D>& points = stations.pointList();
        const std::vector<double>& empirical = stations.empiricalList();
        // An index beyond either list, as after the stations shrink before the cells are rebuilt,
        // shows a blank cell.
        if (station >= points.size() || station >= empirical.size())
            return QString();
        if (column == Location) {
            const Point3D& p = points[station];
            return QStringLiteral("(%0, %1, %2)")
                .arg(distanceToDisplay(p.x))
                .arg(distanceToDisplay(p.y))
                .arg(distanceToDisplay(p.z));
        }
        const double e = empirical[station];
        if (column == Measured)
            return e == NODATA_VALUE ? QString() : shown(stations, e);
        const std::vector<double>& sums = stations.getSumGravityEffects();
        // A station with no summed effect counts as 0.
        const double sum = station < sums.size() ? sums[station] : 0.0;
        const ProjectDocument* document = stations.getDocument();
        // Modeled is the summed effect plus the document's background for the set's field at the
        // station: sum 1.2 and background 0.3 give 1.5, and a measured 2.0 then gives a residual
        // of 0.5 before display conversion.
        const double modeled =
            sum + (document ? document->backgroundAt(stations.getField(), points[station]) : 0.0);
        if (column == Modeled)
            return shown(stations, modeled);
        return e == NODATA_VALUE ? QString() : shown(stations, e - modeled);
    }

    // QPointer becomes null when the set is destroyed, which is what `data` checks.
    QPointer<const ObservationSet> set;
    size_t station;
    Column column;
};
} // namespace

void ObservationSet::updateTable() {
    if (!table)
        return;
    // The cells read the values themselves; only other stations or other units need new
    // cells, headers and a new width of the location column.
    const QString unit = fieldUnitLabel(getField());
    // The shape covers station revision, row count and both unit labels; a change in any one
    // rebuilds the cells.
    TableShape shape{stationsRevision(), getNumberOfPoints(), distanceUnitLabel(), unit};
    if (tableShape == shape) {
        // Same stations and units: a repaint makes the cells read the new values.
        table->tableWidget()->viewport()->update();
        return;
    }
    tableShape = std::move(shape);
    table->clearContents();
    table->setTableSize(getNumberOfPoints(), 4);
    // With no stations the table is left empty, without headers.
    if (getNumberOfPoints() == 0)
        return;

    for (size_t i = 0; i < pointList().size(); ++i) {
        const int row = static_cast<int>(i);
        for (StationCell::Column column : {StationCell::Location, StationCell::Measured,
                                           StationCell::Modeled, StationCell::Residual})
            table->setItem(row, column, new StationCell(this, i, column));
    }
    table->setHorizontalHeaderLabels({QStringLiteral("Location (%1)").arg(distanceUnitLabel()),
                                      QStringLiteral("Measured (%1)").arg(unit),
                                      QStringLiteral("Modeled (%1)").arg(unit),
                                      QStringLiteral("Residual (%1)").arg(unit)});
    // Fitting runs after the headers are set, since the header text may be wider than the
    // coordinates.
    table->fitLocationColumn();
}

std::vector<ObservationSet*> observationSetsOf(const ProjectDocument* document) {
    std::vector<ObservationSet*> list;
    if (!document)
        return list;
    // Reserve uses the count of all station sets, an upper bound on the ObservationSets kept.
    list.reserve(document->stationSets().size());
    for (StationSet* set : document->stationSets())
        if (auto* shown = dynamic_cast<ObservationSet*>(set))
            list.push_back(shown);
    return list;
}
