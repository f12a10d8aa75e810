// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Only pointers to these classes are held, so forward declarations are enough and the Qt headers
// stay in the source file.
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QTextEdit;
class QVBoxLayout;

// Form of the results export dialog: header, delimiter choice, nodata text and preview.
class SaveResultsUIClass {
public:
    // Fills every member below from one dialog.
    void setupUi(QDialog* dialog);

    // All pointers stay null until setupUi runs. The widgets belong to the dialog's object tree,
    // so these members never delete them.
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* header = nullptr;
    QLabel* label_3 = nullptr;
    QGridLayout* delimiterLayout = nullptr;
    QRadioButton* tab = nullptr;
    QRadioButton* semicolon = nullptr;
    QRadioButton* comma = nullptr;
    QRadioButton* space = nullptr;
    QRadioButton* other = nullptr;
    QLineEdit* otherstring = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* nodata = nullptr;
    QCheckBox* distancecolumn = nullptr;
    QComboBox* distancesection = nullptr;
    QCheckBox* residualcolumn = nullptr;
    QLabel* label = nullptr;
    QTextEdit* preview = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* cancelbutton = nullptr;
    QPushButton* savebutton = nullptr;
};
