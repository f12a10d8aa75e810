#pragma once

#include <QAbstractListModel>

#include <vector>

class MassItem;

// The list model of the "Mass Index" dock, read straight from the main window's item list.
class MassIndexModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit MassIndexModel(const std::vector<MassItem*>& items, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    MassItem* itemAt(const QModelIndex& index) const;

    // The main window reports its list changes through these.
    void beginInsertItem(int row) { beginInsertRows(QModelIndex(), row, row); }
    void endInsertItem() { endInsertRows(); }
    void beginRemoveItem(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void endRemoveItem() { endRemoveRows(); }
    void beginResetItems() { beginResetModel(); }
    void endResetItems() { endResetModel(); }
    void itemChanged(int row);
    void allItemsChanged();

private:
    const std::vector<MassItem*>& items;
};
