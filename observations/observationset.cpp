#include "observations/observationset.h"

#include "app/console.h"
#include "app/mainwindow.h"
#include "forms/observationsetunitsuiclass.h"
#include "model/displayunits.h"
#include "model/effectevaluation.h"
#include "model/massitem.h"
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
const std::vector<MassItem*>& noItems() {
    static const std::vector<MassItem*> empty;
    return empty;
}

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

void fillUnitList(QComboBox* list, const QString& si, const QString& alternative, int current) {
    list->clear();
    list->addItem(si);
    list->addItem(alternative);
    list->setCurrentIndex(current == 1 ? 1 : 0);
}

QTableWidgetItem* readOnlyCell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}
} // namespace

ObservationSet::ObservationSet(const QString& path, MainWindow* mainWindow)
    : mainWindow(mainWindow), source(path) {
    if (mainWindow && !mainWindow->getCurrentProjectFile().isEmpty() &&
        askForRelativePath(mainWindow))
        source = QDir(QDir::currentPath()).relativeFilePath(path);

    QDialog unitsDialog(mainWindow);
    ObservationSetUnitsUIClass unitsForm;
    unitsForm.setupUi(&unitsDialog);
    fillUnitList(unitsForm.acceleration, QStringLiteral("m/s^2"), QStringLiteral("mGal"),
                 gravityUnit);
    fillUnitList(unitsForm.distance, QStringLiteral("m"), QStringLiteral("ft"), distanceUnit);
    if (unitsDialog.exec() == QDialog::Accepted)
        loadFile(path, unitsForm.acceleration->currentIndex(), unitsForm.distance->currentIndex());
}

ObservationSet::ObservationSet(const QString& source, int gravityUnit, int distanceUnit,
                               MainWindow* mainWindow)
    : mainWindow(mainWindow), source(source), initialized(true) {
    loadFile(source, gravityUnit, distanceUnit);
}

ObservationSet::~ObservationSet() = default;

void ObservationSet::setName(const QString& newName) {
    name = newName;
    if (listItem)
        listItem->setText(name);
}

double ObservationSet::getAzimuth() const {
    if (points.empty())
        return 0.0;
    const Point3D& first = points.front();
    const Point3D& last = points.back();
    return std::atan2(last.x - first.x, last.y - first.y) * 180.0 / 3.14159265359;
}

// ---- Table link ----

void ObservationSet::setTable(ObservationSetTable* newTable, QWidget* window) {
    if (table) {
        if (!newTable) {
            table = nullptr;
            tableWindow = window;
            return;
        }
        logToConsole(QStringLiteral("Observation set ") + name +
                     QStringLiteral(" overwriting its table."));
        table = newTable;
        tableWindow = window;
    } else {
        table = newTable;
        tableWindow = window;
        if (!table)
            return;
    }
    table->setTitle(name);
    updateTable();
}

void ObservationSet::closeTable() {
    // The set may be destroyed before the deferred deletion of the window reaches the table.
    if (table)
        table->setObservationSet(nullptr);
    table = nullptr;
    if (tableWindow)
        tableWindow->close();
    tableWindow = nullptr;
}

void ObservationSet::updateTable() {
    if (!table)
        return;
    table->clearContents();
    table->setTableSize(getNumberOfPoints(), 4);
    if (points.empty())
        return;

    const std::vector<double> sums = getSumGravityEffects();
    const double offset = mainWindow ? mainWindow->getGravityOffset() : 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const int row = static_cast<int>(i);
        const Point3D& p = points[i];
        table->setItem(row, 0,
                       readOnlyCell(QStringLiteral("(%0, %1, %2)")
                                        .arg(distanceToDisplay(p.x))
                                        .arg(distanceToDisplay(p.y))
                                        .arg(distanceToDisplay(p.z))));
        const double e = empiricalData[i];
        table->setItem(row, 1,
                       readOnlyCell(e == NODATA_VALUE
                                        ? QString()
                                        : QString::number(gravityToDisplay(e), 'g', 6)));
        const double modeled = sums[i] + offset;
        table->setItem(row, 2, readOnlyCell(QString::number(gravityToDisplay(modeled), 'g', 6)));
        table->setItem(row, 3,
                       readOnlyCell(e == NODATA_VALUE
                                        ? QString()
                                        : QString::number(gravityToDisplay(e - modeled), 'g', 6)));
    }
    table->setHorizontalHeaderLabels({QStringLiteral("Location (%1)").arg(distanceUnitLabel()),
                                      QStringLiteral("Empirical (%1)").arg(gravityUnitLabel()),
                                      QStringLiteral("Modeled (%1)").arg(gravityUnitLabel()),
                                      QStringLiteral("Residual (%1)").arg(gravityUnitLabel())});
    table->fitLocationColumn();
}

// ---- Effect cache ----

const std::vector<MassItem*>& ObservationSet::massItems() const {
    return mainWindow ? mainWindow->massItemList() : noItems();
}

double ObservationSet::sumOfActive(const std::vector<double>& row,
                                   const std::vector<MassItem*>& items) {
    // A row longer than the item list can only be met halfway through a change of the list;
    // the extra entries have no item to ask about.
    const size_t n = std::min(row.size(), items.size());
    double sum = 0.0;
    for (size_t j = 0; j < n; ++j)
        if (items[j]->isActive())
            sum += row[j];
    return sum;
}

void ObservationSet::addMassItemGravityEffect(int index) {
    for (std::vector<double>& row : gravityEffects) {
        if (index >= 0 && static_cast<size_t>(index) <= row.size())
            row.insert(row.begin() + index, 0.0);
        else
            logToConsole(QStringLiteral("ObservationSet::addMassItemGravityEffect( ) ") + name +
                         QStringLiteral(" bad add index."));
    }
    updateMassItemGravityEffect(index);
}

void ObservationSet::removeMassItemGravityEffect(int index) {
    for (std::vector<double>& row : gravityEffects) {
        if (index >= 0 && static_cast<size_t>(index) < row.size())
            row.erase(row.begin() + index);
        else
            logToConsole(QStringLiteral("ObservationSet::removeMassItemGravityEffect( ) ") + name +
                         QStringLiteral(" bad remove index."));
    }
    updateTable();
}

void ObservationSet::updateMassItemGravityEffect(int index) {
    const std::vector<MassItem*>& items = massItems();
    if (index >= 0 && static_cast<size_t>(index) < items.size()) {
        const size_t column = static_cast<size_t>(index);
        const std::vector<double> effects = evaluateGravityEffects(*items[column], points);
        const size_t rows = std::min(effects.size(), gravityEffects.size());
        for (size_t i = 0; i < rows; ++i)
            if (column < gravityEffects[i].size())
                gravityEffects[i][column] = effects[i];
    }
    updateTable();
}

void ObservationSet::calculateGravityEffects() {
    const std::vector<MassItem*>& items = massItems();
    gravityEffects.assign(points.size(), std::vector<double>(items.size(), 0.0));
    for (size_t j = 0; j < items.size(); ++j) {
        const std::vector<double> effects = evaluateGravityEffects(*items[j], points);
        for (size_t i = 0; i < points.size(); ++i)
            gravityEffects[i][j] = effects[i];
    }
    updateTable();
}

double ObservationSet::getSumGravityEffect(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= gravityEffects.size()) {
        logToConsole(QStringLiteral("ObservationSet::getSumGravityEffect( ) ") + name +
                     QStringLiteral(" has bad index."));
        return 0.0;
    }
    return sumOfActive(gravityEffects[static_cast<size_t>(index)], massItems());
}

double ObservationSet::getModeledGravity(int index) const {
    const double offset = mainWindow ? mainWindow->getGravityOffset() : 0.0;
    return getSumGravityEffect(index) + offset;
}

std::vector<double> ObservationSet::getSumGravityEffects() const {
    const std::vector<MassItem*>& items = massItems();
    std::vector<double> sums(points.size(), 0.0);
    const size_t rows = std::min(points.size(), gravityEffects.size());
    for (size_t i = 0; i < rows; ++i)
        sums[i] = sumOfActive(gravityEffects[i], items);
    return sums;
}

// ---- File ----

void ObservationSet::readFile(const QString& path) {
    ObservationFileContent content = ObservationFileReader::readFile(path, logToConsole);
    ObservationFileReader::convertToSI(content, fileGravityUnit, fileDistanceUnit);
    points = std::move(content.points);
    empiricalData = std::move(content.empiricalData);
    loaded = !points.empty();
    setName(content.name);
}

void ObservationSet::loadFile(const QString& path, int gravityUnit, int distanceUnit) {
    initialized = true;
    fileGravityUnit = gravityUnit;
    fileDistanceUnit = distanceUnit;
    readFile(path);
    calculateGravityEffects();
}
