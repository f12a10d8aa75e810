// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/observations/saveresultsui.h"

#include "core/files/filesuffix.h"
#include "core/observations/resultsformatter.h"
#include "core/support/console.h"
#include "gui/observations/observationset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QTextEdit>
#include <QTextStream>

SaveResultsUI::SaveResultsUI(QWidget* parent, ObservationSet* set)
    : QDialog(parent), observationSet(set) {
    // The dialog deletes itself once it is closed, including when the destruction of its set
    // closes it, so other code should not hold a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    form.setupUi(this);
    connect(form.cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    connect(form.savebutton, &QPushButton::clicked, this, &SaveResultsUI::saveSlot);
    // Every input that changes the file text rebuilds the preview straight away. This keeps
    // outputText, which writeResults saves, in step with what is shown.
    for (QLineEdit* field : {form.header, form.otherstring, form.nodata})
        connect(field, &QLineEdit::textChanged, this, &SaveResultsUI::updatePreview);
    for (QRadioButton* button : {form.tab, form.semicolon, form.comma, form.space, form.other})
        connect(button, &QRadioButton::clicked, this, &SaveResultsUI::updatePreview);
    for (QCheckBox* box : {form.distancecolumn, form.residualcolumn})
        connect(box, &QCheckBox::toggled, this, &SaveResultsUI::updatePreview);
    connect(form.distancesection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SaveResultsUI::updatePreview);
    // The dialog starts with no sections, so the distance column is disabled and unchecked. This
    // already runs updatePreview before the header and nodata text are filled in, which is why
    // updatePreview runs again at the end.
    setSections({});
    if (set) {
        // The dialog shows nothing worth keeping once its set is gone; closing it also ends
        // any chance of reading the destroyed set.
        connect(set, &QObject::destroyed, this, &QDialog::close);
        form.header->setText(ResultsFormatter::defaultHeader(set->getField(), set->getName()));
    }
    // This is the default text written for missing values. The user can change it, and the preview
    // follows.
    form.nodata->setText(QStringLiteral("-999999"));
    updatePreview();
}

// The buttons are tested in a fixed order and the first checked one wins. With none checked the
// delimiter falls back to a tab, and "other" uses its text exactly as typed, even when that is
// empty or longer than one character.
QString SaveResultsUI::currentDelimiter() const {
    if (form.tab->isChecked())
        return QStringLiteral("\t");
    if (form.semicolon->isChecked())
        return QStringLiteral(";");
    if (form.comma->isChecked())
        return QStringLiteral(",");
    if (form.space->isChecked())
        return QStringLiteral(" ");
    if (form.other->isChecked())
        return form.otherstring->text();
    return QStringLiteral("\t");
}

void SaveResultsUI::updatePreview() {
    outputText.clear();
    std::vector<double> modeled;
    std::vector<Point3D> points;
    std::vector<double> empirical;
    // Once the set has been destroyed the QPointer is null: the lists stay empty and the field
    // defaults to gravity, so the formatter receives no stations.
    if (observationSet) {
        points = observationSet->pointList();
        empirical = observationSet->empiricalList();
        modeled.reserve(points.size());
        // Modeled values are fetched by index, one for each point, so `modeled` is exactly as long
        // as `points`.
        for (int i = 0; i < static_cast<int>(points.size()); ++i)
            modeled.push_back(observationSet->getModeledGravity(i));
    }
    ResultsFormatter::ExtraColumns extra;
    extra.residual = form.residualcolumn->isChecked();
    const int section = form.distancesection->currentIndex();
    // Distances are only added when the box is ticked and the combo index points into `sections`.
    // An empty combo reports −1, which fails the `section >= 0` test.
    if (form.distancecolumn->isChecked() && section >= 0 &&
        section < static_cast<int>(sections.size()))
        extra.distances = sections[static_cast<size_t>(section)].distances;
    outputText = ResultsFormatter::format(
        form.header->text(), currentDelimiter(), form.nodata->text(), points, empirical, modeled,
        extra, observationSet ? observationSet->getField() : FieldKind::gravity);
    form.preview->setPlainText(outputText);
}

void SaveResultsUI::setSections(std::vector<SectionDistances> offered) {
    sections = std::move(offered);
    {
        // Blocking signals stops every clear() and addItem() from firing currentIndexChanged and
        // rebuilding the preview. Instead a single updatePreview runs at the end.
        const QSignalBlocker blocker(form.distancesection);
        form.distancesection->clear();
        for (const SectionDistances& section : sections)
            form.distancesection->addItem(section.name);
    }
    const bool any = !sections.empty();
    form.distancecolumn->setEnabled(any);
    form.distancesection->setEnabled(any);
    // With nothing on offer, the tick is removed so that a stale check cannot later ask for
    // distances.
    if (!any)
        form.distancecolumn->setChecked(false);
    form.distancecolumn->setToolTip(any ? QString()
                                        : QStringLiteral("Open a cross section to add the "
                                                         "distance along its line."));
    updatePreview();
}

// For example, "results" gets ".txt" appended while "results.csv" is kept. Any existing suffix
// counts, so "my.results" is also left unchanged.
QString SaveResultsUI::withTxtSuffix(const QString& fileName) {
    // A suffix the user typed names the format they want ("results.csv").
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return withSuffix(fileName, QStringLiteral(".txt"));
}

bool SaveResultsUI::writeResults(const QString& fileName) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit(). That is what
    // leaves an existing file untouched when writing fails.
    QSaveFile file(withTxtSuffix(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << outputText;
    // The stream is flushed before its status is checked, so errors from buffered text are caught
    // here.
    out.flush();
    if (out.status() != QTextStream::Ok) {
        // After cancelWriting(), commit() discards the temporary file instead of replacing the
        // target.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void SaveResultsUI::saveSlot() {
    // When the set is gone there is nothing to save, and the slot returns without any message.
    if (!observationSet)
        return;
    QFileDialog dialog(this, QStringLiteral("Save Results"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Text file (*.txt)"), QStringLiteral("CSV file (*.csv)"),
                           QStringLiteral("Any file (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Only the first selected file is used.
    const QString chosen = dialog.selectedFiles().constFirst();
    if (!saveResultsTo(chosen))
        return;
    // The job is done: the dialog goes, and the main window keeps a word of what was written.
    if (auto* mainWindow = qobject_cast<QMainWindow*>(parentWidget())) {
        // The wording follows the count: 1 gives "1 station", 3 gives "3 stations".
        const int stations = observationSet->getNumberOfPoints();
        mainWindow->statusBar()->showMessage(
            QStringLiteral("%1 written to %2")
                .arg(stations == 1 ? QStringLiteral("1 station")
                                   : QStringLiteral("%1 stations").arg(stations),
                     withTxtSuffix(chosen)));
    }
    accept();
}

bool SaveResultsUI::saveResultsTo(const QString& fileName) {
    if (writeResults(fileName))
        return true;
    // The user is looking at this dialog, not at the log, so a failed write is said here.
    const QString message =
        QStringLiteral("Could not save results to %1").arg(withTxtSuffix(fileName));
    // The same message goes to the log and to a warning box in front of this dialog.
    logToConsole(message);
    QMessageBox::warning(this, QStringLiteral("Save Results"), message);
    return false;
}
