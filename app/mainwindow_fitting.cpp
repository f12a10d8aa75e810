/*
 * Opens the density and geometry fit dialogs and writes their results into the model. One-off
 * results come in through applyFittedValues and applyFittedGeometry. A live fit registers through
 * setLiveDensityFit, after which every cache update of the document calls runLiveDensityFit. Each
 * target is checked against the document's current body list, so a body removed while a dialog was
 * open is skipped.
 */
#include "app/mainwindow.h"

#include "fitting/densityfitdialog.h"
#include "fitting/fitbody.h"
#include "fitting/geometryfitdialog.h"
#include "fitting/livedensityfit.h"
#include "model/massitem.h"
#include "observations/stationset.h"

#include <algorithm>

namespace {
// A fitted offset is a manual one; stored without recomputing, as the values that follow
// recompute it anyway.
void storeFittedOffset(ProjectDocument& doc, double value) {
    OffsetSettings settings = doc.offsetSettings();
    settings.type = manual;
    settings.manualOffset = value;
    doc.setOffsetSettings(settings);
}
} // namespace

void MainWindow::fitDensitiesSlot() {
    // Modeless, so the user can look at the cross sections (and drag in them) meanwhile.
    auto* dialog = new DensityFitDialog(this);
    // Qt deletes the dialog on close; the slot keeps no pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::fitGeometrySlot() {
    auto* dialog = new GeometryFitDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::applyFittedValues(const std::vector<MassItem*>& targets,
                                   const std::vector<double>& values,
                                   std::optional<double> fittedOffset) {
    if (fittedOffset)
        storeFittedOffset(doc, *fittedOffset);
    const std::vector<MassItem*>& items = doc.massItems();
    // Targets and values are paired by position and the longer vector's extra entries are ignored,
    // e.g. three targets and two values apply two.
    const size_t count = std::min(targets.size(), values.size());
    for (size_t k = 0; k < count; ++k) {
        if (std::find(items.begin(), items.end(), targets[k]) != items.end())
            setFittedValue(*targets[k], values[k]);
    }
    // Announces the offset settings and refreshes the views once more.
    doc.applyOffsetSettings(doc.offsetSettings());
}

void MainWindow::applyFittedGeometry(const std::vector<MassItem*>& targets,
                                     const std::vector<FitBody>& bodies,
                                     std::optional<double> fittedOffset) {
    if (fittedOffset)
        storeFittedOffset(doc, *fittedOffset);
    const std::vector<MassItem*>& items = doc.massItems();
    const size_t count = std::min(targets.size(), bodies.size());
    for (size_t k = 0; k < count; ++k) {
        if (std::find(items.begin(), items.end(), targets[k]) != items.end())
            applyGeometry(*targets[k], bodies[k]);
    }
    doc.applyOffsetSettings(doc.offsetSettings());
}

void MainWindow::setLiveDensityFit(LiveDensityFit* fit, const LiveDensityFit* owner) {
    // A clear is honoured only from the fit that is registered, so one dialog closing cannot
    // unregister another's live fit; any non-null fit replaces the current one.
    if (!fit && liveFit != owner)
        return;
    liveFit = fit;
    if (liveFit)
        doc.setAfterCacheUpdate([this] { runLiveDensityFit(); });
    else
        doc.setAfterCacheUpdate({});
}

void MainWindow::runLiveDensityFit() {
    // Re-entry guard: while it is set, a second call returns at once, so one refit never starts
    // inside another.
    if (!liveFit || applyingLiveFit)
        return;
    applyingLiveFit = true;
    const std::optional<LiveDensityFit::Update> update = liveFit->refit();
    if (update) {
        if (update->offset)
            storeFittedOffset(doc, *update->offset);
        const std::vector<MassItem*>& items = doc.massItems();
        const size_t count = std::min(update->items.size(), update->values.size());
        for (size_t k = 0; k < count; ++k) {
            MassItem* item = update->items[k];
            const auto at = std::find(items.begin(), items.end(), item);
            if (at == items.end())
                continue;
            const double before = fittedValue(*item);
            const double after = update->values[k];
            if (before == after)
                continue;
            // The change notification is swallowed while applyingLiveFit is set.
            setFittedValue(*item, after);
            // The body's index in the document list addresses its gravity column in each station
            // set.
            const int row = static_cast<int>(at - items.begin());
            for (StationSet* set : doc.stationSets()) {
                // A nonzero old value lets the cached column be scaled by the ratio instead of
                // recomputed, e.g. a value going from 200 to 300 scales it by 1.5. From zero there
                // is no ratio, so the column is evaluated anew.
                if (before != 0.0)
                    set->scaleMassItemGravityEffect(row, after / before);
                else
                    set->updateMassItemGravityEffect(row);
            }
        }
    }
    applyingLiveFit = false;
}
