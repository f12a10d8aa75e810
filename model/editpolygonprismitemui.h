#pragma once

#include "forms/editpolygonprismuiclass.h"

#include <QColor>
#include <QDialog>

class MainWindow;
class PolygonPrismItem;

// The modal editor of a polygon prism: fields on the left, the vertex table on the right,
// written back on Apply.
class EditPolygonPrismItemUI : public QDialog {
    Q_OBJECT

public:
    EditPolygonPrismItemUI(QWidget* parent, PolygonPrismItem* item, MainWindow* window);

public slots:
    void validateCell(int i, int j);
    void addVertex();
    void deleteRows();
    void selectColorSlot();
    void snapAzimuthSlot();
    void applySlot();

private:
    void setCell(int row, int column, const QString& text);
    double cellValue(int row, int column) const;

    PolygonPrismItem* item;
    MainWindow* window;
    QColor workingColor;
    EditPolygonPrismUIClass ui;
};
