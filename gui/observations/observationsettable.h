// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QTableWidget>
#include <QWidget>

class ObservationSet;

// The data table of one observation set: location, empirical, modeled gravity and residual per
// station.
class ObservationSetTable : public QWidget {
    Q_OBJECT

public:
    explicit ObservationSetTable(QWidget* parent = nullptr);
    ~ObservationSetTable() override;

    void setTitle(const QString& title);
    void clearContents();
    void setTableSize(int rows, int columns);
    void setItem(int row, int column, QTableWidgetItem* item);
    void setHorizontalHeaderLabels(const QStringList& labels);
    // Widens the location column to its text, so coordinates are never cut to "(1234...".
    void fitLocationColumn();
    void setObservationSet(ObservationSet* set);
    ObservationSet* getObservationSet() const { return observationSet; }
    QTableWidget* tableWidget() { return &table; }
    QLabel* titleLabel() { return &titlelabel; }

private:
    ObservationSet* observationSet = nullptr;
    QGridLayout layout;
    QTableWidget table;
    QLabel titlelabel;
};
