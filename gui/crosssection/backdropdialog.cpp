// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/crosssection/backdropdialog.h"

#include "core/model/displayunits.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The suffix shows the current display distance unit. The values these boxes hold are converted
// between display and stored units by show and entered.
QDoubleSpinBox* distanceBox(QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(-1e12, 1e12);
    box->setDecimals(3);
    box->setSuffix(QLatin1Char(' ') + distanceUnitLabel());
    return box;
}
} // namespace

BackdropDialog::BackdropDialog(QWidget* parent, const std::optional<Backdrop>& current,
                               const Backdrop& fresh, const QString& projectFolder)
    : QDialog(parent), folder(projectFolder) {
    setWindowTitle(QStringLiteral("Backdrop picture"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    file = new QLineEdit(this);
    auto* browseButton = new QPushButton(QStringLiteral("Browse..."), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file);
    fileRow->addWidget(browseButton);
    form->addRow(QStringLiteral("Picture (PNG, JPEG, TIFF):"), fileRow);
    // This order (left x, left y, top, right x, right y, bottom) matches the value arrays in show
    // and entered, so boxes[i] always refers to the same Backdrop field.
    const char* labels[] = {"Left edge x:",  "Left edge y:",  "Top elevation:",
                            "Right edge x:", "Right edge y:", "Bottom elevation:"};
    for (int i = 0; i < 6; ++i) {
        boxes[i] = distanceBox(this);
        form->addRow(QLatin1String(labels[i]), boxes[i]);
    }
    opacity = new QDoubleSpinBox(this);
    opacity->setRange(0.0, 1.0);
    opacity->setSingleStep(0.1);
    opacity->setDecimals(2);
    form->addRow(QStringLiteral("Opacity (0 to 1):"), opacity);
    layout->addLayout(form);
    problem = new QLabel(this);
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #a00000"));
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Remove is enabled only when the section already has a backdrop.
    remove = buttons->addButton(QStringLiteral("Remove backdrop"), QDialogButtonBox::ResetRole);
    remove->setEnabled(current.has_value());
    layout->addWidget(buttons);

    // A new backdrop starts at the fresh placement with an empty file field, so the user has to
    // choose a picture before OK can succeed.
    show(current.value_or(fresh));
    if (!current)
        file->clear();
    connect(browseButton, &QPushButton::clicked, this, &BackdropDialog::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &BackdropDialog::acceptEntries);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Remove empties the result and accepts the dialog, so result() returns none and the caller
    // takes that to mean no backdrop.
    connect(remove, &QPushButton::clicked, this, [this] {
        chosen.reset();
        accept();
    });
}

// Converts each stored distance to display units before showing it; opacity is shown unchanged.
void BackdropDialog::show(const Backdrop& b) {
    file->setText(b.path);
    const double values[] = {b.xLeft, b.yLeft, b.zTop, b.xRight, b.yRight, b.zBottom};
    for (int i = 0; i < 6; ++i)
        boxes[i]->setValue(distanceToDisplay(values[i]));
    opacity->setValue(b.opacity);
}

// The file dialog opens in the project folder when the field is empty. Otherwise it opens in the
// folder of the entered file, resolved against the project folder, so both relative and absolute
// entries work.
void BackdropDialog::browse() {
    const QString start =
        file->text().isEmpty() ? folder : QFileInfo(QDir(folder), file->text()).absolutePath();
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Backdrop picture"), start,
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.tif *.tiff);;All files (*)"));
    if (name.isEmpty())
        return;
    // When a project folder is set, the chosen file is stored relative to it: picking a file in
    // the folder's "pics" subfolder gives "pics/a.png". With no project folder, the absolute path
    // is kept.
    file->setText(folder.isEmpty() ? name : QDir(folder).relativeFilePath(name));
}

// Builds a Backdrop from the fields, converting distances back to stored units. It then writes the
// backdrop as a project line and parses that line again, so every rule the project file enforces
// is applied here too. Finally it checks that the picture can be read. On failure it returns none
// and sets why.
std::optional<Backdrop> BackdropDialog::entered(QString& why) const {
    Backdrop b;
    b.path = file->text().trimmed();
    double* const values[] = {&b.xLeft, &b.yLeft, &b.zTop, &b.xRight, &b.yRight, &b.zBottom};
    for (int i = 0; i < 6; ++i)
        *values[i] = distanceFromDisplay(boxes[i]->value());
    b.opacity = opacity->value();
    // The same checks as a project line's, so that what is accepted here reads back.
    const std::optional<Backdrop> checked =
        backdropline::parse(backdropline::format(b).split(QLatin1Char('\t')), why);
    // At this point why has already been set by the parse.
    if (!checked)
        return std::nullopt;
    // A relative path is resolved against the project folder, or against the current directory
    // when there is no project folder.
    const QString path =
        QFileInfo(folder.isEmpty() ? QDir::current() : QDir(folder), b.path).absoluteFilePath();
    QImageReader reader(path);
    if (!reader.canRead()) {
        why =
            QStringLiteral("%1 is no picture that can be read: %2").arg(path, reader.errorString());
        return std::nullopt;
    }
    // The returned backdrop is the one built from the fields, not the parsed copy.
    return b;
}

// On failure the dialog stays open with the reason shown in red; on success the result is stored
// before accept() runs, so result() is ready as soon as the dialog closes.
bool BackdropDialog::acceptEntries() {
    QString why;
    const std::optional<Backdrop> b = entered(why);
    if (!b) {
        problem->setText(why);
        return false;
    }
    chosen = b;
    accept();
    return true;
}
