// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/document/offsetrecord.h"
#include "core/fitting/fitbody.h"
#include "core/fitting/livedensityfit.h"
#include "core/model/massitem.h"
#include "gui/fitting/densityfitdialog.h"
#include "gui/fitting/fittedsteps.h"
#include "gui/fitting/geometryfitdialog.h"

#include <algorithm>

void MainWindow::fitDensitiesSlot() {
    // Modeless, so the user can look at the cross sections (and drag in them) meanwhile.
    auto* dialog = new DensityFitDialog(&doc, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// Modeless and deleted on close, like the density fit.
void MainWindow::fitGeometrySlot() {
    auto* dialog = new GeometryFitDialog(&doc, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

// Both apply functions hand the document to the shared fitted-step code.
void MainWindow::applyFittedValues(const std::vector<MassItem*>& targets,
                                   const std::vector<double>& values,
                                   std::optional<double> fittedOffset,
                                   const FittedRegional& regional) {
    ::applyFittedValues(doc, targets, values, fittedOffset, regional);
}

void MainWindow::applyFittedGeometry(const std::vector<MassItem*>& targets,
                                     const std::vector<FitBody>& bodies,
                                     std::optional<double> fittedOffset,
                                     const FittedRegional& regional) {
    ::applyFittedGeometry(doc, targets, bodies, fittedOffset, regional);
}

// Any fit may register, replacing the one before; clearing takes effect only when the owner is the
// registered fit, so a closing dialog cannot clear another dialog's fit. While a fit is registered
// the document calls runLiveDensityFit after each cache update; clearing removes that hook.
void MainWindow::setLiveDensityFit(LiveDensityFit* fit, const LiveDensityFit* owner) {
    if (!fit && liveFit != owner)
        return;
    liveFit = fit;
    if (liveFit)
        doc.setAfterCacheUpdate([this] { runLiveDensityFit(); });
    else
        doc.setAfterCacheUpdate({});
}

void MainWindow::runLiveDensityFit() {
    if (!liveFit)
        return;
    // No update means nothing is set this time.
    const std::optional<LiveDensityFit::Update> update = liveFit->refit();
    if (!update)
        return;
    // The fitted offsets are followed before the bodies' values.
    if (update->offsets)
        doc.followOffsetChange(*update->offsets);
    // Items and values pair by index; extra entries on either side are ignored.
    const size_t count = std::min(update->items.size(), update->values.size());
    for (size_t k = 0; k < count; ++k) {
        MassItem* item = update->items[k];
        // A body no longer in the document is skipped.
        if (doc.rowOf(item) < 0)
            continue;
        // An entry without a property is taken as a density.
        const FittedProperty property =
            k < update->properties.size() ? update->properties[k] : FittedProperty::density;
        const double before = PropertyFit::valueOf(*item, property);
        const double after = update->values[k];
        // An unchanged value sets nothing, so no change notice follows.
        if (before == after)
            continue;
        // The document ignores the item's own notification while its hook runs.
        PropertyFit::setValue(*item, property, after);
        // A density change is followed with its old and new value; any other property counts as a
        // magnetization change.
        if (property == FittedProperty::density)
            doc.followValueChange(item, before, after);
        else
            doc.followMagnetizationChange(item);
    }
}
