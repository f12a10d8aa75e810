// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QString>

class ProjectDocument;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Shows the project's coordinate system and what the project holds in it, and lets the user
// name one, change it or drop it. What OK would do is said before it is pressed: a frame is
// named without moving anything, sets read from map coordinates are re-projected, and a change
// that would move bodies or stations given in the frame's own numbers is refused. OK makes the
// change as one undoable step; a set that cannot be placed in the new frame keeps the dialog
// open with the reason.
class CoordinateSystemDialog : public QDialog {
    Q_OBJECT

public:
    explicit CoordinateSystemDialog(ProjectDocument* document, QWidget* parent = nullptr);

    // The code typed in, as the project would store it: upper case, trimmed.
    QString chosenCrs() const;
    // "EPSG:32633 — WGS 84 / UTM zone 33N", or "Local metric frame (none)".
    static QString frameLabel(const QString& code);

    void accept() override;

private:
    void build();
    void refresh();
    void showEffect(const QString& text, bool refused);
    QString effect(const QString& code) const;
    QString contents() const;

    ProjectDocument* document;
    QLabel* current = nullptr;
    QLabel* holds = nullptr;
    QLineEdit* crsEdit = nullptr;
    QLabel* crsName = nullptr;
    QLabel* effectText = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
