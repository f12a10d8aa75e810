// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QRadioButton;

// The question of the cloud editor whether a chosen point file is referred to by its
// absolute path or relative to the project file.
class SourcePathDialog : public QDialog {
    Q_OBJECT

public:
    explicit SourcePathDialog(QWidget* parent);

    bool relativeChosen() const;

private:
    QRadioButton* absolutePath = nullptr;
    QRadioButton* relativePath = nullptr;
};
