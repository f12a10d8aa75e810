// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/forms/yaxisclass.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Gives a widget its Qt object name from a Latin-1 literal and returns it typed, so construction
// and naming share one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

void YAxisClass::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("YAxisClass"));
    dialog->setWindowTitle(QStringLiteral("Profile y-axis options"));
    dialog->resize(319, 220);

    auto* layout = new QVBoxLayout(dialog);
    // Binds the dialog's minimum and maximum size to the layout's, so the initial resize is held
    // within what the rows need.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    label =
        named(new QLabel(QStringLiteral("Y-axis range and tick-mark options"), dialog), "label");
    // Both buttons share the dialog as parent, so Qt's auto-exclusive radio buttons allow only one
    // to be checked; neither is checked here.
    automatic = named(new QRadioButton(QStringLiteral("Automatic"), dialog), "automatic");
    manual = named(new QRadioButton(QStringLiteral("Manual"), dialog), "manual");
    layout->addWidget(label);
    layout->addWidget(automatic);
    layout->addWidget(manual);

    auto* rangeRow = new QHBoxLayout();
    // The range inputs are plain line edits; no validator is set on them here.
    ymin = named(new QLineEdit(dialog), "ymin");
    tolabel = named(new QLabel(QStringLiteral("to"), dialog), "tolabel");
    ymax = named(new QLineEdit(dialog), "ymax");
    rangeu = named(new QLabel(QStringLiteral("unit"), dialog), "rangeu");
    rangeRow->addWidget(ymin);
    rangeRow->addWidget(tolabel);
    rangeRow->addWidget(ymax);
    rangeRow->addWidget(rangeu);
    layout->addLayout(rangeRow);

    // Two rows of caption, input and unit: a tick position on row 0 and the interval between ticks
    // on row 1.
    auto* tickGrid = new QGridLayout();
    tick0label = named(new QLabel(QStringLiteral("Have a tick at"), dialog), "tick0label");
    tick0 = named(new QLineEdit(dialog), "tick0");
    tick0u = named(new QLabel(QStringLiteral("unit"), dialog), "tick0u");
    tickintervallabel =
        named(new QLabel(QStringLiteral("and at intervals of"), dialog), "tickintervallabel");
    tickinterval = named(new QLineEdit(dialog), "tickinterval");
    tickintervalu = named(new QLabel(QStringLiteral("unit"), dialog), "tickintervalu");
    tickGrid->addWidget(tick0label, 0, 0);
    tickGrid->addWidget(tick0, 0, 1);
    tickGrid->addWidget(tick0u, 0, 2);
    tickGrid->addWidget(tickintervallabel, 1, 0);
    tickGrid->addWidget(tickinterval, 1, 1);
    tickGrid->addWidget(tickintervalu, 1, 2);
    layout->addLayout(tickGrid);

    auto* buttons = new QHBoxLayout();
    applybutton = named(new QPushButton(QStringLiteral("Apply"), dialog), "applybutton");
    // Apply is the default button, so Enter in the dialog presses it.
    applybutton->setDefault(true);
    cancelbutton = named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelbutton");
    buttons->addWidget(applybutton);
    buttons->addWidget(cancelbutton);
    layout->addLayout(buttons);
}
