// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class ProjectDocument;
class QComboBox;
class QDoubleSpinBox;

// The small chooser of the cylinder and prism editors that turns a body's axis across the
// line of an existing observation set.
class SnapAzimuthDialog : public QDialog {
    Q_OBJECT

public:
    SnapAzimuthDialog(QWidget* parent, const QStringList& setNames);

    int chosenIndex() const;

    // Runs the chooser on the editor over the sets of `document` and, when it is accepted and a
    // set exists, writes the azimuth across the chosen set's line into the field. Only the field
    // changes.
    static void snap(QWidget* editor, const ProjectDocument* document,
                     QDoubleSpinBox* azimuthField);

    // Degrees in [0, 360): the line's azimuth turned 90 degrees counter-clockwise seen from
    // above, so the axis runs across the survey line.
    static double azimuthAcross(double lineAzimuth);

private:
    QComboBox* sets = nullptr;
};
