// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QTextBrowser;

// The user guide shipped inside the program, so it matches the build that shows it. It is not
// modal: a user reads it while trying what it says in the main window.
class UserGuideWindow : public QDialog {
    Q_OBJECT
public:
    explicit UserGuideWindow(QWidget* parent = nullptr);

    // Resource path of the guide's text.
    static QString sourcePath();

    QTextBrowser* browser() const { return view; }

private:
    QTextBrowser* view = nullptr;
};
