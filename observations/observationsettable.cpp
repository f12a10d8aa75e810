/*
 * Holds a title label and a table widget and relays the observation set's fill calls to them. The
 * set and the table point at each other, and whichever side goes first clears the other's pointer.
 */
#include "observations/observationsettable.h"

#include "observations/observationset.h"

// TODO(table): the form and its filling land with the data-table work.
ObservationSetTable::ObservationSetTable(QWidget* parent) : QWidget(parent) {}

// Unlinks itself from the set so the set never writes into a destroyed widget.
ObservationSetTable::~ObservationSetTable() {
    if (observationSet)
        observationSet->setTable(nullptr, nullptr);
}

void ObservationSetTable::setTitle(const QString& title) { titlelabel.setText(title); }
void ObservationSetTable::clearContents() { table.clearContents(); }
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
void ObservationSetTable::setObservationSet(ObservationSet* set) { observationSet = set; }
