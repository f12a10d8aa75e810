// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/observations/earthfielddialog.h"

#include "core/document/setearthfieldcommand.h"
#include "core/model/displayunits.h"
#include "gui/forms/fieldrows.h"
#include "gui/forms/formrows.h"
#include "gui/observations/observationset.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// The seeding at 136 runs before the change hook is connected at 146, and the hook is connected
// only after `note` and `buttons` exist, so refresh never runs against null widgets.
EarthFieldDialog::EarthFieldDialog(const QString& setName, const EarthField& current,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("earthfielddialog"));
    setWindowTitle(QStringLiteral("Earth's field of \u201c%1\u201d").arg(setName));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // FieldRows adds each label and input it makes as a row of this dialog's form through the
    // callback, which captures the layout pointer.
    rows = std::make_unique<FieldRows>(
        this, [form](const QString& label, QWidget* input) { form->addRow(label, input); }, false);
    rows->show(FieldKind::magnetic, current);
    layout->addLayout(form);
    note = named(new QLabel(FieldRows::earthFieldRule(), this), "note");
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #b00000"));
    layout->addWidget(note);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Every edit re-runs refresh, and the direct call sets the starting state because the seeded
    // field may already fail FieldRows' check.
    rows->onChange(this, [this] { refresh(); });
    refresh();
}

EarthFieldDialog::~EarthFieldDialog() = default;

EarthField EarthFieldDialog::earthField() const {
    // While the rows cannot give a field this returns a default EarthField; refresh keeps OK
    // disabled in that case, so an accepted dialog always has a readable one.
    return rows->earthField().value_or(EarthField());
}

void EarthFieldDialog::refresh() {
    // The note holds FieldRows' rule text and is shown exactly while OK is disabled.
    const bool readable = rows->earthField().has_value();
    note->setVisible(!readable);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(readable);
}

void editEarthField(QWidget* parent, ProjectDocument& document, ObservationSet* set) {
    // A null set does nothing and shows no message.
    if (!set)
        return;
    // A set that does not measure magnetic gets only an explanation: its field's name when usable,
    // otherwise that its field line could not be read.
    if (!set->measures(FieldKind::magnetic)) {
        const QString why =
            set->isUsable()
                ? QStringLiteral("\u201c%1\u201d is a %2 set; only a magnetic set has an "
                                 "Earth's field.")
                      .arg(set->getName(), fieldName(set->getField()))
                : QStringLiteral("The field of \u201c%1\u201d could not be read from the "
                                 "project; its line is kept as it was.")
                      .arg(set->getName());
        QMessageBox::information(parent, QStringLiteral("Earth's field"), why);
        return;
    }
    EarthFieldDialog dialog(set->getName(), set->getEarthField(), parent);
    // Cancel leaves the document untouched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    changeEarthField(document, set, dialog.earthField());
}
