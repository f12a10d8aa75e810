/*
 * Presents a vector of mass items owned elsewhere as a flat Qt list model, one row per item
 * showing its name. Only a reference to the vector is kept, so the owner must bracket each
 * insertion, removal or reset with the matching begin and end calls.
 */
#include "model/massindexmodel.h"

#include "model/massitem.h"

MassIndexModel::MassIndexModel(const std::vector<MassItem*>& items, QObject* parent)
    : QAbstractListModel(parent), items(items) {}

int MassIndexModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items.size());
}

MassItem* MassIndexModel::itemAt(const QModelIndex& index) const {
    // An invalid or out-of-range index yields nullptr, which data turns into an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(items.size()))
        return nullptr;
    return items[static_cast<size_t>(index.row())];
}

QVariant MassIndexModel::data(const QModelIndex& index, int role) const {
    const MassItem* item = itemAt(index);
    if (!item || role != Qt::DisplayRole)
        return QVariant();
    return item->getName();
}

void MassIndexModel::itemChanged(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
}

void MassIndexModel::allItemsChanged() {
    if (rowCount() == 0)
        return;
    emit dataChanged(index(0), index(rowCount() - 1));
}
