// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Form of the profile y-axis dialog: automatic or manual range with a tick pattern.
class YAxisClass {
public:
    void setupUi(QDialog* dialog);

    QLabel* label = nullptr;
    QRadioButton* automatic = nullptr;
    QRadioButton* manual = nullptr;
    QLineEdit* ymin = nullptr;
    QLabel* tolabel = nullptr;
    QLineEdit* ymax = nullptr;
    QLabel* rangeu = nullptr;
    QLabel* tick0label = nullptr;
    QLineEdit* tick0 = nullptr;
    QLabel* tick0u = nullptr;
    QLabel* tickintervallabel = nullptr;
    QLineEdit* tickinterval = nullptr;
    QLabel* tickintervalu = nullptr;
    QPushButton* applybutton = nullptr;
    QPushButton* cancelbutton = nullptr;
};
