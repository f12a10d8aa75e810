#include "gui/mainwindow/mainwindow.h"

#include "core/document/offsetrecord.h"
#include "core/fitting/fitbody.h"
#include "core/fitting/livedensityfit.h"
#include "core/model/massitem.h"
#include "gui/fitting/densityfitdialog.h"
#include "gui/fitting/geometryfitdialog.h"

#include <algorithm>

namespace {
// A fit's result as one step of the history; a body removed since the fit was made is left
// out.
template <typename Fitted, typename StateOf>
void applyFitted(ProjectDocument& doc, const QString& text, const std::vector<MassItem*>& targets,
                 const std::vector<Fitted>& fitted, StateOf stateOf,
                 std::optional<double> fittedOffset, const MainWindow::FittedRegional& regional) {
    std::vector<std::pair<MassItem*, MassItemState>> states;
    const size_t count = std::min(targets.size(), fitted.size());
    for (size_t k = 0; k < count; ++k) {
        if (doc.rowOf(targets[k]) >= 0)
            states.emplace_back(targets[k], stateOf(*targets[k], fitted[k]));
    }
    // A fitted offset is a manual one, and so is the regional fitted with it.
    const OffsetSettings settings =
        fittedManualOffset(doc, fittedOffset.value_or(0.0), regional.terms, regional.coefficients);
    doc.applyModelState(text, states, fittedOffset ? &settings : nullptr);
}
} // namespace

void MainWindow::fitDensitiesSlot() {
    // Modeless, so the user can look at the cross sections (and drag in them) meanwhile.
    auto* dialog = new DensityFitDialog(this);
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
                                   std::optional<double> fittedOffset,
                                   const FittedRegional& regional) {
    applyFitted(doc, QStringLiteral("Fit densities"), targets, values, stateWithFittedValue,
                fittedOffset, regional);
}

void MainWindow::applyFittedGeometry(const std::vector<MassItem*>& targets,
                                     const std::vector<FitBody>& bodies,
                                     std::optional<double> fittedOffset,
                                     const FittedRegional& regional) {
    applyFitted(doc, QStringLiteral("Fit geometry"), targets, bodies, stateWithGeometry,
                fittedOffset, regional);
}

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
    const std::optional<LiveDensityFit::Update> update = liveFit->refit();
    if (!update)
        return;
    if (update->offset)
        doc.followOffsetChange(fittedManualOffset(doc, *update->offset));
    const size_t count = std::min(update->items.size(), update->values.size());
    for (size_t k = 0; k < count; ++k) {
        MassItem* item = update->items[k];
        if (doc.rowOf(item) < 0)
            continue;
        const double before = fittedValue(*item);
        const double after = update->values[k];
        if (before == after)
            continue;
        // The document ignores the item's own notification while its hook runs.
        setFittedValue(*item, after);
        doc.followValueChange(item, before, after);
    }
}
