/*
 * A dialog for fitting the densities (or masses per point) of chosen bodies to the measured values
 * of chosen observation sets. Each edit of the body table, the set list, the offset box or the
 * damping slider calls solve(). It rebuilds the table and list if the main window's lists have
 * changed, gathers bounds and station views, keeps the result in `fit` and shows it. applySlot()
 * hands `fit` to the main window. Document changes reach the dialog through scheduleRefresh(), one
 * refresh per burst. When "Keep fitted" is ticked, the dialog is registered as the live fit, and
 * refit() sets `refitted` so the next refresh does not solve twice.
 */
#include "fitting/densityfitdialog.h"

#include "app/mainwindow.h"
#include "document/projectdocument.h"
#include "fitting/densityfitsetup.h"
#include "fitting/fitbody.h"
#include "fitting/setchecklist.h"
#include "model/displayunits.h"
#include "model/massitem.h"
#include "observations/observationset.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {
// Slider positions 1 to kDampingSteps map to damping weights through dampingAt(); position 0 turns
// damping off.
constexpr int kDampingSteps = 100;

// Makes a new cell with editing cleared; the table takes it over on setItem().
QTableWidgetItem* readOnly(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}
} // namespace

// `items` starts as the main window's list at construction; solve() replaces it whenever that list
// changes.
DensityFitDialog::DensityFitDialog(MainWindow* mainWindow)
    : QDialog(mainWindow), mainWindow(mainWindow), items(mainWindow->getMassItems()),
      bodies(new QTableWidget(this)), sets(new QListWidget(this)),
      fitOffset(new QCheckBox(QStringLiteral("Fit the offset too"), this)),
      keepFitted(new QCheckBox(QStringLiteral("Keep fitted while I drag"), this)),
      damping(new QSlider(Qt::Horizontal, this)), dampingValue(new QLabel(this)),
      misfit(new QLabel(this)), message(new QLabel(this)),
      apply(new QPushButton(QStringLiteral("Apply"), this)) {
    setWindowTitle(QStringLiteral("Fit densities"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bodies (empty bounds are none):"), this));
    layout->addWidget(bodies, 3);
    layout->addWidget(new QLabel(QStringLiteral("Fit over the measured values of:"), this));
    layout->addWidget(sets, 1);
    layout->addWidget(fitOffset);
    auto* dampingRow = new QHBoxLayout;
    dampingRow->addWidget(new QLabel(QStringLiteral("Damping towards the current values:"), this));
    dampingRow->addWidget(damping, 1);
    dampingRow->addWidget(dampingValue);
    layout->addLayout(dampingRow);
    layout->addWidget(keepFitted);
    layout->addWidget(misfit);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(apply, QDialogButtonBox::ApplyRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);

    // The slider starts at 0, so a fresh dialog fits undamped.
    damping->setRange(0, kDampingSteps);
    damping->setValue(0);
    fitOffset->setToolTip(QStringLiteral("The offset becomes a manual offset with the fitted "
                                         "value"));
    keepFitted->setToolTip(QStringLiteral("While this is ticked, every change of a body's "
                                          "shape or place fits the ticked values again and "
                                          "sets them"));
    // Filling happens before the signals are connected, so building the table and list triggers no
    // solve.
    fillBodies();
    fillSets();
    resize(720, 520);

    connect(bodies, &QTableWidget::itemChanged, this, &DensityFitDialog::solve);
    connect(sets, &QListWidget::itemChanged, this, &DensityFitDialog::solve);
    connect(fitOffset, &QCheckBox::toggled, this, &DensityFitDialog::solve);
    connect(damping, &QSlider::valueChanged, this, &DensityFitDialog::solve);
    connect(apply, &QPushButton::clicked, this, &DensityFitDialog::applySlot);
    connect(keepFitted, &QCheckBox::toggled, this, &DensityFitDialog::keepFittedSlot);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog stays open while the user edits, undoes and redoes: it follows the model.
    const ProjectDocument* doc = mainWindow->document();
    // Both signals go through scheduleRefresh() so that several changes in one event cost one
    // solve.
    connect(doc, &ProjectDocument::contentChanged, this, &DensityFitDialog::scheduleRefresh);
    connect(doc, &ProjectDocument::offsetChanged, this, &DensityFitDialog::scheduleRefresh);
    // One solve at once, so the Fitted column and the misfit are filled when the dialog first
    // shows.
    solve();
}

// Coalesces refreshes: `refreshPending` lets only one zero-delay timer be queued. For example, a
// drag step that moves three bodies emits three contentChanged signals but runs the lambda once,
// after the current events.
void DensityFitDialog::scheduleRefresh() {
    if (refreshPending)
        return;
    refreshPending = true;
    // Once after a burst of changes (a drag step changes several bodies).
    QTimer::singleShot(0, this, [this] {
        refreshPending = false;
        showCurrentValues();
        // A live fit solved for this geometry already; its misfit stays on show.
        if (!refitted)
            solve();
        // Reset so that the next change not preceded by refit() solves again.
        refitted = false;
    });
}

// Clears the live fit on the way out, whether or not "Keep fitted" was ticked.
DensityFitDialog::~DensityFitDialog() {
    mainWindow->setLiveDensityFit(nullptr, this);
}

// Registers this dialog as the live fit when ticked and clears it when unticked.
void DensityFitDialog::keepFittedSlot(bool on) {
    mainWindow->setLiveDensityFit(on ? this : nullptr, this);
    // Ticking it brings the model to the fit at once, as every later change will.
    if (on && fit.solved())
        applySlot();
}

// Shows the current values, solves for the present geometry and marks `refitted` for the pending
// refresh. The update lists bodies in `chosen` order, which is the order of `fit.values`. The
// offset is included only when it is being fitted, and there is no update when nothing was solved.
std::optional<LiveDensityFit::Update> DensityFitDialog::refit() {
    showCurrentValues();
    solve();
    refitted = true;
    if (!fit.solved())
        return std::nullopt;
    Update update;
    for (size_t j : chosen)
        update.items.push_back(items[j]);
    update.values = fit.values;
    if (fitOffset->isChecked())
        update.offset = fit.offset;
    return update;
}

// Writes each body's present value into the Current column, with signals blocked so that
// itemChanged does not call solve().
void DensityFitDialog::showCurrentValues() {
    // A changed list of bodies is shown afresh by solve().
    if (items != mainWindow->getMassItems())
        return;
    const QSignalBlocker quiet(bodies);
    for (size_t j = 0; j < items.size(); ++j)
        bodies->item(static_cast<int>(j), CurrentColumn)
            ->setText(valueText(*items[j], fittedValue(*items[j])));
    bodies->resizeColumnToContents(CurrentColumn);
}

// Position 1 gives 10^-4 and position 100 gives 10^1, spaced logarithmically. For example,
// position 50 gives 10^(-4 + 5*49/99) ≈ 0.030.
double DensityFitDialog::dampingAt(int position) {
    if (position <= 0)
        return 0.0;
    return std::pow(10.0, -4.0 + 5.0 * (position - 1) / (kDampingSteps - 1));
}

// Bodies that fitsMassPerPoint() accepts show mass per point and others show density, both in
// display units, to six significant digits.
QString DensityFitDialog::valueText(const MassItem& item, double value) const {
    return QString::number(fitsMassPerPoint(item) ? massToDisplay(value) : densityToDisplay(value),
                           'g', 6);
}

// `ok` turns false for text that is not a number or that parses to infinity or NaN. The converted
// value is returned either way, so the caller must check `ok`.
double DensityFitDialog::valueFromText(const MassItem& item, const QString& text, bool& ok) const {
    const double shown = text.trimmed().toDouble(&ok);
    ok = ok && std::isfinite(shown);
    return fitsMassPerPoint(item) ? massFromDisplay(shown) : densityFromDisplay(shown);
}

// One row per body. Only the Lower and Upper cells are editable. Signals are blocked so that
// building the cells calls no solve.
void DensityFitDialog::fillBodies() {
    const QSignalBlocker quiet(bodies);
    bodies->setColumnCount(ColumnCount);
    bodies->setHorizontalHeaderLabels({QStringLiteral("Fit"), QStringLiteral("Body"),
                                       QStringLiteral("Current"), QStringLiteral("Lower"),
                                       QStringLiteral("Upper"), QStringLiteral("Fitted"),
                                       QStringLiteral("Unit")});
    bodies->setRowCount(static_cast<int>(items.size()));
    for (size_t j = 0; j < items.size(); ++j) {
        const MassItem& item = *items[j];
        const int row = static_cast<int>(j);
        QTableWidgetItem* tick = readOnly(QString());
        tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
        // An inactive body shows unticked and its tick is disabled, so it can never be chosen.
        tick->setCheckState(item.isActive() ? Qt::Checked : Qt::Unchecked);
        if (!item.isActive()) {
            tick->setFlags(tick->flags() & ~Qt::ItemIsEnabled);
            tick->setToolTip(QStringLiteral("An inactive body adds nothing to the model."));
        }
        bodies->setItem(row, FitColumn, tick);
        bodies->setItem(row, NameColumn, readOnly(item.getName()));
        bodies->setItem(row, CurrentColumn, readOnly(valueText(item, fittedValue(item))));
        bodies->setItem(row, LowerColumn, new QTableWidgetItem(QString()));
        bodies->setItem(row, UpperColumn, new QTableWidgetItem(QString()));
        bodies->setItem(row, FittedColumn, readOnly(QString()));
        bodies->setItem(row, UnitColumn,
                        readOnly(fitsMassPerPoint(item)
                                     ? massUnitLabel() + QStringLiteral(" per point")
                                     : densityUnitLabel()));
    }
    bodies->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    bodies->resizeColumnsToContents();
}

void DensityFitDialog::fillSets() {
    setPointers = mainWindow->getObservationSets();
    listSetsToFit(sets, setPointers);
}

void DensityFitDialog::solve() {
    // The dialog stays open while the user edits the model: follow the lists as they are.
    if (items != mainWindow->getMassItems()) {
        items = mainWindow->getMassItems();
        fillBodies();
    }
    if (setPointers != mainWindow->getObservationSets())
        fillSets();
    const double weight = dampingAt(damping->value());
    dampingValue->setText(weight > 0 ? QString::number(weight, 'g', 2) : QStringLiteral("off"));

    // `chosen` holds item indices in row order and runs parallel to `choices`, then to
    // `fit.values` and `fit.onBound`.
    chosen.clear();
    std::vector<DensityFitSetup::Choice> choices;
    QString inputError;
    for (size_t j = 0; j < items.size(); ++j) {
        const int row = static_cast<int>(j);
        if (bodies->item(row, FitColumn)->checkState() != Qt::Checked || !items[j]->isActive())
            continue;
        DensityFitSetup::Choice choice;
        choice.item = j;
        const QString lower = bodies->item(row, LowerColumn)->text();
        const QString upper = bodies->item(row, UpperColumn)->text();
        bool ok = true;
        // An empty bound leaves that side of the choice unset.
        if (!lower.trimmed().isEmpty())
            choice.lower = valueFromText(*items[j], lower, ok);
        // Only the first bad bound is reported. The body is still added to `chosen`, but no fit is
        // solved below.
        if (!ok && inputError.isEmpty())
            inputError =
                QStringLiteral("The lower bound of %1 is not a number.").arg(items[j]->getName());
        // Reset, so that a bad lower bound is not reported again as a bad upper bound.
        ok = true;
        if (!upper.trimmed().isEmpty())
            choice.upper = valueFromText(*items[j], upper, ok);
        if (!ok && inputError.isEmpty())
            inputError =
                QStringLiteral("The upper bound of %1 is not a number.").arg(items[j]->getName());
        chosen.push_back(j);
        choices.push_back(choice);
    }

    const std::vector<ObservationSet*>& all = setPointers;
    std::vector<DensityFitSetup::StationSet> views;
    DensityFitSetup::Offset offset;
    offset.fit = fitOffset->isChecked();
    offset.mode = mainWindow->getOffsetType();
    offset.current = mainWindow->getGravityOffset();
    // Assumes list rows follow the order of `setPointers`; the count check guards against the two
    // lengths differing.
    for (size_t s = 0; s < all.size() && static_cast<int>(s) < sets->count(); ++s) {
        if (sets->item(static_cast<int>(s))->checkState() != Qt::Checked)
            continue;
        const ObservationSet* set = all[s];
        if (set == mainWindow->getAnchorSet()) {
            // The anchor is indexed among the ticked views, not among all sets. If set 0 is
            // unticked and set 1 is the anchor, then anchorSet is 0.
            offset.anchorSet = static_cast<int>(views.size());
            offset.anchorStation = mainWindow->getAnchorIndex();
        }
        DensityFitSetup::StationSet view;
        view.points = &set->pointList();
        view.empirical = &set->empiricalList();
        view.sums = set->getSumGravityEffects();
        // The lambda and the views point into the sets, so they hold only while the sets live.
        view.effect = [set](size_t station, size_t item) { return set->effectAt(station, item); };
        views.push_back(std::move(view));
    }

    if (inputError.isEmpty()) {
        std::vector<const MassItem*> constItems(items.begin(), items.end());
        // `constItems` passes every body, while `choices` names the ones to fit by index.
        fit =
            DensityFit::solve(DensityFitSetup::problem(constItems, views, choices, offset, weight));
    } else {
        // With bad input the result carries only the message explaining it.
        fit = DensityFitResult();
        fit.message = inputError;
    }

    const QSignalBlocker quiet(bodies);
    // Clears the whole column first, so rows that are not chosen, or all rows after a failed fit,
    // show nothing.
    for (int row = 0; row < bodies->rowCount(); ++row)
        bodies->item(row, FittedColumn)->setText(QString());
    if (fit.solved()) {
        for (size_t k = 0; k < chosen.size(); ++k) {
            // `k` indexes the fit's vectors, and `chosen[k]` gives the table row.
            QTableWidgetItem* cell = bodies->item(static_cast<int>(chosen[k]), FittedColumn);
            cell->setText(valueText(*items[chosen[k]], fit.values[k]));
            cell->setToolTip(fit.onBound[k] ? QStringLiteral("On its bound") : QString());
        }
        // Wide enough for the numbers, which were not there when the table was laid out.
        bodies->resizeColumnToContents(FittedColumn);
        const QString unit = gravityUnitLabel();
        // %3 is the gravity unit and is reused after each of the three numbers.
        misfit->setText(QStringLiteral("RMS misfit before: %1 %3   after: %2 %3   offset: %4 %3")
                            .arg(QString::number(gravityToDisplay(fit.rmsBefore), 'g', 5),
                                 QString::number(gravityToDisplay(fit.rmsAfter), 'g', 5), unit,
                                 QString::number(gravityToDisplay(fit.offset), 'g', 6)));
    } else {
        misfit->setText(QStringLiteral("No fit."));
    }
    message->setText(fit.message);
    message->setStyleSheet(fit.solved() ? QString() : QStringLiteral("color: #b00000"));
    // Apply works only with a solved fit; applySlot() checks again.
    apply->setEnabled(fit.solved());
}

// Sends the fitted values, and the offset when it is being fitted, to the main window. The table
// and the misfit are then refreshed at once, so "before" now describes the applied model.
void DensityFitDialog::applySlot() {
    if (!fit.solved())
        return;
    std::vector<MassItem*> targets;
    for (size_t j : chosen)
        targets.push_back(items[j]);
    std::optional<double> offset;
    if (fitOffset->isChecked())
        offset = fit.offset;
    mainWindow->applyFittedValues(targets, fit.values, offset);
    showCurrentValues();
    solve();
}
