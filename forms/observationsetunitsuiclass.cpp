/*
 * Builds the observation set units dialog: an explanatory text, then an acceleration combo and a
 * distance combo, then OK and Cancel. After laying everything out, it grows the window to what the
 * layout actually needs and connects OK to accept and Cancel to reject.
 */
#include "forms/observationsetunitsuiclass.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

void ObservationSetUnitsUIClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("ObservationSetUnitsUIClass"));
    dialog->setWindowTitle(QStringLiteral("Observation set units"));
    dialog->resize(312, 196);
    dialog->setMinimumSize(300, 170);

    auto* layout = new QVBoxLayout(dialog);
    // With this constraint, the layout keeps the dialog's minimum and maximum sizes in step with
    // its own.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    label = new QLabel(QStringLiteral("Select the units of your observation set below. If your "
                                      "observation set does not have empirical data, you may "
                                      "select any acceleration unit."),
                       dialog);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* grid = new QGridLayout();
    label_3 = new QLabel(QStringLiteral("Acceleration"), dialog);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    acceleration = new QComboBox(dialog);
    acceleration->setObjectName(QStringLiteral("acceleration"));
    // Each combo starts with a single placeholder entry at index 0; the real unit entries are not
    // added here.
    acceleration->addItem(QStringLiteral("[Select acceleration unit]"));
    grid->addWidget(label_3, 0, 0);
    grid->addWidget(acceleration, 0, 1);

    label_4 = new QLabel(QStringLiteral("Distance"), dialog);
    label_4->setObjectName(QStringLiteral("label_4"));
    distance = new QComboBox(dialog);
    distance->setObjectName(QStringLiteral("distance"));
    distance->addItem(QStringLiteral("[Select distance unit]"));
    grid->addWidget(label_4, 1, 0);
    grid->addWidget(distance, 1, 1);
    layout->addLayout(grid);

    // The expanding spacer takes up extra height, keeping the buttons at the bottom.
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttons = new QHBoxLayout();
    okbutton = new QPushButton(QStringLiteral("OK"), dialog);
    okbutton->setObjectName(QStringLiteral("okbutton"));
    okbutton->setAutoDefault(true);
    cancelbutton = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancelbutton->setObjectName(QStringLiteral("cancelbutton"));
    buttons->addWidget(okbutton);
    buttons->addWidget(cancelbutton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(buttons);

    // The sizes above fit the fonts of the platform the dialog was drawn on; with larger
    // fonts the window grows so that no text is clipped.
    layout->activate();
    // For example, if the layout needs 320 by 180, the minimum grows from 300 by 170 to 320 by
    // 180. The width then becomes max(312, 320) = 320, and the height is taken at that width,
    // because the word-wrapped label gives the layout a height-for-width.
    dialog->setMinimumSize(dialog->minimumSize().expandedTo(layout->minimumSize()));
    const int width = std::max(dialog->width(), dialog->minimumWidth());
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->minimumSize().height();
    // The window only grows here, never shrinks below its current 312 by 196.
    dialog->resize(dialog->size().expandedTo(QSize(width, height)));

    // OK closes the dialog as accepted and Cancel as rejected; any checking of the chosen units
    // happens elsewhere.
    QObject::connect(okbutton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelbutton, &QPushButton::clicked, dialog, &QDialog::reject);
}
