// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Form of the offset options dialog: the three offset modes with their inputs.
class OffsetUIClass {
public:
    void setupUi(QDialog* dialog);

    QLabel* label = nullptr;
    QRadioButton* bestfit = nullptr;
    QLabel* label_2 = nullptr;
    QRadioButton* anchor = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* anchorset = nullptr;
    QComboBox* anchorpoint = nullptr;
    QRadioButton* manual = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* manualoffset = nullptr;
    QLabel* manualoffsetu = nullptr;
    QLabel* offsetinuse = nullptr;
    // The regional besides the constant: "Constant", "Plane", "Quadratic", and the typed
    // coefficients of a manual or anchored offset.
    QComboBox* regionaldegree = nullptr;
    QLineEdit* regionalcoefficients = nullptr;
    QLabel* regionalunit = nullptr;
    // The same for the vertical gradient and the magnetic anomaly, each in its own unit; a
    // field's inputs show while the project has sets of it.
    struct FieldInputs {
        QLabel* title = nullptr;
        QLineEdit* offset = nullptr;
        QLabel* offsetUnit = nullptr;
        QComboBox* degree = nullptr;
        QLineEdit* coefficients = nullptr;
        QLabel* coefficientUnit = nullptr;
        void setVisible(bool on) const;
    };
    FieldInputs gradientInputs;
    FieldInputs magneticInputs;
    QPushButton* cancelbutton = nullptr;
    QPushButton* applybutton = nullptr;
};
