// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/massindexmodel.h"

#include "core/model/clouditem.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"

#include <QStringList>

MassIndexModel::MassIndexModel(const std::vector<MassItem*>& items, QObject* parent)
    : QAbstractListModel(parent), items(&items) {}

int MassIndexModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(items->size());
}

MassItem* MassIndexModel::itemAt(const QModelIndex& index) const {
    // An index from another model, or one past the list's end, yields nullptr. Every getter and
    // setter below relies on this.
    if (!index.isValid() || index.model() != this || index.row() < 0 ||
        index.row() >= static_cast<int>(items->size()))
        return nullptr;
    return (*items)[static_cast<size_t>(index.row())];
}

QVariant MassIndexModel::data(const QModelIndex& index, int role) const {
    const MassItem* item = itemAt(index);
    if (!item)
        return QVariant();
    if (role == Qt::ToolTipRole)
        return toolTipOf(*item);
    if (role != Qt::DisplayRole)
        return QVariant();
    // Said in the index, where the user sees why a cloud has no effect.
    const auto* cloud = dynamic_cast<const CloudItem*>(item);
    // A cloud whose source file is missing shows, for example, "Ore body (missing)".
    if (cloud && cloud->isSourceMissing())
        return QStringLiteral("%1 (missing)").arg(item->getName());
    return item->getName();
}

namespace {
QString tipNumber(double value) {
    // Six significant digits: 0.0001234567 shows as "0.000123457", and 2650 as "2650".
    return QString::number(value, 'g', 6);
}
} // namespace

QString MassIndexModel::toolTipOf(const MassItem& item) {
    QStringList lines;
    const auto* cloud = dynamic_cast<const CloudItem*>(&item);
    // A cloud shows its mass per point where other bodies show their density.
    if (cloud)
        lines << QStringLiteral("mass per point %1 %2")
                     .arg(tipNumber(massToDisplay(cloud->getPointMass())), massUnitLabel());
    else
        lines << QStringLiteral("density %1 %2")
                     .arg(tipNumber(densityToDisplay(item.getDensity())), densityUnitLabel());
    const Magnetization& m = item.getMagnetization();
    lines << QStringLiteral("susceptibility \u03c7 %1 SI").arg(tipNumber(m.susceptibility));
    lines << QStringLiteral("remanence Mr %1 A/m, Ir %2\u00b0, Dr %3\u00b0")
                 .arg(tipNumber(m.remanentIntensity), tipNumber(m.remanentInclination),
                      tipNumber(m.remanentDeclination));
    // Volume per point is listed only for clouds.
    if (cloud)
        lines << QStringLiteral("volume per point %1 m\u00b3").arg(tipNumber(m.volumePerPoint));
    return lines.join(QLatin1Char('\n'));
}

bool MassIndexModel::setData(const QModelIndex& index, const QVariant&, int role) {
    if (!itemAt(index) || role != Qt::EditRole)
        return false;
    // Nothing is stored; the row is only announced so views repaint it.
    emit dataChanged(index, index);
    return true;
}

bool MassIndexModel::isActive(const QModelIndex& index) const {
    const MassItem* item = itemAt(index);
    return item && item->isActive();
}

void MassIndexModel::setActive(const QModelIndex& index, bool active) {
    if (MassItem* item = itemAt(index))
        item->setActive(active);
}

bool MassIndexModel::isVisible(const QModelIndex& index) const {
    const MassItem* item = itemAt(index);
    return item && item->isVisible();
}

void MassIndexModel::setVisible(const QModelIndex& index, bool visible) {
    if (MassItem* item = itemAt(index))
        item->setVisible(visible);
}

QColor MassIndexModel::getColor(const QModelIndex& index) const {
    const MassItem* item = itemAt(index);
    // Without an item, the colour square is drawn in a mid grey.
    return item ? item->getColor() : QColor(170, 170, 170, 255);
}

void MassIndexModel::setColor(const QModelIndex& index, const QColor& color) {
    if (MassItem* item = itemAt(index))
        item->setColor(color);
}

QString MassIndexModel::getTypeName(const QModelIndex& index) const {
    const MassItem* item = itemAt(index);
    return item ? item->getTypeName() : QString();
}

void MassIndexModel::beginRemoveAllItems() {
    // Cached looks are dropped before any row change, since row numbers shift.
    shown.clear();
    // An empty list has no range to announce; the matching end must then stay silent too.
    removingAll = !items->empty();
    if (removingAll)
        beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
}

void MassIndexModel::endRemoveAllItems() {
    if (removingAll)
        endRemoveRows();
    removingAll = false;
}

MassIndexModel::RowLook MassIndexModel::lookOf(int row) const {
    // There is no range check here; itemChanged checks the row first. A null item gives a look
    // with no item, which is never taken as unchanged.
    const MassItem* item = (*items)[static_cast<size_t>(row)];
    if (!item)
        return RowLook();
    return {item, item->getName(), item->isActive(), item->isVisible(), item->getColor()};
}

void MassIndexModel::itemChanged(int row) {
    if (row < 0 || row >= rowCount())
        return;
    RowLook look = lookOf(row);
    const auto at = static_cast<size_t>(row);
    // A body dragged in a section keeps its name, marks and colour, so every call after the first
    // returns here without a signal.
    if (at < shown.size() && shown[at].item && shown[at] == look)
        return;
    // When the list size differs, every cached look is reset. Each row then announces itself again
    // on its next change.
    if (shown.size() != items->size())
        shown.assign(items->size(), RowLook());
    shown[at] = std::move(look);
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

void MassIndexModel::allItemsChanged() {
    // The cache is cleared so the next itemChanged for each row announces again. An empty list
    // announces nothing, because it has no range.
    shown.clear();
    if (rowCount() == 0)
        return;
    emit dataChanged(index(0), index(rowCount() - 1));
}
