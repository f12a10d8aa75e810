// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/section/backdrop.h"

#include <QDialog>

#include <optional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Backdrop picture...": the picture's file, its place in the section (map positions of its
// left and right edges, elevations of its top and bottom, in display units) and its opacity;
// or its removal.
class BackdropDialog : public QDialog {
    Q_OBJECT

public:
    // `current`: the section's backdrop, if any; `fresh`: where a new picture goes (the part of
    // the section in view). `projectFolder` set: a chosen file is kept relative to it.
    BackdropDialog(QWidget* parent, const std::optional<Backdrop>& current, const Backdrop& fresh,
                   const QString& projectFolder);

    // What the section is to show once the dialog is accepted: none after "Remove".
    std::optional<Backdrop> result() const { return chosen; }

    QLineEdit* fileEdit() const { return file; }
    QDoubleSpinBox* valueBox(int i) const { return boxes[i]; }
    QDoubleSpinBox* opacityBox() const { return opacity; }
    QPushButton* removeButton() const { return remove; }
    QLabel* problemLabel() const { return problem; }
    // Checks the entries and accepts the dialog when they make a backdrop; false otherwise,
    // with the reason shown.
    bool acceptEntries();

private:
    void browse();
    void show(const Backdrop& backdrop);
    std::optional<Backdrop> entered(QString& why) const;

    QString folder;
    QLineEdit* file = nullptr;
    // x and y of the left edge, the top; x and y of the right edge, the bottom.
    QDoubleSpinBox* boxes[6] = {};
    QDoubleSpinBox* opacity = nullptr;
    QPushButton* remove = nullptr;
    QLabel* problem = nullptr;
    std::optional<Backdrop> chosen;
};
