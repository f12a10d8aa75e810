// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/files/filesuffix.h"
#include "gui/crosssection/crosssection.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

void MainWindow::newSlot() {
    if (settleUnsavedWork(
            QStringLiteral("Do you want to save your changes before starting a new project?")))
        clearModel();
}

// The file dialog is built first, but unsaved work is settled before it is shown, so a Cancel on
// the prompt returns without ever asking for a file.
void MainWindow::openSlot() {
    QFileDialog dialog(this, QStringLiteral("Open Project"));
    if (!settleUnsavedWork(
            QStringLiteral("Do you want to save your work before opening another project?")))
        return;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Project files (*.gravproj)"));
    // The open project goes only once another one is chosen and is really a project.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // checkProjectFile tells the user itself why the file was refused, so here the open project is
    // simply left as it is.
    if (!checkProjectFile(path))
        return;
    // The model is emptied first so that readProjectFile builds the new project into an empty
    // document and does not add to the current one.
    clearModel();
    readProjectFile(path);
}

void MainWindow::saveSlot() {
    saveProject();
}

void MainWindow::saveAsSlot() {
    saveProjectAs();
}

// The window closes only when settleUnsavedWork lets the caller go on; an ignored event keeps the
// application open with its work.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (settleUnsavedWork(QStringLiteral("Do you want to save your project before exiting?")))
        event->accept();
    else
        event->ignore();
}

// With no current file yet, the save goes through the Save As dialog. The result tells whether a
// file was written.
bool MainWindow::saveProject() {
    if (!currentProjectFile.isEmpty())
        return writeProject(currentProjectFile);
    return saveProjectAs();
}

bool MainWindow::saveProjectAs() {
    QFileDialog dialog(this, QStringLiteral("Save Project As..."));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    dialog.setNameFilter(QStringLiteral("Project files (*.gravproj)"));
    // A cancelled dialog writes nothing and returns false, so a pending close or open also stops.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return writeProject(
        withSuffix(dialog.selectedFiles().constFirst(), QStringLiteral(".gravproj")));
}

// True when the caller may go on: the work is saved, was just saved, or is to be discarded.
// A cancelled or failed save keeps the work, so the caller stops.
bool MainWindow::settleUnsavedWork(const QString& informativeText) {
    if (isSaved())
        return true;
    QMessageBox box(this);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("You have unsaved work."));
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Save is the default button, so pressing Enter saves rather than discards.
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // A save that falls through to Save As and is cancelled there returns false, so the caller
        // stops as it would on Cancel.
        return saveProject();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

// Named after the whole base name: "model.v1.gravproj" and "model.v2.gravproj" each keep a
// layout of their own.
QString MainWindow::settingsFilePath() const {
    // The file sits in the current directory. With no current project the base name is empty and
    // the name is just ".ini".
    return QDir::current().filePath(QFileInfo(currentProjectFile).completeBaseName() +
                                    QStringLiteral(".ini"));
}

void MainWindow::writeWindowSettings() {
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("mwsize"), size());
    settings.setValue(QStringLiteral("mwpos"), pos());
    settings.setValue(QStringLiteral("mwstate"), saveState(0));
    // Cross sections are keyed by their position, as in "crosssection0splitterstate". The restore
    // pairs each section with whatever was saved at the same position.
    for (size_t i = 0; i < crossSections.size(); ++i) {
        const CrossSection* cs = crossSections[i];
        const QString key = QStringLiteral("crosssection%1").arg(i);
        if (const QWidget* container = cs->getContainerWindow())
            settings.setValue(key + QStringLiteral("geometry"), container->saveGeometry());
        settings.setValue(key + QStringLiteral("splitterstate"), cs->saveSplitterState());
        // Written only when set, so that a layout without it keeps its file as it was.
        if (cs->getExaggeration() != 1.0)
            settings.setValue(key + QStringLiteral("exaggeration"), cs->getExaggeration());
        else
            settings.remove(key + QStringLiteral("exaggeration"));
    }
}

// Only the main window's size, position and state are set here; the cross sections get theirs in
// restoreCrossSectionLayout once they exist.
void MainWindow::restoreWindowLayout() {
    const QString path = settingsFilePath();
    // Without a settings file the window keeps its current layout.
    if (!QFileInfo::exists(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    if (settings.contains(QStringLiteral("mwsize")))
        resize(settings.value(QStringLiteral("mwsize")).toSize());
    if (settings.contains(QStringLiteral("mwpos")))
        move(settings.value(QStringLiteral("mwpos")).toPoint());
    if (settings.contains(QStringLiteral("mwstate")))
        restoreState(settings.value(QStringLiteral("mwstate")).toByteArray(), 0);
}

void MainWindow::restoreCrossSectionLayout() {
    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    for (size_t i = 0; i < crossSections.size(); ++i) {
        CrossSection* cs = crossSections[i];
        const QString key = QStringLiteral("crosssection%1").arg(i);
        const QString geometryKey = key + QStringLiteral("geometry");
        if (settings.contains(geometryKey) && cs->getContainerWindow())
            cs->getContainerWindow()->restoreGeometry(settings.value(geometryKey).toByteArray());
        const QString splitterKey = key + QStringLiteral("splitterstate");
        if (settings.contains(splitterKey))
            cs->restoreSplitterState(settings.value(splitterKey).toByteArray());
        const QString exaggerationKey = key + QStringLiteral("exaggeration");
        bool ok = false;
        // A missing key or a value that is not a number leaves the section's exaggeration as it
        // is; it is not reset to 1.0.
        const double exaggeration = settings.value(exaggerationKey).toDouble(&ok);
        if (settings.contains(exaggerationKey) && ok)
            cs->setExaggeration(exaggeration);
    }
}
