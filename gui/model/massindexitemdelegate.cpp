// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/massindexitemdelegate.h"

#include "core/model/massrowgeometry.h"
#include "gui/model/massindexmodel.h"

#include <QColorDialog>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

namespace {
// The row images are vector resources; render each size once instead of on every paint.
QPixmap resourceImage(const QString& name, int side) {
    // The key holds both name and side, so each size of each image is cached on its own. For
    // example, ":/eye" at 16 pixels gets the key "massindex:/eye@16". An evicted entry is simply
    // rendered again.
    const QString key = QStringLiteral("massindex%1@%2").arg(name).arg(side);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QIcon(name).pixmap(side, side);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

void drawImage(QPainter* painter, const QRect& square, const QString& name) {
    const QPixmap pixmap = resourceImage(name, square.width());
    // An image that cannot be loaded gives a null pixmap, and nothing is drawn for it.
    if (!pixmap.isNull())
        painter->drawPixmap(square, pixmap);
}
} // namespace

MassIndexItemDelegate::MassIndexItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void MassIndexItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Background only: with an invalid index the base draws selection and hover, no text.
    QStyledItemDelegate::paint(painter, option, QModelIndex());

    // The same row geometry is built in editorEvent for hit testing, so clicks land on the areas
    // painted here.
    const MassRowGeometry row(option.rect);
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // Text follows the selection colours, so a selected row's name stays readable on the
    // highlight.
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(row.nameArea, Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());

    // For any other model only the name is drawn.
    if (const auto* model = qobject_cast<const MassIndexModel*>(index.model())) {
        // The kind icon is the resource named after the item's type name.
        drawImage(painter, row.kindIcon, QStringLiteral(":/%1").arg(model->getTypeName(index)));
        drawImage(painter, row.activeMark,
                  model->isActive(index) ? QStringLiteral(":/check") : QStringLiteral(":/uncheck"));
        drawImage(painter, row.visibleMark,
                  model->isVisible(index) ? QStringLiteral(":/eye") : QStringLiteral(":/dimeye"));
        painter->fillRect(row.colorSquare, model->getColor(index));
    }
    painter->restore();
}

QSize MassIndexItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every row gets the same size, whatever its name.
    return QSize(100, 20);
}

bool MassIndexItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    const bool release = event->type() == QEvent::MouseButtonRelease;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // Presses and moves are not handled here and go to the view's own handling.
    if (!release && !doubleClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A double click with another button is consumed, so the view does not act on it. A release
    // with another button passes on.
    if (mouse->button() != Qt::LeftButton)
        return doubleClick;

    const MassRowGeometry::Hit hit =
        MassRowGeometry(option.rect).hitTest(mouse->localPos().toPoint());
    // A click outside the marks and colour square returns false, so the view still selects the
    // row.
    if (hit == MassRowGeometry::Hit::None)
        return false;
    auto* massModel = qobject_cast<MassIndexModel*>(model);
    // With another model the click on a mark is swallowed and nothing changes.
    if (!massModel)
        return true;

    switch (hit) {
    case MassRowGeometry::Hit::ActiveMark:
        massModel->setActive(index, !massModel->isActive(index));
        break;
    case MassRowGeometry::Hit::VisibleMark:
        massModel->setVisible(index, !massModel->isVisible(index));
        break;
    case MassRowGeometry::Hit::ColorSquare: {
        const QColor initial = massModel->getColor(index);
        // The row can be gone once the dialog returns; only a row still there takes the colour.
        const QPersistentModelIndex row(index);
        // A cancelled dialog returns an invalid colour, and the row then gets its initial colour
        // again.
        const QColor chosen = QColorDialog::getColor(initial, nullptr, QString());
        if (row.isValid())
            massModel->setColor(row, chosen.isValid() ? chosen : initial);
        break;
    }
    case MassRowGeometry::Hit::None:
        break;
    }
    return true;
}
