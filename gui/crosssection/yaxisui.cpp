// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/yaxisui.h"

#include "core/model/displayunits.h"
#include "core/support/numbertext.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/observations/observationset.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Shows the chosen graph's axis in the field's display unit; each edit checks its text on
// editingFinished, and Apply only accepts the dialog.
YAxisUI::YAxisUI(CrossSection* window, const ProfileGraph* graph)
    : QDialog(window), window(window) {
    ui.setupUi(this);
    connect(ui.applybutton, &QPushButton::clicked, this, &YAxisUI::applySlot);
    connect(ui.cancelbutton, &QPushButton::clicked, this, &YAxisUI::reject);
    connect(ui.automatic, &QRadioButton::clicked, this, &YAxisUI::automaticClicked);
    connect(ui.manual, &QRadioButton::clicked, this, &YAxisUI::manualClicked);
    connect(ui.ymin, &QLineEdit::editingFinished, this, &YAxisUI::setYMinFromLineEdit);
    connect(ui.ymax, &QLineEdit::editingFinished, this, &YAxisUI::setYMaxFromLineEdit);
    connect(ui.tick0, &QLineEdit::editingFinished, this, &YAxisUI::setTick0FromLineEdit);
    connect(ui.tickinterval, &QLineEdit::editingFinished, this,
            &YAxisUI::setTickIntervalFromLineEdit);

    // True only when the given graph is the window's second profile graph; without a window the
    // dialog treats the graph as the first.
    const bool second = window && graph && graph == window->getSecondProfileGraph();
    // Without a window the automatic axis is chosen.
    const bool automaticAxis =
        !window || (second ? window->getSecondAutomaticYAxis() : window->getAutomaticYAxis());
    // setChecked does not emit clicked, so the slot is called directly to enable or disable the
    // manual fields to match.
    if (automaticAxis) {
        ui.automatic->setChecked(true);
        automaticClicked();
    } else {
        ui.manual->setChecked(true);
        manualClicked();
    }
    // In the unit of the field the graph shows; the second graph's axis is what it shows now.
    const FieldKind field = !window                            ? FieldKind::gravity
                            : second && window->getSecondSet() ? window->getSecondSet()->getField()
                                                               : window->shownField();
    // When there is no window neither branch runs, so the remembered values keep their initial
    // ones.
    if (second) {
        // The graph holds SI values; fieldToDisplay converts them into the unit shown in the
        // labels.
        lastYMin = fieldToDisplay(field, graph->getYlow());
        lastYMax = fieldToDisplay(field, graph->getYhigh());
        lastTick0 = fieldToDisplay(field, graph->getYTick0());
        lastTickInterval = fieldToDisplay(field, graph->getYTickInterval());
    } else if (window) {
        lastYMin = fieldToDisplay(field, window->getYlow());
        lastYMax = fieldToDisplay(field, window->getYhigh());
        lastTick0 = fieldToDisplay(field, window->getYtick0());
        lastTickInterval = fieldToDisplay(field, window->getYtickinterval());
    }
    // Two graphs stacked: the title says which one the dialog sets.
    if (window && window->showsSecondProfile())
        setWindowTitle(
            QStringLiteral("%1 \u2013 %2 profile").arg(windowTitle(), fieldAxisTitle(field)));
    // Six significant digits are used, so 0.0001234567 shows as 0.000123457.
    ui.ymin->setText(QString::number(lastYMin, 'g', 6));
    ui.ymax->setText(QString::number(lastYMax, 'g', 6));
    ui.tick0->setText(QString::number(lastTick0, 'g', 6));
    ui.tickinterval->setText(QString::number(lastTickInterval, 'g', 6));
    for (QLabel* unit : {ui.rangeu, ui.tick0u, ui.tickintervalu})
        unit->setText(fieldUnitLabel(field));
}

// Nothing is read here: each field's value was already kept when its editing finished.
void YAxisUI::applySlot() {
    accept();
}

void YAxisUI::setManualWidgetsEnabled(bool enabled) {
    // The range, tick fields, their labels and their units are enabled only while the manual
    // choice is selected.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui.ymin, ui.ymax, ui.tick0, ui.tickinterval, ui.tolabel, ui.tick0label,
             ui.tickintervallabel, ui.rangeu, ui.tick0u, ui.tickintervalu})
        w->setEnabled(enabled);
}

void YAxisUI::automaticClicked() {
    setManualWidgetsEnabled(false);
}
void YAxisUI::manualClicked() {
    setManualWidgetsEnabled(true);
}

// A parsed value replaces the remembered one; otherwise the field is reset to the remembered
// value, so text such as "abc" reverts to the last good number.
void YAxisUI::validate(QLineEdit* edit, double& remembered) {
    if (const auto value = parseFiniteNumber(edit->text()))
        remembered = *value;
    else
        edit->setText(QString::number(remembered, 'g', 6));
}

// Each field keeps its own remembered value, so a bad entry in one leaves the others as they are.
void YAxisUI::setYMinFromLineEdit() {
    validate(ui.ymin, lastYMin);
}
void YAxisUI::setYMaxFromLineEdit() {
    validate(ui.ymax, lastYMax);
}
void YAxisUI::setTick0FromLineEdit() {
    validate(ui.tick0, lastTick0);
}
void YAxisUI::setTickIntervalFromLineEdit() {
    validate(ui.tickinterval, lastTickInterval);
}
