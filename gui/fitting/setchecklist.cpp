// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/fitting/setchecklist.h"

#include "gui/observations/observationset.h"

#include <QListWidget>
#include <QSignalBlocker>

// Each set gets one row, in the order of `sets`, so row i names sets[i]; giving `list` as parent
// appends the new entry to it.
void listSetsToFit(QListWidget* list, const std::vector<ObservationSet*>& sets) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const ObservationSet* set : sets) {
        auto* entry = new QListWidgetItem(set->getName(), list);
        // The flag lets the user toggle the box, and the row keeps its other default flags.
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Checked);
    }
}
