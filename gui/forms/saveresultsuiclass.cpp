// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/saveresultsuiclass.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// Sets the Qt object name and hands back the same pointer with its own type. That lets a widget be
// built, named and stored in a typed member in one expression.
template <typename Widget> Widget* named(Widget* widget, const char* objectName) {
    widget->setObjectName(QLatin1String(objectName));
    return widget;
}
} // namespace

void SaveResultsUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("SaveResultsUIClass"));
    dialog->setWindowTitle(QStringLiteral("Save results to file"));
    dialog->resize(544, 449);

    // Built with the dialog as parent, so it becomes the dialog's top layout. The layouts made
    // below without a parent are adopted when they are added to it.
    verticalLayout = named(new QVBoxLayout(dialog), "verticalLayout");
    label_2 = named(new QLabel(QStringLiteral("Header"), dialog), "label_2");
    header = named(new QLineEdit(dialog), "header");
    label_3 = named(new QLabel(QStringLiteral("Delimiter"), dialog), "label_3");
    verticalLayout->addWidget(label_2);
    verticalLayout->addWidget(header);
    verticalLayout->addWidget(label_3);

    delimiterLayout = named(new QGridLayout(), "delimiterLayout");
    tab = named(new QRadioButton(QStringLiteral("Tab"), dialog), "tab");
    semicolon = named(new QRadioButton(QStringLiteral("Semicolon"), dialog), "semicolon");
    comma = named(new QRadioButton(QStringLiteral("Comma"), dialog), "comma");
    space = named(new QRadioButton(QStringLiteral("Space"), dialog), "space");
    other = named(new QRadioButton(QStringLiteral("Other:"), dialog), "other");
    otherstring = named(new QLineEdit(dialog), "otherstring");
    otherstring->setMaximumWidth(40);
    tab->setChecked(true);
    // The group is owned by the dialog and keeps at most one of the five delimiter buttons
    // checked. Tab starts checked, so a delimiter is chosen before the user touches anything.
    auto* group = new QButtonGroup(dialog);
    int row = 0;
    for (QRadioButton* button : {tab, semicolon, comma, space, other}) {
        group->addButton(button);
        delimiterLayout->addWidget(button, row++, 0);
    }
    // After the loop `row` is 5, so row - 1 puts the text box on row 4 beside Other:, in column 1.
    delimiterLayout->addWidget(otherstring, row - 1, 1, Qt::AlignLeft);
    // Column 2 is empty and takes the spare width, keeping the buttons and the box packed on the
    // left.
    delimiterLayout->setColumnStretch(2, 1);
    verticalLayout->addLayout(delimiterLayout);

    label_4 = named(
        new QLabel(QStringLiteral("Nodata text (for points without empirical values)"), dialog),
        "label_4");
    nodata = named(new QLineEdit(dialog), "nodata");
    label = named(new QLabel(QStringLiteral("Preview"), dialog), "label");
    preview = named(new QTextEdit(dialog), "preview");
    preview->setReadOnly(true);
    // With no wrapping, each line of the previewed file stays on one row, so its delimited columns
    // line up.
    preview->setLineWrapMode(QTextEdit::NoWrap);
    preview->setAcceptRichText(false);
    verticalLayout->addWidget(label_4);
    verticalLayout->addWidget(nodata);
    // Off by default, so the file is what it always was unless the user asks for more.
    auto* columns = new QHBoxLayout();
    distancecolumn =
        named(new QCheckBox(QStringLiteral("Distance along"), dialog), "distancecolumn");
    distancesection = named(new QComboBox(dialog), "distancesection");
    residualcolumn = named(new QCheckBox(QStringLiteral("Residual (measured - modeled)"), dialog),
                           "residualcolumn");
    columns->addWidget(distancecolumn);
    // Stretch 1 gives the section box the spare width between the two check boxes.
    columns->addWidget(distancesection, 1);
    columns->addWidget(residualcolumn);
    verticalLayout->addLayout(columns);
    verticalLayout->addWidget(label);
    // Stretch 1 makes the preview take the dialog's spare height.
    verticalLayout->addWidget(preview, 1);

    buttonLayout = named(new QHBoxLayout(), "buttonLayout");
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    savebutton = named(new QPushButton(QStringLiteral("Save"), dialog), "savebutton");
    // The stretch before the buttons pushes Cancel and Save to the right.
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(cancelbutton);
    buttonLayout->addWidget(savebutton);
    verticalLayout->addLayout(buttonLayout);
}
