#pragma once

#include <QStyledItemDelegate>

// Paints a mass-list row (marks, colour square, kind icon, name) and handles clicks on them.
class MassIndexItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MassIndexItemDelegate(QObject* parent = nullptr);
};
