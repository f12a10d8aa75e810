// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/editpolygonprismitemui.h"

#include "core/files/realtext.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/support/numbertext.h"
#include "gui/forms/numberfield.h"
#include "gui/model/axisitemfields.h"
#include "gui/model/commonitemfields.h"
#include "gui/model/magnetizationfields.h"
#include "gui/model/snapazimuthdialog.h"
#include "gui/model/strikefields.h"
#include "gui/services/windowservices.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {
// A cell counts as a number only when it reads as a finite one: a NaN or infinite corner
// would poison the prism's gravity at every station.
bool readNumber(const QString& text, double* value) {
    const auto number = parseFiniteNumber(text);
    *value = number.value_or(0.0);
    return number.has_value();
}

// A corner cell keeps the exact coordinate (metres) it was filled with and the text it showed:
// as long as the text stays, Apply writes back that coordinate, not its 12 digits.
constexpr int kExactRole = Qt::UserRole;
constexpr int kShownRole = Qt::UserRole + 1;
} // namespace

EditPolygonPrismItemUI::EditPolygonPrismItemUI(QWidget* parent, PolygonPrismItem* item,
                                               WindowServices* window)
    : QDialog(parent), item(item), window(window) {
    ui.setupUi(this);
    connect(ui.applybutton, &QPushButton::clicked, this, &EditPolygonPrismItemUI::tryApply);
    connect(ui.cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &EditPolygonPrismItemUI::applySlot);
    connect(ui.reversevertices, &QPushButton::clicked, this,
            &EditPolygonPrismItemUI::reverseVertexOrder);

    if (item) {
        ui.densityu->setText(densityUnitLabel());
        for (QLabel* unit : {ui.xu, ui.yu, ui.zu})
            unit->setText(distanceUnitLabel());
        fillCommonFields(ui, *item);
        workingColor = item->getColor();
        connect(ui.color, &QPushButton::clicked, this, &EditPolygonPrismItemUI::selectColorSlot);
        connect(ui.snapazimuth, &QPushButton::clicked, this,
                &EditPolygonPrismItemUI::snapAzimuthSlot);

        fillAxisFields(ui, *item);
        fillStrikeFields(ui, *item);
        fillMagnetizationFields(ui, item->getMagnetization());

        const std::vector<Point3D>& corners = item->vertexList();
        ui.vertices->setRowCount(static_cast<int>(corners.size()));
        for (int row = 0; row < static_cast<int>(corners.size()); ++row) {
            setCornerCell(row, 0, corners[row].x);
            setCornerCell(row, 1, corners[row].y);
        }
        NumberField::rememberShownValues(this);
        ui.vertices->resizeRowsToContents();
        showOrientation();
        // Connected only now, so that filling the table does not validate it.
        connect(ui.vertices, &QTableWidget::cellChanged, this,
                &EditPolygonPrismItemUI::validateCell);
    }

    connect(ui.addvertex, &QPushButton::clicked, this, &EditPolygonPrismItemUI::addVertex);
    ui.vertices->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* deleteAction = new QAction(QStringLiteral("Delete these rows"), ui.vertices);
    ui.vertices->addAction(deleteAction);
    connect(deleteAction, &QAction::triggered, this, &EditPolygonPrismItemUI::deleteRows);
}

void EditPolygonPrismItemUI::setCell(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = ui.vertices->item(row, column))
        cell->setText(text);
    else
        ui.vertices->setItem(row, column, new QTableWidgetItem(text));
}

void EditPolygonPrismItemUI::setCornerCell(int row, int column, double metres) {
    const QString text = realText(distanceToDisplay(metres), 12);
    setCell(row, column, text);
    QTableWidgetItem* cell = ui.vertices->item(row, column);
    cell->setData(kExactRole, metres);
    cell->setData(kShownRole, text);
}

double EditPolygonPrismItemUI::cellMetres(int row, int column) const {
    const QTableWidgetItem* cell = ui.vertices->item(row, column);
    if (!cell)
        return 0.0;
    if (cell->data(kShownRole).toString() == cell->text() && cell->data(kExactRole).isValid())
        return cell->data(kExactRole).toDouble();
    double value = 0.0;
    if (!readNumber(cell->text(), &value))
        return 0.0;
    return distanceFromDisplay(value);
}

// A cell that is not a number stays as typed, so the user sees and mends the typing slip;
// it is marked, and Apply refuses until it reads as a number.
void EditPolygonPrismItemUI::validateCell(int i, int j) {
    QTableWidgetItem* cell = ui.vertices->item(i, j);
    if (!cell)
        return;
    double value = 0.0;
    const bool valid = readNumber(cell->text(), &value);
    {
        const QSignalBlocker blocker(ui.vertices);
        cell->setBackground(valid ? QBrush() : QBrush(QColor(255, 190, 190)));
        cell->setToolTip(valid ? QString() : QStringLiteral("Not a number"));
    }
    showOrientation();
}

bool EditPolygonPrismItemUI::allCellsValid() const {
    for (int row = 0; row < ui.vertices->rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QTableWidgetItem* cell = ui.vertices->item(row, column);
            double value = 0.0;
            if (!cell || !readNumber(cell->text(), &value))
                return false;
        }
    }
    return true;
}

std::vector<Point3D> EditPolygonPrismItemUI::tableCorners() const {
    std::vector<Point3D> corners;
    corners.reserve(static_cast<std::size_t>(ui.vertices->rowCount()));
    for (int row = 0; row < ui.vertices->rowCount(); ++row)
        corners.emplace_back(cellMetres(row, 0), cellMetres(row, 1), 0.0);
    return corners;
}

void EditPolygonPrismItemUI::showOrientation() {
    const bool counterClockwise =
        allCellsValid() && PolygonPrismItem::runsCounterClockwise(tableCorners());
    ui.orientationBox->setVisible(counterClockwise);
}

// The cells move whole, so that corners left as they were keep their exact coordinates.
void EditPolygonPrismItemUI::reverseVertexOrder() {
    const int rows = ui.vertices->rowCount();
    std::vector<QTableWidgetItem*> cells;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 2; ++column)
            cells.push_back(ui.vertices->takeItem(row, column));
    const QSignalBlocker blocker(ui.vertices);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 2; ++column)
            if (QTableWidgetItem* cell = cells[static_cast<size_t>(2 * (rows - 1 - row) + column)])
                ui.vertices->setItem(row, column, cell);
    showOrientation();
}

void EditPolygonPrismItemUI::tryApply() {
    if (!NumberField::confirmReadable(this))
        return;
    if (!allCellsValid()) {
        QMessageBox::warning(this, QStringLiteral("Tellurix"),
                             QStringLiteral("Every vertex needs two numbers. Correct the cells "
                                            "marked red, then apply again."));
        return;
    }
    accept();
}

// A new corner starts on top of the last one, so it can be dragged out from there.
void EditPolygonPrismItemUI::addVertex() {
    const int row = ui.vertices->rowCount();
    ui.vertices->insertRow(row);
    for (int column = 0; column < 2; ++column) {
        if (const QTableWidgetItem* above = row > 0 ? ui.vertices->item(row - 1, column) : nullptr)
            ui.vertices->setItem(row, column, above->clone());
        else
            setCell(row, column, QStringLiteral("0.0"));
    }
    showOrientation();
}

void EditPolygonPrismItemUI::deleteRows() {
    std::vector<int> rows;
    for (const QTableWidgetSelectionRange& range : ui.vertices->selectedRanges())
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        ui.vertices->removeRow(row);
    ui.vertices->clearSelection();
    showOrientation();
}

// The chooser always starts from the stored colour.
void EditPolygonPrismItemUI::selectColorSlot() {
    chooseSwatchColor(item ? item->getColor() : workingColor, workingColor, ui.color);
}

void EditPolygonPrismItemUI::snapAzimuthSlot() {
    SnapAzimuthDialog::snap(this, window ? window->document() : nullptr, ui.azimuth);
}

void EditPolygonPrismItemUI::applySlot() {
    // An accept that bypassed the Apply button still must not turn a typing slip into 0.
    if (!item || !allCellsValid())
        return;
    writeCommonFields(ui, workingColor, *item);
    writeAxisFields(ui, *item);
    writeStrikeFields(ui, *item);
    writeMagnetizationFields(ui, *item);
    item->setVertices(tableCorners());
}
