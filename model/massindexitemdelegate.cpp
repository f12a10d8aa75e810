#include "model/massindexitemdelegate.h"

// TODO(mass list): row geometry, painting and clicks.
MassIndexItemDelegate::MassIndexItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
