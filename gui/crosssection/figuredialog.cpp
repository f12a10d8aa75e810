// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/figuredialog.h"

#include "core/document/projectdocument.h"
#include "core/support/console.h"
#include "gui/crosssection/crosssection.h"
#include "gui/observations/observationset.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace {

// A preset paper size: its label, then width and height in millimetres.
struct PaperSize {
    const char* name;
    double width, height;
};

// Sizes a report or a journal asks for, in millimetres; the last entry is typed by hand.
const PaperSize kPaperSizes[] = {
    {"A4 landscape, 297 \u00d7 210 mm", 297.0, 210.0},
    {"A4 portrait, 210 \u00d7 297 mm", 210.0, 297.0},
    {"A3 landscape, 420 \u00d7 297 mm", 420.0, 297.0},
    {"A5 landscape, 210 \u00d7 148 mm", 210.0, 148.0},
    {"Letter landscape, 279 \u00d7 216 mm", 279.4, 215.9},
    {"Journal page width, 174 \u00d7 130 mm", 174.0, 130.0},
};

// Item i of the format box pairs figureNameFilters()[i] with kFormats[i], so this order must match
// that list.
const FigureFormat kFormats[] = {FigureFormat::pdf, FigureFormat::svg, FigureFormat::png,
                                 FigureFormat::jpeg, FigureFormat::tiff};

// What the last figure of this session was written with: the next one starts from there.
struct LastChoice {
    // Until a figure has been saved, these stay at their defaults: a default FigurePage, an empty
    // folder that means the current directory, and PDF.
    FigurePage page;
    QString folder;
    FigureFormat format = FigureFormat::pdf;
};
// A function-local static, so the choice lasts for the process and is shared by every dialog. Only
// a successful accept changes it.
LastChoice& lastChoice() {
    static LastChoice choice;
    return choice;
}

} // namespace

FigureDialog::FigureDialog(QWidget* parent, FigureContent figure, const QString& fileName)
    : QDialog(parent), content(std::move(figure)) {
    setWindowTitle(QStringLiteral("Save Figure"));
    auto* form = new QFormLayout;

    titleLine = new QLineEdit(content.title, this);
    titleLine->setObjectName(QStringLiteral("title"));
    form->addRow(QStringLiteral("Title:"), titleLine);

    file = new QLineEdit(fileName, this);
    file->setObjectName(QStringLiteral("file"));
    auto* browseButton = new QPushButton(QStringLiteral("Browse..."), this);
    connect(browseButton, &QPushButton::clicked, this, &FigureDialog::browse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browseButton);
    form->addRow(QStringLiteral("File:"), fileRow);

    format = new QComboBox(this);
    format->setObjectName(QStringLiteral("format"));
    // Each item stores its format enum as an int, which currentData().toInt() turns back into a
    // FigureFormat.
    const QStringList filters = figureNameFilters();
    for (int i = 0; i < filters.size(); ++i)
        format->addItem(filters.at(i), static_cast<int>(kFormats[i]));
    form->addRow(QStringLiteral("Format:"), format);

    sizes = new QComboBox(this);
    sizes->setObjectName(QStringLiteral("size"));
    for (const PaperSize& size : kPaperSizes)
        sizes->addItem(QString::fromUtf8(size.name));
    // Custom's index equals the number of presets, and sizeTyped uses that index when no preset
    // matches.
    sizes->addItem(QStringLiteral("Custom"));
    form->addRow(QStringLiteral("Size:"), sizes);

    // Both side boxes take FigurePage's limits, one decimal and millimetres.
    const auto side = [this](const QString& name) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(name);
        box->setRange(FigurePage::kMinSide, FigurePage::kMaxSide);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" mm"));
        return box;
    };
    width = side(QStringLiteral("width"));
    height = side(QStringLiteral("height"));
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(width);
    sideRow->addWidget(new QLabel(QStringLiteral("\u00d7"), this));
    sideRow->addWidget(height);
    form->addRow(QStringLiteral("Width \u00d7 height:"), sideRow);

    dpi = new QSpinBox(this);
    dpi->setObjectName(QStringLiteral("dpi"));
    dpi->setRange(int(FigurePage::kMinDpi), int(FigurePage::kMaxDpi));
    dpi->setSuffix(QStringLiteral(" dpi"));
    dpi->setToolTip(QStringLiteral("Pixels per inch of a PNG, JPEG or TIFF picture; PDF and "
                                   "SVG are drawn as lines and text at any size."));
    form->addRow(QStringLiteral("Resolution:"), dpi);

    exaggeration = new QDoubleSpinBox(this);
    exaggeration->setObjectName(QStringLiteral("exaggeration"));
    exaggeration->setRange(0.0, 100.0);
    exaggeration->setDecimals(2);
    exaggeration->setSingleStep(0.5);
    // The special text stands for the minimum, so an exaggeration of 0 is shown, and passed on, as
    // Automatic.
    exaggeration->setSpecialValueText(QStringLiteral("Automatic"));
    exaggeration->setSuffix(QStringLiteral(" \u00d7"));
    exaggeration->setToolTip(QStringLiteral("Depth drawn this many times larger than distance; "
                                            "Automatic picks a round value that shows every "
                                            "body and station."));
    form->addRow(QStringLiteral("Vertical exaggeration:"), exaggeration);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FigureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FigureDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The last choices are restored before any signal is connected, so setting the values runs
    // neither sizeTyped nor formatChosen. sizeTyped is then called once by hand so the size box
    // names the matching preset.
    const LastChoice& last = lastChoice();
    width->setValue(last.page.size.width());
    height->setValue(last.page.size.height());
    dpi->setValue(qRound(last.page.dpi));
    exaggeration->setValue(last.page.exaggeration);
    sizeTyped();
    const FigureFormat typed = figureFormatOf(fileName);
    // A known suffix in the given name wins over the last format. findData gives -1 for data it
    // cannot find, and max turns that into the first format.
    const FigureFormat shown = typed == FigureFormat::unknown ? last.format : typed;
    format->setCurrentIndex(std::max(0, format->findData(static_cast<int>(shown))));
    dpi->setEnabled(!isVectorFormat(shown));

    connect(format, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FigureDialog::formatChosen);
    connect(sizes, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FigureDialog::sizeChosen);
    for (QDoubleSpinBox* box : {width, height})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &FigureDialog::sizeTyped);
}

// An empty name stays empty, and accept rejects it. Example: "profile" with PNG chosen gives
// "profile.png", while "profile.svg" is returned as it is, whatever the format box shows.
QString FigureDialog::fileName() const {
    const QString typed = file->text().trimmed();
    if (typed.isEmpty() || figureFormatOf(typed) != FigureFormat::unknown)
        return typed;
    // A name without a figure suffix gets the chosen format's.
    return typed + QLatin1Char('.') +
           figureSuffix(static_cast<FigureFormat>(format->currentData().toInt()));
}

FigurePage FigureDialog::page() const {
    FigurePage page;
    page.size = QSizeF(width->value(), height->value());
    page.dpi = dpi->value();
    page.exaggeration = exaggeration->value();
    return page;
}

QString FigureDialog::title() const {
    return titleLine->text();
}

void FigureDialog::browse() {
    const FigureFormat chosen = static_cast<FigureFormat>(format->currentData().toInt());
    // The file dialog opens on the name with its suffix added and on the filter of the current
    // format. An empty name means it was cancelled.
    QString selected = format->currentText();
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Figure"), fileName(),
                                     figureNameFilters().join(QStringLiteral(";;")), &selected);
    if (name.isEmpty())
        return;
    file->setText(name);
    const FigureFormat typed = figureFormatOf(name);
    // Choosing the other format here runs formatChosen, which then finds the name already matching
    // and leaves it unchanged.
    if (typed != FigureFormat::unknown && typed != chosen)
        format->setCurrentIndex(format->findData(static_cast<int>(typed)));
}

// The file name follows the format, so the two never disagree.
void FigureDialog::formatChosen() {
    const FigureFormat chosen = static_cast<FigureFormat>(format->currentData().toInt());
    dpi->setEnabled(!isVectorFormat(chosen));
    // An empty name is left alone. A known figure suffix is replaced, and any other name has the
    // suffix added: with PNG chosen, "out/map.pdf" becomes "out/map.png" and "map" becomes
    // "map.png". completeBaseName removes only the last suffix, so "a.b.pdf" keeps "a.b".
    const QString typed = file->text().trimmed();
    if (typed.isEmpty() || figureFormatOf(typed) == chosen)
        return;
    const QFileInfo info(typed);
    const QString base = figureFormatOf(typed) == FigureFormat::unknown
                             ? typed
                             : QDir(info.path()).filePath(info.completeBaseName());
    file->setText(base + QLatin1Char('.') + figureSuffix(chosen));
}

void FigureDialog::sizeChosen() {
    const int index = sizes->currentIndex();
    // Custom, or no selection, leaves the sides as they are.
    if (index < 0 || index >= int(std::size(kPaperSizes)))
        return;
    // The box already shows the chosen preset, so the two changes do not run sizeTyped.
    const QSignalBlocker blockWidth(width), blockHeight(height);
    width->setValue(kPaperSizes[index].width);
    height->setValue(kPaperSizes[index].height);
}

void FigureDialog::sizeTyped() {
    // Each side must lie within 0.05 mm of a preset, so Letter matches 279.4 by 215.9 as typed.
    // Without a match, Custom is shown.
    int match = int(std::size(kPaperSizes)); // Custom
    for (int i = 0; i < int(std::size(kPaperSizes)); ++i)
        if (std::fabs(kPaperSizes[i].width - width->value()) < 0.05 &&
            std::fabs(kPaperSizes[i].height - height->value()) < 0.05)
            match = i;
    // Blocked, so sizeChosen does not round typed sides to the preset: 297.03 stays 297.03 rather
    // than becoming 297.0.
    const QSignalBlocker blocker(sizes);
    sizes->setCurrentIndex(match);
}

void FigureDialog::accept() {
    // The dialog stays open after an empty name or a failed write. writeFigure answers with an
    // empty string on success and with the problem otherwise, and a failure is also logged.
    const QString name = fileName();
    if (name.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Choose a file for the figure."));
        return;
    }
    FigureContent figure = content;
    figure.title = title();
    const QString problem = writeFigure(figure, name, page());
    if (!problem.isEmpty()) {
        logToConsole(QStringLiteral("Unable to save the figure to %1: %2").arg(name, problem));
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The figure could not be saved.\n\n%1").arg(problem));
        return;
    }
    // The last choices change only once the file exists; the folder is stored as an absolute path.
    LastChoice& last = lastChoice();
    last.page = page();
    last.folder = QFileInfo(name).absolutePath();
    last.format = figureFormatOf(name);
    logToConsole(QStringLiteral("Figure saved to %1").arg(name));
    QDialog::accept();
}

FigureContent figureContentOf(const CrossSection& window) {
    // A window with no document is drawn from an empty local document. The second profile is added
    // only when the window shows it.
    const FigureLine line{window.getX1(), window.getY1(), window.getX2(), window.getY2()};
    const ProjectDocument none;
    const ProjectDocument* document = window.document();
    FigureContent content = figureContentOf(document ? *document : none, window.getObservationSet(),
                                            line, window.shownXmin(), window.shownXmax());
    content.title = window.titleText();
    if (window.showsSecondProfile())
        content.second = figureProfileOf(*window.getSecondSet(), line);
    return content;
}

void saveFigureThroughDialog(CrossSection* window) {
    // With no window, nothing happens. The offered name is the set name, or "cross-section", with
    // the last format's suffix, placed in the last folder or the current directory.
    if (!window)
        return;
    FigureContent content = figureContentOf(*window);
    const LastChoice& last = lastChoice();
    const QString folder = last.folder.isEmpty() ? QDir::currentPath() : last.folder;
    const QString base =
        content.setName.isEmpty() ? QStringLiteral("cross-section") : content.setName;
    const QString name = QDir(folder).filePath(base + QLatin1Char('.') + figureSuffix(last.format));
    FigureDialog dialog(window, std::move(content), name);
    // The result is not needed, because accept writes the figure itself.
    dialog.exec();
}
