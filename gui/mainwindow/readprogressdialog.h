// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

class QProgressDialog;
class QWidget;

// Shows long file reads in a progress dialog with Cancel over its parent window, once a read
// has taken half a second. Reads report to the newest live instance, so several main windows
// (tests make many) can come and go in any order.
class ReadProgressDialog : public QObject {
    Q_OBJECT

public:
    explicit ReadProgressDialog(QWidget* window);
    ~ReadProgressDialog() override;

private:
    bool report(const QString& what, qint64 done, qint64 total);

    QWidget* window;
    QPointer<QProgressDialog> current;
};
