/*
 * Keeps the window's three registries in step: the mass bodies with their index model, the
 * observation sets with their list entries, and the open cross sections. A body's row in massItems
 * is also its column in every set's gravity-effect cache. Each insert, removal or swap is
 * therefore mirrored into each set at the same row, and then the offset is recalculated and the
 * sections redrawn. Removed bodies and sets are deleted here. Loops over sections walk a copy,
 * because a section may close itself meanwhile.
 */
#include "app/mainwindow.h"

#include "crosssection/crosssection.h"
#include "model/clouditem.h"
#include "model/cylinderitem.h"
#include "model/massitem.h"
#include "model/polygonprismitem.h"
#include "model/sphereitem.h"
#include "observations/observationset.h"
#include "observations/observationsettable.h"

#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {
// The item's index in the list, or -1 when it is not there.
int rowOf(const std::vector<MassItem*>& items, const MassItem* item) {
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// True only on an explicit Yes.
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

void MainWindow::addMassItem(MassItem* mi) {
    if (!mi)
        return;
    // The new body goes at the end, so its row is the old count, e.g. three bodies give row 3.
    const int row = static_cast<int>(massItems.size());
    // The model is told before and after the vector changes, so attached views never see a row
    // count that disagrees with massItems.
    massIndexModel.beginInsertItem(row);
    massItems.push_back(mi);
    massIndexModel.endInsertItem();
    massIndexModel.setData(massIndexModel.index(row), mi->getName(), Qt::EditRole);
    // Each set adds a cache column at that row; the offset and the cross sections are not
    // refreshed here.
    for (ObservationSet* set : observationSets)
        set->addMassItemGravityEffect(row);
    setSaved(false);
}

void MainWindow::editMassItemSlot() {
    const int row = currentMassRow();
    if (row < 0)
        return;
    MassItem* item = massItems[static_cast<size_t>(row)];
    // Dispatches on the dynamic type; a body of none of these four kinds opens no editor.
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
    // Released only when the slot returns, after every cache and cross section has let go.
    const std::unique_ptr<MassItem> released(massItems[static_cast<size_t>(row)]);
    massIndexModel.beginRemoveItem(row);
    massItems.erase(massItems.begin() + row);
    massIndexModel.endRemoveItem();
    // Each set drops the column at the row the body had before the erase.
    for (ObservationSet* set : observationSets)
        set->removeMassItemGravityEffect(row);
    recalculateOffset();
    refreshCrossSections();
    setSaved(false);
}

void MainWindow::sendMassItemUpSlot() {
    const int row = currentMassRow();
    // Row 0 has no neighbour above, and no selection gives -1.
    if (row <= 0)
        return;
    swapMassItems(row - 1, row);
}

void MainWindow::sendMassItemDownSlot() {
    const int row = currentMassRow();
    if (row < 0 || row + 1 >= static_cast<int>(massItems.size()))
        return;
    swapMassItems(row, row + 1);
}

void MainWindow::swapMassItems(int upper, int lower) {
    // The two pointers swap in place; each set then recomputes its whole effect cache rather than
    // exchanging two columns.
    std::swap(massItems[static_cast<size_t>(upper)], massItems[static_cast<size_t>(lower)]);
    // The rows keep their places (and the current row stays put); only what they show changes.
    massIndexModel.itemChanged(upper);
    massIndexModel.itemChanged(lower);
    for (ObservationSet* set : observationSets)
        set->calculateGravityEffects();
    recalculateOffset();
    refreshCrossSections();
    setSaved(false);
}

void MainWindow::duplicateMassItemSlot() {
    const int row = currentMassRow();
    if (row < 0)
        return;
    // The copy goes directly below the original, e.g. duplicating row 2 puts the copy at row 3 and
    // moves the old row 3 to row 4.
    const int copyRow = row + 1;
    MassItem* copy = massItems[static_cast<size_t>(row)]->clone();
    massIndexModel.beginInsertItem(copyRow);
    massItems.insert(massItems.begin() + copyRow, copy);
    massIndexModel.endInsertItem();
    massIndexModel.setData(massIndexModel.index(copyRow), copy->getName(), Qt::EditRole);
    for (ObservationSet* set : observationSets) {
        // After adding the column, each set recomputes its whole cache.
        set->addMassItemGravityEffect(copyRow);
        set->calculateGravityEffects();
    }
    recalculateOffset();
    refreshCrossSections();
    setSaved(false);
}

void MainWindow::massItemHasChanged(MassItem* mi) {
    // A body that is not in the list still marks the project unsaved, but no cache is touched.
    const int row = rowOf(massItems, mi);
    if (row >= 0) {
        massIndexModel.itemChanged(row);
        for (ObservationSet* set : observationSets)
            set->updateMassItemGravityEffect(row);
        recalculateOffset();
        refreshCrossSections();
    }
    setSaved(false);
}

// A rename changes no gravity, so only the list row and the section drawings are refreshed.
void MainWindow::massItemNameHasChanged(MassItem* mi) {
    const int row = rowOf(massItems, mi);
    if (row >= 0) {
        massIndexModel.itemChanged(row);
        refreshCrossSections();
    }
    setSaved(false);
}

void MainWindow::pushUiGravityUpdate() {
    // Walks a copy and skips sections that have left the list during an earlier update.
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections) {
        if (std::find(crossSections.begin(), crossSections.end(), section) == crossSections.end())
            continue;
        section->updateCrossSection();
        section->updateControls();
    }
    refreshObservationSetTables();
}

void MainWindow::addObservationSet(ObservationSet* os) {
    if (!os)
        return;
    observationSets.push_back(os);
    // The list widget holds the entry; observationSetEntries maps it back to its set for the
    // selection slots.
    auto* entry = new QListWidgetItem(os->getName(), &observationSetList);
    os->setListItem(entry);
    observationSetEntries.insert(entry, os);
    // A best fit runs over every set: one more set can move the offset of all the others.
    if (recalculateOffset())
        refreshCrossSections();
    setSaved(false);
}

void MainWindow::createObservationSetFileSlot() {
    QFileDialog dialog(this, QStringLiteral("Open Observation Set"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A file that does not initialise a set is dropped with its unique_ptr, and nothing is
    // registered.
    auto set = std::make_unique<ObservationSet>(dialog.selectedFiles().first(), this);
    if (!set->isInitialized())
        return;
    addObservationSet(set.release());
    // Every section's set chooser is refilled so the new set can be picked.
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections)
        section->updateObservationSetCombo();
}

void MainWindow::reloadObservationSetSlot() {
    ObservationSet* set = currentObservationSet();
    if (!set)
        return;
    // A failed reread returns before any cache or offset work.
    if (!set->readFile(set->getSource()))
        return;
    set->calculateGravityEffects();
    recalculateOffset();
    refreshCrossSections();
    setSaved(false);
}

void MainWindow::removeObservationSetSlot() {
    QListWidgetItem* entry = observationSetList.currentItem();
    ObservationSet* set = observationSetEntries.value(entry, nullptr);
    if (!set)
        return;
    // Only an offset that really is anchored here is at stake; a stored anchor of another
    // mode is just forgotten with the set below, and that mode stays.
    if (set == anchorSet && offsetType == anchor) {
        if (!askToRemoveAnchorSet())
            return;
        setOffsetType(bestfit);
    }
    // A set that is in the entry map but not in the list is left alone.
    const auto position = std::find(observationSets.begin(), observationSets.end(), set);
    if (position == observationSets.end())
        return;

    // Both are released when the slot returns, after the table and the cross sections let go.
    const std::unique_ptr<ObservationSet> released(set);
    // takeItem removes the entry from the list widget and hands its ownership to this pointer.
    const std::unique_ptr<QListWidgetItem> releasedEntry(
        observationSetList.takeItem(observationSetList.row(entry)));
    set->setListItem(nullptr);
    set->closeTable();
    observationSets.erase(position);
    // Cleared so that no later offset calculation or dialog reaches the deleted set.
    if (anchorSet == set)
        anchorSet = nullptr;
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections)
        section->observationSetRemoved(set);
    observationSetEntries.remove(entry);
    // The best fit (also the one the anchor question switched to) still counted this set.
    if (recalculateOffset())
        refreshCrossSections();
    setSaved(false);
}

void MainWindow::openObservationSetTable() {
    ObservationSet* set = currentObservationSet();
    // A set has at most one table; a set that already has one gets no second.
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

void MainWindow::clearModel() {
    // Each registry is first swapped into a local, so code reached during the deletions sees empty
    // lists.
    std::vector<CrossSection*> sections;
    sections.swap(crossSections);
    for (CrossSection* section : sections) {
        // A QPointer becomes null once its object is gone, so the section and its container are
        // each deleted at most once.
        const QPointer<CrossSection> alive(section);
        const QPointer<QWidget> container(section->getContainerWindow());
        section->closeContainerWindow();
        // Closing only schedules the deletion; a section must not outlive the sets and
        // items released below, so whatever is still there goes now.
        delete container.data();
        delete alive.data();
    }

    std::vector<ObservationSet*> sets;
    sets.swap(observationSets);
    anchorSet = nullptr;
    for (ObservationSet* set : sets) {
        set->closeTable();
        delete set;
    }
    observationSetEntries.clear();
    observationSetList.clear();

    // The index model is reset around the emptying and before the bodies are deleted, so no view
    // reads a deleted body.
    massIndexModel.beginRemoveAllItems();
    std::vector<MassItem*> items;
    items.swap(massItems);
    massIndexModel.endRemoveAllItems();
    for (MassItem* item : items)
        delete item;

    // A cleared model counts as saved and has no project file.
    saved = true;
    updateWindowTitle();
    setCurrentProjectFile(QString());
}

int MainWindow::currentMassRow() const {
    const QModelIndex current = massList.currentIndex();
    // An index past the end of massItems counts as no selection, so callers can index the vector
    // directly.
    if (!current.isValid() || current.row() >= static_cast<int>(massItems.size()))
        return -1;
    return current.row();
}

ObservationSet* MainWindow::currentObservationSet() const {
    // No current entry, or one that is not in the map, gives null.
    return observationSetEntries.value(observationSetList.currentItem(), nullptr);
}

void MainWindow::refreshCrossSections() {
    // A section may close itself while refreshing; only those still open are asked.
    const std::vector<CrossSection*> sections = crossSections;
    for (CrossSection* section : sections) {
        if (std::find(crossSections.begin(), crossSections.end(), section) != crossSections.end())
            section->updateCrossSection();
    }
}

bool MainWindow::recalculateOffset() {
    const double before = gravityOffset;
    calculateGravityOffset();
    // Exact comparison: any change at all reports true, so callers redraw only when the offset
    // moved.
    if (gravityOffset == before)
        return false;
    // The tables were refilled by the cache operations, still with the old offset.
    refreshObservationSetTables();
    return true;
}

void MainWindow::refreshObservationSetTables() {
    for (ObservationSet* set : observationSets)
        set->updateTable();
}
