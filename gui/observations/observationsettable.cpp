// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/observations/observationsettable.h"

#include "gui/observations/observationset.h"

#include <QHeaderView>

ObservationSetTable::ObservationSetTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ObservationSetTableClass"));
    setWindowTitle(QStringLiteral("Data Table"));
    resize(400, 300);
    layout.setObjectName(QStringLiteral("layout"));
    layout.setVerticalSpacing(4);
    layout.setContentsMargins(4, 4, 4, 4);
    titlelabel.setObjectName(QStringLiteral("titlelabel"));
    titlelabel.setText(QStringLiteral("TextLabel"));
    table.setObjectName(QStringLiteral("table"));
    // Wide enough for "Measured (m/s^2)"; the last column takes what the window has left.
    table.horizontalHeader()->setDefaultSectionSize(120);
    table.horizontalHeader()->setStretchLastSection(true);
    layout.addWidget(&titlelabel, 0, 0);
    layout.addWidget(&table, 1, 0);
    setLayout(&layout);
}

ObservationSetTable::~ObservationSetTable() {
    // Only cut the link that is still ours: a set may have taken a newer table meanwhile.
    if (observationSet && observationSet->getTable() == this)
        observationSet->setTable(nullptr, nullptr);
}

void ObservationSetTable::setTitle(const QString& title) {
    titlelabel.setText(title);
}

void ObservationSetTable::clearContents() {
    table.clearContents();
}

void ObservationSetTable::setTableSize(int rows, int columns) {
    table.setRowCount(rows);
    table.setColumnCount(columns);
}

void ObservationSetTable::setItem(int row, int column, QTableWidgetItem* item) {
    table.setItem(row, column, item);
}

void ObservationSetTable::setHorizontalHeaderLabels(const QStringList& labels) {
    table.setHorizontalHeaderLabels(labels);
}

void ObservationSetTable::fitLocationColumn() {
    table.resizeColumnToContents(0);
    // The header's own text may be the wider one.
    const int header = table.horizontalHeader()->sectionSizeHint(0);
    if (table.columnWidth(0) < header)
        table.setColumnWidth(0, header);
}

void ObservationSetTable::setObservationSet(ObservationSet* set) {
    observationSet = set;
}
