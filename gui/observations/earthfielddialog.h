// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QDialog>

#include <memory>

class FieldRows;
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
