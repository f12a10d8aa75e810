#include "app/mainwindow.h"

#include "fitting/densityfitdialog.h"
#include "fitting/fitbody.h"
#include "fitting/geometryfitdialog.h"
#include "fitting/livedensityfit.h"
#include "model/massitem.h"
#include "observations/observationset.h"

#include <algorithm>

void MainWindow::fitDensitiesSlot() {
    // Modeless, so the user can look at the cross sections while choosing what to fit.
    auto* dialog = new DensityFitDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::applyFittedValues(const std::vector<MassItem*>& targets,
                                   const std::vector<double>& values,
                                   std::optional<double> fittedOffset) {
    // The offset first, so every recomputation below already uses it.
    if (fittedOffset) {
        offsetType = manual;
        manualOffset = *fittedOffset;
    }
    const size_t count = std::min(targets.size(), values.size());
    for (size_t k = 0; k < count; ++k) {
        if (std::find(massItems.begin(), massItems.end(), targets[k]) != massItems.end())
            setFittedValue(*targets[k], values[k]);
    }
    calculateGravityOffset();
    pushUiGravityUpdate();
    setSaved(false);
}

void MainWindow::fitGeometrySlot() {
    auto* dialog = new GeometryFitDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::applyFittedGeometry(const std::vector<MassItem*>& targets,
                                     const std::vector<FitBody>& bodies,
                                     std::optional<double> fittedOffset) {
    if (fittedOffset) {
        offsetType = manual;
        manualOffset = *fittedOffset;
    }
    const size_t count = std::min(targets.size(), bodies.size());
    for (size_t k = 0; k < count; ++k) {
        if (std::find(massItems.begin(), massItems.end(), targets[k]) != massItems.end())
            applyGeometry(*targets[k], bodies[k]);
    }
    calculateGravityOffset();
    pushUiGravityUpdate();
    setSaved(false);
}

void MainWindow::setLiveDensityFit(LiveDensityFit* fit, const LiveDensityFit* owner) {
    if (fit || liveFit == owner)
        liveFit = fit;
}

void MainWindow::runLiveDensityFit() {
    if (!liveFit || applyingLiveFit)
        return;
    applyingLiveFit = true;
    const std::optional<LiveDensityFit::Update> update = liveFit->refit();
    if (update) {
        if (update->offset) {
            offsetType = manual;
            manualOffset = *update->offset;
        }
        const size_t count = std::min(update->items.size(), update->values.size());
        for (size_t k = 0; k < count; ++k) {
            MassItem* item = update->items[k];
            const auto at = std::find(massItems.begin(), massItems.end(), item);
            const double before = fittedValue(*item);
            const double after = update->values[k];
            if (at == massItems.end() || before == after)
                continue;
            setFittedValue(*item, after);
            const int row = static_cast<int>(at - massItems.begin());
            for (ObservationSet* set : observationSets) {
                if (before != 0.0)
                    set->scaleMassItemGravityEffect(row, after / before);
                else
                    set->updateMassItemGravityEffect(row);
            }
        }
    }
    applyingLiveFit = false;
}
