// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/support/failurereport.h"

#include <QMessageBox>

#include <vector>

class QAbstractButton;

// The one notice a read or write that went wrong ends with: what failed, how many lines were
// skipped, and a way to the Log dock, which is hidden unless the user opened it. It does not
// block: the user may look at the model before answering, and scripted runs never stall.
class FailureNotice : public QMessageBox {
    Q_OBJECT

public:
    // Shows the failures under the heading, replacing a notice still on screen; nothing when
    // there are none. The notice belongs to parent and deletes itself once closed.
    static FailureNotice* post(QWidget* parent, const QString& heading,
                               const std::vector<Failure>& failures);
    static FailureNotice* post(QWidget* parent, const QString& heading,
                               const FailureCollector& failures);
    // The notice on screen, if any.
    static FailureNotice* current();

    QAbstractButton* showLogButton() const { return logButton; }

private:
    FailureNotice(QWidget* parent, const QString& heading, const std::vector<Failure>& failures);
    void showLog();

    QAbstractButton* logButton = nullptr;
};
