// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "figure/figurecontent.h"
#include "figure/figurefile.h"

#include <QDialog>

class CrossSection;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

// "Save figure...": the file, its format, size, resolution, the section's vertical
// exaggeration and the title of a report figure of one cross-section window. OK writes the
// figure; a failure is shown and the dialog stays open, so nothing typed is lost.
class FigureDialog : public QDialog {
    Q_OBJECT

public:
    FigureDialog(QWidget* parent, FigureContent content, const QString& fileName);

    QString fileName() const;
    FigurePage page() const;
    QString title() const;

    // The widgets, for tests and for the user's keyboard: objectNames file, format, size,
    // width, height, dpi, exaggeration, title.
    QLineEdit* fileEdit() const { return file; }
    QComboBox* formatBox() const { return format; }
    QComboBox* sizeBox() const { return sizes; }
    QDoubleSpinBox* widthBox() const { return width; }
    QDoubleSpinBox* heightBox() const { return height; }
    QSpinBox* dpiBox() const { return dpi; }
    QDoubleSpinBox* exaggerationBox() const { return exaggeration; }
    QLineEdit* titleEdit() const { return titleLine; }

public slots:
    void accept() override;

private:
    void browse();
    void formatChosen();
    void sizeChosen();
    void sizeTyped();

    FigureContent content;
    QLineEdit* file = nullptr;
    QComboBox* format = nullptr;
    QComboBox* sizes = nullptr;
    QDoubleSpinBox* width = nullptr;
    QDoubleSpinBox* height = nullptr;
    QSpinBox* dpi = nullptr;
    QDoubleSpinBox* exaggeration = nullptr;
    QLineEdit* titleLine = nullptr;
};

// What the window shows, as a figure: its set, line and distance range, the document's bodies.
FigureContent figureContentOf(const CrossSection& window);

// Opens the dialog for `window` (modal) and writes the figure when the user says so.
void saveFigureThroughDialog(CrossSection* window);
