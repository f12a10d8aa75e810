// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QString>

#include <vector>

class MassItem;

// The list model of the "Mass Index" dock, read straight from the main window's item list.
// It keeps no copy: every answer comes from the list and its items when asked.
class MassIndexModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit MassIndexModel(const std::vector<MassItem*>& items, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A row's tooltip: what the row does not show, the density (a cloud's mass per point) and
    // the magnetic properties, in display units.
    static QString toolTipOf(const MassItem& item);
    // Stores nothing: an edit-role call only announces that the row shows something new.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Row operations of the delegate; an index outside the list never reaches an item.
    MassItem* itemAt(const QModelIndex& index) const;
    bool isActive(const QModelIndex& index) const;
    void setActive(const QModelIndex& index, bool active);
    bool isVisible(const QModelIndex& index) const;
    void setVisible(const QModelIndex& index, bool visible);
    QColor getColor(const QModelIndex& index) const;
    void setColor(const QModelIndex& index, const QColor& color);
    QString getTypeName(const QModelIndex& index) const;

    // The main window brackets each change of its list with these, so that views and
    // persistent indexes see the rows before and after the change, never in between.
    void beginInsertItem(int row) {
        shown.clear();
        beginInsertRows(QModelIndex(), row, row);
    }
    void endInsertItem() { endInsertRows(); }
    void beginRemoveItem(int row) {
        shown.clear();
        beginRemoveRows(QModelIndex(), row, row);
    }
    void endRemoveItem() { endRemoveRows(); }
    void beginRemoveAllItems();
    void endRemoveAllItems();
    void beginResetItems() {
        shown.clear();
        beginResetModel();
    }
    void endResetItems() { endResetModel(); }
    // Something about a row's item changed; the row is announced when what it shows (its
    // item, name, marks or colour) differs from when it was last announced. A body dragged
    // in a section changes at every step, and its row looks the same throughout.
    void itemChanged(int row);
    void allItemsChanged();

private:
    struct RowLook {
        const MassItem* item = nullptr;
        QString name;
        bool active = false;
        bool visible = false;
        QColor color;
        bool operator==(const RowLook& o) const {
            return item == o.item && name == o.name && active == o.active && visible == o.visible &&
                   color == o.color;
        }
    };
    RowLook lookOf(int row) const;

    const std::vector<MassItem*>* items;
    bool removingAll = false;
    // What each row showed when last announced; empty after any change of the rows.
    std::vector<RowLook> shown;
};
