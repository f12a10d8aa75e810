// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/yaxisclass.h"

#include <QDialog>

class CrossSection;
class ProfileGraph;
class QLineEdit;

// Modal dialog choosing an automatic or a manual y axis for one of a cross section's profile
// graphs (the first without `graph`). It changes nothing itself: the window reads the form once
// the dialog is accepted.
class YAxisUI : public QDialog {
    Q_OBJECT

public:
    explicit YAxisUI(CrossSection* window, const ProfileGraph* graph = nullptr);

    YAxisClass ui;

public slots:
    void applySlot();
    void automaticClicked();
    void manualClicked();
    void setYMinFromLineEdit();
    void setYMaxFromLineEdit();
    void setTick0FromLineEdit();
    void setTickIntervalFromLineEdit();

private:
    void setManualWidgetsEnabled(bool enabled);
    static void validate(QLineEdit* edit, double& remembered);

    CrossSection* window;
    double lastYMin = 0.0;
    double lastYMax = 0.0;
    double lastTick0 = 0.0;
    double lastTickInterval = 0.0;
};
