// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QDialog>

#include <memory>

class FieldRows;
class ObservationSet;
class ProjectDocument;
class QDialogButtonBox;
class QLabel;

// Asks for a magnetic set's Earth's field, starting from the one it has. OK is offered only
// while the typed field is one a survey can have met; until then a note says what to type.
class EarthFieldDialog : public QDialog {
    Q_OBJECT

public:
    EarthFieldDialog(const QString& setName, const EarthField& current, QWidget* parent);
    ~EarthFieldDialog() override;

    // The typed field; meaningful once accepted.
    EarthField earthField() const;

private:
    void refresh();

    std::unique_ptr<FieldRows> rows;
    QLabel* note = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

// The Observation Set Index's entry: asks for `set`'s Earth's field and gives it as one step of
// `document`; a set of another field is told why it has none.
void editEarthField(QWidget* parent, ProjectDocument& document, ObservationSet* set);
