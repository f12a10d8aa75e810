// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QDialog;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// Form of the Help and About window: version, links, terms of use and contact notes.
class InfoUIClass {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_7 = nullptr;
    QLabel* label_8 = nullptr;
    QPlainTextEdit* plainTextEdit = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_5 = nullptr;
    QLabel* label_6 = nullptr;
};
