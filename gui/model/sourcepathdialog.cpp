// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/model/sourcepathdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Absolute is checked from the start, and the two radio buttons share the dialog as parent, so
// Qt's auto-exclusive radio buttons leave exactly one checked.
SourcePathDialog::SourcePathDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Choose path type"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Refer to this source file by its absolute path "
                                                "or its relative path?\nRelative paths are with "
                                                "respect to your project file."),
                                 this));
    absolutePath = new QRadioButton(QStringLiteral("Absolute path"), this);
    absolutePath->setObjectName(QStringLiteral("absolutepath"));
    absolutePath->setChecked(true);
    relativePath = new QRadioButton(QStringLiteral("Relative path"), this);
    relativePath->setObjectName(QStringLiteral("relativepath"));
    layout->addWidget(absolutePath);
    layout->addWidget(relativePath);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okbutton"));
    // Only accept is wired, and the dialog offers no Cancel button.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

bool SourcePathDialog::relativeChosen() const {
    // Reads only the relative button: with the exclusive pair, false means the absolute path.
    return relativePath->isChecked();
}
