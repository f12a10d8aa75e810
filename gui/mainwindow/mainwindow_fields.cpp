// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/model/displayunits.h"
#include "gui/observations/earthfielddialog.h"
#include "gui/observations/observationset.h"

#include <QMessageBox>

// Only a magnetic set has an Earth's field to edit; any other set gets a notice instead. A set
// whose field could not be read is told apart from one that measures another field, so the message
// names the right cause.
void MainWindow::editEarthFieldSlot() {
    ObservationSet* set = currentObservationSet();
    if (!set)
        return;
    if (!set->measures(FieldKind::magnetic)) {
        const QString why =
            set->isUsable()
                ? QStringLiteral("\u201c%1\u201d is a %2 set; only a magnetic set has an Earth's "
                                 "field.")
                      .arg(set->getName(), fieldName(set->getField()))
                : QStringLiteral("The field of \u201c%1\u201d could not be read from the project; "
                                 "its line is kept as it was.")
                      .arg(set->getName());
        QMessageBox::information(this, QStringLiteral("Earth's field"), why);
        return;
    }
    EarthFieldDialog dialog(set->getName(), set->getEarthField(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The document applies the accepted field to the set.
    doc.changeEarthField(set, dialog.earthField());
}
