// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/offsetuiclass.h"

#include <QDialog>

// The offset options dialog: best fit, an anchor station, or a manual offset.
class OffsetUI : public QDialog {
    Q_OBJECT

public:
    explicit OffsetUI(QWidget* parent);

    OffsetUIClass& form() { return ui; }
    double getManualOffsetValue() const { return manualValue; }

    // A manual offset field is valid when it holds a finite number.
    static bool parseOffset(const QString& text, double& value);

public slots:
    void applySlot();
    void bestfitClickedSlot();
    void anchorClickedSlot();
    void manualClickedSlot();
    void setManualOffsetFromLineEdit();
    void setManualOffsetValue(double d);
    void anchorsetChanged(int index);

private:
    void enableInputs(bool anchorInputs, bool manualInput);

    double manualValue = 0.0;
    QWidget* mainWindow;
    OffsetUIClass ui;
};
