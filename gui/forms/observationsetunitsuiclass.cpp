// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/observationsetunitsuiclass.h"

#include "gui/forms/formrows.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Every widget is built with the dialog as parent, so the dialog's object tree deletes them. The
// member pointers only point into that tree and stay null until this runs.
void ObservationSetUnitsUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("ObservationSetUnitsUIClass"));
    dialog->setWindowTitle(QStringLiteral("Observation set units"));
    dialog->resize(312, 196);
    dialog->setMinimumSize(300, 170);

    auto* layout = new QVBoxLayout(dialog);
    // The dialog's minimum and maximum size follow the layout's, so the dialog tracks whatever
    // rows the layout holds.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    label =
        named(new QLabel(QStringLiteral("Select the units of your observation set below. If your "
                                        "observation set does not have empirical data, you may "
                                        "select any acceleration unit."),
                         dialog),
              "label");
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* grid = new QGridLayout();
    label_3 = named(new QLabel(QStringLiteral("Acceleration"), dialog), "label_3");
    label_3->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    acceleration = named(new QComboBox(dialog), "acceleration");
    // The placeholder takes index 0, so any unit appended after it lands at index 1 or above.
    acceleration->addItem(QStringLiteral("[Select acceleration unit]"));
    grid->addWidget(label_3, 0, 0);
    grid->addWidget(acceleration, 0, 1);

    label_4 = named(new QLabel(QStringLiteral("Distance"), dialog), "label_4");
    distance = named(new QComboBox(dialog), "distance");
    distance->addItem(QStringLiteral("[Select distance unit]"));
    grid->addWidget(label_4, 1, 0);
    grid->addWidget(distance, 1, 1);

    // Further rows go under the two unit rows. Each call of the lambda puts a caption in column 0
    // and the input in column 1 of grid row `row`, then moves `row` down one. The first such pair
    // lands on row 2 and the next on row 3.
    int row = 2;
    field = std::make_unique<FieldRows>(dialog,
                                        [grid, dialog, &row](const QString& text, QWidget* input) {
                                            grid->addWidget(new QLabel(text, dialog), row, 0);
                                            grid->addWidget(input, row++, 1);
                                        });
    layout->addLayout(grid);

    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttons = new QHBoxLayout();
    okbutton = named(new QPushButton(QStringLiteral("OK"), dialog), "okbutton");
    okbutton->setAutoDefault(true);
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    buttons->addWidget(okbutton);
    buttons->addWidget(cancelbutton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttons);

    growToFitText(dialog, layout);

    // OK and Cancel end the dialog through accept and reject, so whoever opens it reads the choice
    // from the dialog's result.
    QObject::connect(okbutton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelbutton, &QPushButton::clicked, dialog, &QDialog::reject);
}
