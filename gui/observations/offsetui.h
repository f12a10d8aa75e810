// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "gui/forms/offsetuiclass.h"

#include <QDialog>

#include <array>

class ProjectDocument;
class QLineEdit;
class WindowServices;

// The offset options dialog: best fit, an anchor station, or a manual offset.
class OffsetUI : public QDialog {
    Q_OBJECT

public:
    // Offers the sets of `document` as anchors.
    OffsetUI(const ProjectDocument* document, QWidget* parent);
    // The same for the document the window shows, centred on the window.
    explicit OffsetUI(WindowServices* window);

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
    // The manual offsets of the fields other than gravity.
    std::array<QLineEdit*, 2> fieldOffsets() const;
    void enableInputs(bool anchorInputs, bool manualInput);

    double manualValue = 0.0;
    const ProjectDocument* document;
    OffsetUIClass ui;
};
