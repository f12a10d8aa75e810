// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/support/failurereport.h"
#include "core/support/numbertext.h"
#include "gui/crosssection/crosssection.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"
#include "gui/observations/saveresultsui.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
// Returns true only for Yes; No, Escape or closing the box keeps the set.
bool askToRemoveAnchorSet() {
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setText(QStringLiteral(
        "Your model's offset is currently anchored to this observation set. If you remove this "
        "observation set, a best-fit offset will be applied. (You can edit your offset "
        "parameters from Model->Offset options)"));
    box.setInformativeText(QStringLiteral("Remove this observation set?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Keeping the set is the harmless answer for a stray Return.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

std::vector<ObservationSet*> MainWindow::getObservationSets() const {
    // Every set this window's document holds came in through addObservationSet.
    return observationSetsOf(&doc);
}

// Yields null both when no anchor is stored and when the stored anchor is a station set that is
// not an ObservationSet.
ObservationSet* MainWindow::getAnchorSet() const {
    return dynamic_cast<ObservationSet*>(doc.anchorSet());
}

// The document's insert and remove signals come in pairs, and each pair is forwarded to the
// matching begin/end call of the mass list model so views never see a half-changed row count. The
// clear pair works the same way: aboutToClear reaches beginRemoveAllItems through
// releaseViewsOfModel, and cleared ends it.
void MainWindow::connectDocument() {
    connect(&doc, &ProjectDocument::massItemAboutToBeInserted, &massIndexModel,
            &MassIndexModel::beginInsertItem);
    // The row from the signal indexes doc.massItems() directly, so the item must already be in the
    // document when massItemInserted fires; its name is then written into the model row just
    // ended.
    connect(&doc, &ProjectDocument::massItemInserted, this, [this](int row) {
        massIndexModel.endInsertItem();
        massIndexModel.setData(massIndexModel.index(row),
                               doc.massItems()[static_cast<size_t>(row)]->getName(), Qt::EditRole);
    });
    connect(&doc, &ProjectDocument::massItemAboutToBeRemoved, &massIndexModel,
            &MassIndexModel::beginRemoveItem);
    connect(&doc, &ProjectDocument::massItemRemoved, &massIndexModel,
            &MassIndexModel::endRemoveItem);
    connect(&doc, &ProjectDocument::massItemChanged, &massIndexModel, &MassIndexModel::itemChanged);
    connect(&doc, &ProjectDocument::stationSetAdded, this, &MainWindow::stationSetAdded);
    connect(&doc, &ProjectDocument::stationSetRemoved, this, &MainWindow::stationSetRemoved);
    // A moved offset only changes the residuals shown in the tables, while a changed offset also
    // redraws every section through pushUiGravityUpdate.
    connect(&doc, &ProjectDocument::offsetMoved, this, &MainWindow::refreshObservationSetTables);
    connect(&doc, &ProjectDocument::offsetChanged, this, &MainWindow::pushUiGravityUpdate);
    connect(&doc, &ProjectDocument::contentChanged, this, &MainWindow::refreshCrossSections);
    connect(&doc, &ProjectDocument::aboutToClear, this, &MainWindow::releaseViewsOfModel);
    connect(&doc, &ProjectDocument::cleared, &massIndexModel, &MassIndexModel::endRemoveAllItems);
}

void MainWindow::addMassItem(MassItem* mi) {
    doc.add(mi);
}

// Dispatches on the body's dynamic type to the editor of one of the four known kinds; a body of
// any other type gets no editor and nothing happens.
void MainWindow::editMassItemSlot() {
    const int row = currentMassRow();
    if (row < 0)
        return;
    MassItem* item = doc.massItems()[static_cast<size_t>(row)];
    if (auto* sphere = dynamic_cast<SphereItem*>(item))
        editSphereItemSlot(sphere);
    else if (auto* cylinder = dynamic_cast<CylinderItem*>(item))
        editCylinderItemSlot(cylinder);
    else if (auto* cloud = dynamic_cast<CloudItem*>(item))
        editCloudItemSlot(cloud);
    else if (auto* prism = dynamic_cast<PolygonPrismItem*>(item))
        editPolygonPrismItemSlot(prism);
}

void MainWindow::removeMassItemSlot() {
    const int row = currentMassRow();
    if (row < 0)
        return;
    removeMassItemAt(row);
}

// The row must be a valid index into doc.massItems(); the display name is read before the removal
// because afterwards that row holds another body or none.
void MainWindow::removeMassItemAt(int row) {
    // The step keeps the body, so that undo brings back the very same object; no question is
    // asked, but the user learns how to get it back.
    const QString name = ProjectDocument::displayName(doc.massItems()[static_cast<size_t>(row)]);
    doc.remove(row);
    // The message stays in the status bar for 8000 ms, unless another message replaces it sooner.
    statusBar()->showMessage(
        QStringLiteral("Removed \u201c%1\u201d \u2014 Ctrl+Z to undo").arg(name), 8000);
}

void MainWindow::sendMassItemUpSlot() {
    const int row = currentMassRow();
    // Row 0 cannot go higher, and -1 means nothing is selected, so both stop here.
    if (row <= 0)
        return;
    doc.moveUp(row);
}

void MainWindow::sendMassItemDownSlot() {
    const int row = currentMassRow();
    // The last row cannot go lower: with 3 bodies, row 2 gives 2 + 1 >= 3 and the slot returns.
    if (row < 0 || row + 1 >= static_cast<int>(doc.massItems().size()))
        return;
    doc.moveDown(row);
}

void MainWindow::duplicateMassItemSlot() {
    const int row = currentMassRow();
    if (row < 0)
        return;
    doc.duplicate(row);
}

void MainWindow::massItemHasChanged(MassItem* mi) {
    doc.massItemHasChanged(mi);
}

void MainWindow::massItemNameHasChanged(MassItem* mi) {
    doc.massItemNameHasChanged(mi);
}

// Updating a section may close it and take it off crossSections, so the loop walks a copy and
// skips any section no longer listed. The tables are refreshed last, after every section.
void MainWindow::pushUiGravityUpdate() {
    const QuietViews quiet(this);
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections) {
        // Without this check a section closed during an earlier iteration would be used after it
        // left the list.
        if (std::find(crossSections.begin(), crossSections.end(), section) == crossSections.end())
            continue;
        section->updateCrossSection();
        section->updateControls();
    }
    refreshObservationSetTables();
}

// Ownership of os passes to this method. With no frame to set it goes straight to the document;
// otherwise the unique_ptr keeps it until addInFrame accepts it.
void MainWindow::addObservationSet(ObservationSet* os) {
    // A first import in map coordinates names the project's frame: one step with the set, so
    // that undo takes both back.
    const QString frame = os ? os->frameToSet() : QString();
    if (frame.isEmpty()) {
        doc.add(os);
        return;
    }
    // If addInFrame reports a problem, the set is deleted when this pointer leaves scope, after
    // its name has gone into the failure report.
    std::unique_ptr<ObservationSet> set(os);
    const QString problem = doc.addInFrame(set.get(), frame);
    if (problem.isEmpty())
        set.release();
    else
        reportFailure(QStringLiteral("The set \u201c%1\u201d was not added: %2")
                          .arg(set->getName(), problem));
}

// Only ObservationSets get a list entry; other station sets are ignored here. The entry is linked
// both ways, from the set and in observationSetEntries, so either side can find the other.
void MainWindow::stationSetAdded(StationSet* added) {
    auto* set = dynamic_cast<ObservationSet*>(added);
    if (!set)
        return;
    auto* entry = new QListWidgetItem(set->indexText());
    // The entry goes at the set's position in the document; a negative index from indexOf puts it
    // at the top.
    observationSetList.insertItem(std::max(0, doc.indexOf(set)), entry);
    set->setListItem(entry);
    observationSetEntries.insert(entry, set);
    // An undone removal brings a set back; the sections offer it again, and those that showed
    // it show it again.
    const QuietViews quiet(this);
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections)
        section->observationSetAdded(set);
}

// The dialog allows several files, but only the first selected one is read. A set that fails the
// check below is deleted when the unique_ptr leaves scope, yet its read failures are still posted
// and the combos are still refreshed.
void MainWindow::createObservationSetFileSlot() {
    QFileDialog dialog(this, QStringLiteral("Open Observation Set"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    FailureCollector failures;
    auto set = std::make_unique<ObservationSet>(path, this);
    // A file without a station or without a name is no set: it is not listed at all.
    if (set->isInitialized() && set->isLoaded())
        addObservationSet(set.release());
    FailureNotice::post(this, QStringLiteral("Problems reading the station file %1").arg(path),
                        failures);
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections)
        section->updateObservationSetCombo();
}

// The failure notice is posted before the result is checked, so read problems are shown even when
// the reload did not go through.
void MainWindow::reloadObservationSetSlot() {
    ObservationSet* set = currentObservationSet();
    if (!set)
        return;
    FailureCollector failures;
    const bool reloaded = doc.reload(set);
    FailureNotice::post(
        this, QStringLiteral("Problems reloading the set \"%1\"").arg(set->getName()), failures);
    if (!reloaded)
        return;
    // The file's name line may have changed: every chooser shows the name anew.
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections)
        section->updateObservationSetCombo();
}

// The prompt repeats until the user enters a positive number, leaves the text empty or cancels.
// Cancel leaves the noise unchanged, empty stores 0 for no noise, and a valid value is converted
// from display units before it is stored.
void MainWindow::editObservationSetNoiseSlot() {
    ObservationSet* set = currentObservationSet();
    if (!set)
        return;
    const FieldKind field = set->getField();
    const QString unit = fieldUnitLabel(field);
    // A noise of 0 or below is shown as an empty field; a positive one appears in display units
    // with 6 significant digits.
    const QString shown = set->getNoise() > 0.0
                              ? QString::number(fieldToDisplay(field, set->getNoise()), 'g', 6)
                              : QString();
    // The text the user typed stays in the field when the prompt is repeated after a rejected
    // value.
    QString text = shown;
    for (;;) {
        bool accepted = false;
        text = QInputDialog::getText(
            this, QStringLiteral("Noise of \u201c%1\u201d").arg(set->getName()),
            QStringLiteral("Standard deviation of the data in %1 (empty: none). Fits weigh the "
                           "set's stations by one over it and show \u03c7\u00b2/N.")
                .arg(unit),
            QLineEdit::Normal, text, &accepted);
        if (!accepted)
            return;
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) {
            doc.changeNoise(set, 0.0);
            return;
        }
        // Input such as "abc" or "0" fails here and leads to the warning; "2.5" is converted with
        // fieldFromDisplay and stored.
        const std::optional<double> value = parseFiniteNumber(trimmed);
        if (value && *value > 0.0) {
            doc.changeNoise(set, fieldFromDisplay(field, *value));
            return;
        }
        QMessageBox::warning(this, QStringLiteral("Noise"),
                             QStringLiteral("The noise must be a number above 0 in %1, or empty "
                                            "for none.")
                                 .arg(unit));
    }
}

void MainWindow::locateObservationSetFileSlot() {
    ObservationSet* set = currentObservationSet();
    if (!set)
        return;
    // The dialog opens in the folder of the set's current source file.
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Locate the station file of \u201c%1\u201d").arg(set->getName()),
        QFileInfo(set->getSource()).absolutePath());
    if (!path.isEmpty())
        locateObservationSetFile(set, path);
}

// Read failures are posted whether or not the set was located; the combos are refreshed only on
// success. The result is returned so callers can act on it.
bool MainWindow::locateObservationSetFile(ObservationSet* set, const QString& path) {
    FailureCollector failures;
    const bool located = doc.locate(set, path);
    FailureNotice::post(this, QStringLiteral("Problems reading the station file %1").arg(path),
                        failures);
    if (located)
        for (CrossSection* section : std::vector<CrossSection*>(crossSections))
            section->updateObservationSetCombo();
    return located;
}

// The set comes from the current list entry; if there is no entry or it is not in the map, nothing
// happens.
void MainWindow::removeObservationSetSlot() {
    QListWidgetItem* entry = observationSetList.currentItem();
    ObservationSet* set = observationSetEntries.value(entry, nullptr);
    if (!set)
        return;
    // Only an offset that really is anchored here is at stake; a stored anchor of another
    // mode is just forgotten with the set below, and that mode stays.
    const bool anchored = set == doc.anchorSet() && doc.offsetType() == anchor;
    if (anchored && !askToRemoveAnchorSet())
        return;
    // The switch to a best fit and the removal are one step; the step keeps the set, so that
    // undo brings back the very same object.
    doc.beginMacro(QStringLiteral("Remove \u201c%1\u201d").arg(set->getName()));
    if (anchored)
        setOffsetType(bestfit);
    doc.remove(set);
    doc.endMacro();
}

// Undoes everything stationSetAdded set up: the list entry is taken out and deleted, the map entry
// dropped, and the set's link to it cleared. The set's table is closed and each section is told of
// the removal.
void MainWindow::stationSetRemoved(StationSet* removed) {
    auto* set = dynamic_cast<ObservationSet*>(removed);
    if (!set)
        return;
    QListWidgetItem* entry = set->getListItem();
    if (entry) {
        // takeItem detaches the entry from the list; deleting it afterwards frees it.
        delete observationSetList.takeItem(observationSetList.row(entry));
        observationSetEntries.remove(entry);
    }
    set->setListItem(nullptr);
    set->closeTable();
    // The history keeps the set for an undo; its export dialogs go now all the same.
    for (SaveResultsUI* dialog : findChildren<SaveResultsUI*>())
        if (dialog->getObservationSet() == set)
            dialog->close();
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections)
        section->observationSetRemoved(set);
}

// A set has at most one open table, so the method returns if one is already open.
void MainWindow::openObservationSetTable() {
    ObservationSet* set = currentObservationSet();
    if (!set || set->getTable())
        return;
    auto* table = new ObservationSetTable(this);
    const QSize tableSize = table->size();
    QMdiSubWindow* window = workspace.addSubWindow(table);
    // The workspace would size the window to the cells' hint; the table keeps its own size.
    window->resize(window->sizeHint() - table->sizeHint() + tableSize);
    set->setTable(table, window);
    table->setObservationSet(set);
    window->show();
}

// Sections are torn down before the document is cleared. crossSections is emptied first by the
// swap, so code that runs while the sections close sees no sections, and releasingSections is true
// for that time.
void MainWindow::clearModel() {
    releasingSections = true;
    std::vector<CrossSection*> sections;
    sections.swap(crossSections);
    for (CrossSection* section : sections) {
        // QPointer turns into null if the object is deleted, for example when closing the
        // container or deleting it also deletes the section. The deletes below then act on null
        // and do nothing.
        const QPointer<CrossSection> alive(section);
        const QPointer<QWidget> container(section->getContainerWindow());
        section->closeContainerWindow();
        // Closing only schedules the deletion; a section must not outlive the sets and
        // items released below, so whatever is still there goes now.
        delete container.data();
        delete alive.data();
    }
    releasingSections = false;

    // Clearing emits aboutToClear and cleared, which release the views and finish the reset of the
    // mass list model.
    doc.clear();

    // A cleared model counts as saved and has no project file.
    setSaved(true);
    setCurrentProjectFile(QString());
}

// Runs on aboutToClear, while the sets still exist, so their tables and list links can be released
// before the document drops them. The model's remove-all is begun here and ended by the cleared
// signal.
void MainWindow::releaseViewsOfModel() {
    for (ObservationSet* set : getObservationSets()) {
        set->closeTable();
        set->setListItem(nullptr);
    }
    observationSetEntries.clear();
    observationSetList.clear();
    massIndexModel.beginRemoveAllItems();
}

MassItem* MainWindow::selectedBody() const {
    const int row = currentMassRow();
    return row < 0 ? nullptr : doc.massItems()[static_cast<size_t>(row)];
}

// A body not in the document gives a row of -1 and clears the current index, so nothing is
// selected.
void MainWindow::selectBody(MassItem* item) {
    const int row = doc.rowOf(item);
    QItemSelectionModel* selection = massList.selectionModel();
    if (row < 0)
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    else
        selection->setCurrentIndex(massIndexModel.index(row), QItemSelectionModel::ClearAndSelect);
}

// Only repaints the scenes; the sections' data are not recomputed.
void MainWindow::selectionMoved() {
    for (CrossSection* section : crossSections)
        section->getScene()->update();
}

// Returns -1 when there is no current index, or when it points beyond the document's bodies; every
// slot here relies on that check before indexing.
int MainWindow::currentMassRow() const {
    const QModelIndex current = massList.currentIndex();
    if (!current.isValid() || current.row() >= static_cast<int>(doc.massItems().size()))
        return -1;
    return current.row();
}

// Null when no entry is current or the current entry is not in observationSetEntries.
ObservationSet* MainWindow::currentObservationSet() const {
    return observationSetEntries.value(observationSetList.currentItem(), nullptr);
}

void MainWindow::refreshCrossSections() {
    const QuietViews quiet(this);
    // A section may close itself while refreshing; only those still open are asked.
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections) {
        if (std::find(crossSections.begin(), crossSections.end(), section) != crossSections.end())
            section->updateCrossSection();
    }
}

void MainWindow::refreshObservationSetTables() {
    // The tables were refilled by the cache operations, still with the old offset.
    for (ObservationSet* set : getObservationSets())
        set->updateTable();
}
