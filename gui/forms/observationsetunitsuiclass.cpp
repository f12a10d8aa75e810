// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/observationsetunitsuiclass.h"

#include "gui/forms/formrows.h"
#include "gui/forms/numberfield.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <limits>

void ObservationSetUnitsUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("ObservationSetUnitsUIClass"));
    dialog->setWindowTitle(QStringLiteral("Observation set units"));
    dialog->resize(312, 196);
    dialog->setMinimumSize(300, 170);

    auto* layout = new QVBoxLayout(dialog);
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
    acceleration->addItem(QStringLiteral("[Select acceleration unit]"));
    grid->addWidget(label_3, 0, 0);
    grid->addWidget(acceleration, 0, 1);

    label_4 = named(new QLabel(QStringLiteral("Distance"), dialog), "label_4");
    distance = named(new QComboBox(dialog), "distance");
    distance->addItem(QStringLiteral("[Select distance unit]"));
    grid->addWidget(label_4, 1, 0);
    grid->addWidget(distance, 1, 1);

    field = named(new QComboBox(dialog), "field");
    field->addItems({QStringLiteral("Gravity gz"), QStringLiteral("Vertical gradient Tzz (E)"),
                     QStringLiteral("Magnetic anomaly \u0394T (nT)")});
    grid->addWidget(new QLabel(QStringLiteral("Field"), dialog), 2, 0);
    grid->addWidget(field, 2, 1);
    // Typed like every other number of the program: what strtod reads, refused as it is typed
    // and marked while out of range.
    const double anything = std::numeric_limits<double>::max();
    const struct {
        QLineEdit** edit;
        const char* name;
        const char* label;
        double bottom;
        double top;
        const char* refusal;
    } earthRows[] = {{&intensity, "intensity", "Earth's field F (nT)", 0.0, anything,
                      "Not an intensity: type a number above 0 nT, such as 48000 or 4.8e4."},
                     {&inclination, "inclination", "Inclination I (\u00b0, down)", -90.0, 90.0,
                      "Not an inclination: type degrees from -90 to 90, such as 62.5."},
                     {&declination, "declination", "Declination D (\u00b0, from north)", -anything,
                      anything, "Not a declination: type degrees, such as -3.2."}};
    int row = 3;
    for (const auto& r : earthRows) {
        *r.edit = named(new QLineEdit(dialog), r.name);
        (*r.edit)->setValidator(new NumberValidator(r.bottom, r.top, false, *r.edit));
        markUnreadableNumbers(*r.edit, QString::fromUtf8(r.refusal));
        (*r.edit)->setEnabled(false);
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), dialog), row, 0);
        grid->addWidget(*r.edit, row++, 1);
    }
    // The Earth's field belongs to a magnetic set alone.
    QObject::connect(field, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                     [this](int index) {
                         for (QLineEdit* edit : {intensity, inclination, declination})
                             edit->setEnabled(index == 2);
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

    QObject::connect(okbutton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelbutton, &QPushButton::clicked, dialog, &QDialog::reject);
}
