// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/fitting/densityfitdialog.h"

#include "core/document/projectdocument.h"
#include "core/fitting/fitbody.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/stationset.h"
#include "core/support/numbertext.h"
#include "gui/fitting/fieldsigmaboxes.h"
#include "gui/fitting/fittedsteps.h"
#include "gui/fitting/setchecklist.h"
#include "gui/observations/observationset.h"
#include "gui/services/windowservices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {
// The slider runs from 0 to this many positions; position 0 turns damping off and positions 1 to
// kDampingSteps map to weights through dampingAt().
constexpr int kDampingSteps = 100;

// Strips only the editable flag, so the cell can still be selected and, where a caller adds it,
// checked. The returned cell is unowned until it is set into a table.
QTableWidgetItem* readOnly(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}
} // namespace

// Takes the document from the window services and hands both to the main constructor. The main
// constructor reads the document's bodies in its initialiser list.
DensityFitDialog::DensityFitDialog(WindowServices* window)
    : DensityFitDialog(window ? window->document() : nullptr, window) {}

// `items` is a snapshot of the document's bodies; solve() takes it again whenever the body list
// revision moves. Every widget is parented to the dialog, so Qt deletes them with it.
DensityFitDialog::DensityFitDialog(ProjectDocument* document, WindowServices* window)
    : QDialog(window ? window->windowWidget() : nullptr), document(document), services(window),
      items(document->massItems()), bodies(new QTableWidget(this)), sets(new QListWidget(this)),
      fitOffset(new QCheckBox(QStringLiteral("Fit the offset too"), this)),
      keepFitted(new QCheckBox(QStringLiteral("Keep fitted while I drag"), this)),
      damping(new QSlider(Qt::Horizontal, this)), dampingValue(new QLabel(this)),
      sigmas(new FieldSigmaBoxes(this)), misfit(new QLabel(this)), message(new QLabel(this)),
      apply(new QPushButton(QStringLiteral("Apply"), this)),
      correlationsShow(new QPushButton(QStringLiteral("Correlations..."), this)) {
    setWindowTitle(QStringLiteral("Fit properties"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bodies (bounds keep densities physical; empty "
                                                "bounds are none):"),
                                 this));
    layout->addWidget(bodies, 3);
    layout->addWidget(new QLabel(QStringLiteral("Fit over the measured values of:"), this));
    layout->addWidget(sets, 1);
    auto* weighting = new QLabel(
        QStringLiteral("Densities fit the gravity and gradient sets, susceptibilities and "
                       "remanent intensities (direction kept) the magnetic sets, each field "
                       "with its own offset and regional. Each field's misfit counts in units "
                       "of its \u03c3 below, filled in from its sets' noise (Noise... in the "
                       "Observation Set Index); a field whose sets give none counts 1 per "
                       "mGal, E or nT. Type another \u03c3 to weigh a field more or less."),
        this);
    weighting->setWordWrap(true);
    weighting->setObjectName(QStringLiteral("weightingnote"));
    layout->addWidget(weighting);
    layout->addWidget(sigmas);
    // A typed sigma solves again at once, like every other edit of the form.
    connect(sigmas, &FieldSigmaBoxes::edited, this, &DensityFitDialog::solve);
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
    buttons->addButton(correlationsShow, QDialogButtonBox::ActionRole);
    buttons->addButton(apply, QDialogButtonBox::ApplyRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);

    // The range and value are set before the slider's valueChanged is connected below, so neither
    // triggers a solve.
    damping->setRange(0, kDampingSteps);
    damping->setValue(0);
    fitOffset->setToolTip(QStringLiteral("The offset becomes a manual offset with the fitted "
                                         "value"));
    keepFitted->setToolTip(QStringLiteral("While this is ticked, every change of a body's "
                                          "shape or place fits the ticked values again and "
                                          "sets them"));
    // The table and set list are filled before their itemChanged signals are connected, so filling
    // cannot start a solve while the form is half built.
    fillBodies();
    fillSets();
    resize(720, 520);

    connect(bodies, &QTableWidget::itemChanged, this, &DensityFitDialog::solve);
    connect(sets, &QListWidget::itemChanged, this, &DensityFitDialog::solve);
    connect(fitOffset, &QCheckBox::toggled, this, &DensityFitDialog::solve);
    connect(damping, &QSlider::valueChanged, this, &DensityFitDialog::solve);
    connect(apply, &QPushButton::clicked, this, &DensityFitDialog::applySlot);
    connect(correlationsShow, &QPushButton::clicked, this, &DensityFitDialog::showCorrelations);
    connect(keepFitted, &QCheckBox::toggled, this, &DensityFitDialog::keepFittedSlot);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog stays open while the user edits, undoes and redoes: it follows the model.
    const ProjectDocument* doc = document;
    // Both signals go through scheduleRefresh(), so a burst of document changes costs one refresh
    // rather than one solve each.
    connect(doc, &ProjectDocument::contentChanged, this, &DensityFitDialog::scheduleRefresh);
    connect(doc, &ProjectDocument::offsetChanged, this, &DensityFitDialog::scheduleRefresh);
    // The values the live fit sets arrive while the document runs its followers; they change
    // no column of the problem.
    connect(doc, &ProjectDocument::massItemChanged, this, [this, doc](int row) {
        if (problemReady && keepFitted->isChecked() && !doc->isFollowing())
            changedRows.push_back(row);
    });
    // An initial solve, so the Fitted column and the misfit are filled as soon as the dialog
    // shows.
    solve();
}

QLineEdit* DensityFitDialog::sigmaBox(FieldKind field) const {
    return sigmas->box(field);
}

// `refreshPending` coalesces calls: the first one queues a zero-delay timer and later ones return
// until it fires. The timer takes the dialog as its context, so Qt drops the queued call if the
// dialog is destroyed first.
void DensityFitDialog::scheduleRefresh() {
    if (refreshPending)
        return;
    refreshPending = true;
    // Once after a burst of changes (a drag step changes several bodies), and at most once
    // per pass of the event loop however many drag steps it holds.
    QTimer::singleShot(0, this, [this] {
        refreshPending = false;
        showCurrentValues();
        // A live fit solved for this geometry already; its result only needs showing.
        if (refitted)
            showResult(false);
        else
            solve();
        refitted = false;
    });
}

// Withdraws this dialog as the live fit before it goes, passing itself as the second argument just
// as keepFittedSlot() does.
DensityFitDialog::~DensityFitDialog() {
    if (services)
        services->setLiveDensityFit(nullptr, this);
}

// Unticking the box emits toggled, which runs keepFittedSlot(false) and withdraws the live fit
// before the dialog closes. The status-bar note for 8 seconds only appears when the services'
// window widget is a QMainWindow.
void DensityFitDialog::reject() {
    if (keepFitted->isChecked()) {
        keepFitted->setChecked(false);
        if (auto* window =
                qobject_cast<QMainWindow*>(services ? services->windowWidget() : nullptr))
            window->statusBar()->showMessage(
                QStringLiteral(
                    "Keep fitted while I drag is off: the Fit properties dialog was closed."),
                8000);
    }
    QDialog::reject();
}

// Registers or withdraws the dialog as the live fit. On ticking it rebuilds the problem from
// scratch and, if that solves, applies the result at once.
void DensityFitDialog::keepFittedSlot(bool on) {
    if (services)
        services->setLiveDensityFit(on ? this : nullptr, this);
    if (!on)
        return;
    // Changes made while it was off were not followed: the kept problem starts afresh.
    solve();
    // Ticking it brings the model to the fit at once, as every later change will.
    if (fit.solved())
        applySlot();
}

// The incremental path runs when a problem was built and nothing in reshaped() has moved. It
// replaces only the changed columns and solves again; any other change runs a full solve(). Either
// way the pending rows are cleared and a refresh is queued that will only show the result. Without
// a solution it returns nullopt. `update.values[k]` belongs to `update.items[k]` and
// `update.properties[k]`, all taken in `chosen` order.
std::optional<LiveDensityFit::Update> DensityFitDialog::refit() {
    if (problemReady && !reshaped()) {
        followChanges();
        fit = problem.solve();
    } else {
        solve();
    }
    changedRows.clear();
    refitted = true;
    scheduleRefresh();
    if (!fit.solved())
        return std::nullopt;
    Update update;
    for (size_t j : chosen)
        update.items.push_back(items[j]);
    update.values = fit.values;
    update.properties = chosenProperties;
    // The regional rides with the offset: fitted with it, it follows as a manual one too.
    if (fitOffset->isChecked())
        update.offsets = PropertyFit::fittedOffsets(*document, layout, fit);
    return update;
}

// Returns true as soon as anything the built problem depends on differs from its snapshot in
// solve(). That covers the body or set list revisions, the active state of a changed row, a
// station revision of a layout set, the offset mode, the anchor and the regional degrees. A row
// outside `items` also counts as reshaped.
bool DensityFitDialog::reshaped() const {
    const ProjectDocument* doc = document;
    if (bodyListWhenBuilt != doc->massItemListRevision() ||
        setListWhenBuilt != doc->stationSetListRevision())
        return true;
    for (int row : changedRows) {
        const auto j = static_cast<size_t>(row);
        if (row < 0 || j >= items.size() || items[j]->isActive() != activeWhenBuilt[j])
            return true;
    }
    for (size_t s = 0; s < layout.sets.size() && s < stationsWhenBuilt.size(); ++s)
        if (layout.sets[s]->stationsRevision() != stationsWhenBuilt[s])
            return true;
    return doc->offsetType() != offsetModeWhenBuilt || doc->anchorSet() != anchorSetWhenBuilt ||
           doc->anchorIndex() != anchorIndexWhenBuilt ||
           regionalDegrees() != regionalDegreesWhenBuilt;
}

// Sorting then std::unique drops repeats, so rows [3, 1, 3] become [1, 3] and each body's columns
// are rebuilt once. The fixed part is recomputed at most once, after the loop, and only if some
// changed body has an effect outside the fitted values. The current values and background are
// always refreshed, since damping pulls towards them.
void DensityFitDialog::followChanges() {
    std::sort(changedRows.begin(), changedRows.end());
    changedRows.erase(std::unique(changedRows.begin(), changedRows.end()), changedRows.end());
    bool fixedChanged = false;
    for (int row : changedRows) {
        const auto j = static_cast<size_t>(row);
        bool wholeEffectFitted = true;
        for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic})
            if (!layout.fieldRows[static_cast<size_t>(field)].empty())
                wholeEffectFitted = wholeEffectFitted && fitsWholeEffect(j, field);
        // A body with a part of its effect outside the fitted values (its remanence while its
        // susceptibility is fitted, its gravity while its magnetisation is) adds to the
        // fixed part, which its change moves.
        fixedChanged = fixedChanged || !wholeEffectFitted;
        // A body can hold up to three unknowns (density, susceptibility, remanence), so every
        // matching k gets its column rebuilt.
        for (size_t k = 0; k < chosen.size(); ++k)
            if (chosen[k] == j)
                PropertyFit::column(*document, unknowns[k], layout, problem.column(k));
    }
    if (fixedChanged)
        PropertyFit::fixedPart(*document, unknowns, layout, problem.problem().columns,
                               problem.fixed());
    DensityFitProblem& p = problem.problem();
    for (size_t k = 0; k < chosen.size(); ++k)
        p.current[k] = PropertyFit::valueOf(*items[chosen[k]], chosenProperties[k]);
    PropertyFit::currentBackground(*document, layout, p);
}

// The `fitted` lambda searches the parallel `chosen` and `chosenProperties` vectors. A body with a
// susceptibility fitted but a remanent intensity of 2 A/m not fitted returns false for the
// magnetic field, so its change moves the fixed part.
bool DensityFitDialog::fitsWholeEffect(size_t item, FieldKind field) const {
    const auto fitted = [this, item](FittedProperty property) {
        for (size_t k = 0; k < chosen.size(); ++k)
            if (chosen[k] == item && chosenProperties[k] == property)
                return true;
        return false;
    };
    const MassItem& body = *items[item];
    if (field != FieldKind::magnetic)
        return fitted(FittedProperty::density) || fittedValue(body) == 0.0;
    const Magnetization& m = body.getMagnetization();
    return (fitted(FittedProperty::susceptibility) || m.susceptibility == 0.0) &&
           (fitted(FittedProperty::remanence) || m.remanentIntensity == 0.0);
}

// The order gravity, gradient, magnetic matches `regionalDegreesWhenBuilt`, and the vectors are
// compared as a whole in reshaped().
std::vector<int> DensityFitDialog::regionalDegrees() const {
    std::vector<int> degrees;
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic})
        degrees.push_back(document->backgroundOf(field).regional.degree);
    return degrees;
}

// The rows were built for the list revision stored by fillBodies(); any later list edit makes them
// stale.
bool DensityFitDialog::bodiesChanged() const {
    return bodiesShown != document->massItemListRevision();
}

bool DensityFitDialog::setsChanged() const {
    return setsShown != document->stationSetListRevision();
}

// The signal blocker keeps setText from emitting itemChanged, which would otherwise start a solve
// at every refresh. Only cells whose value differs exactly from `shownCurrent` are rewritten.
void DensityFitDialog::showCurrentValues() {
    // A changed list of bodies is shown afresh by solve().
    if (bodiesChanged())
        return;
    const QSignalBlocker quiet(bodies);
    for (size_t r = 0; r < shownCurrent.size(); ++r) {
        const int row = static_cast<int>(r);
        const double value = PropertyFit::valueOf(*items[itemOfRow(row)], propertyOfRow(row));
        if (value == shownCurrent[r])
            continue;
        shownCurrent[r] = value;
        setCellText(row, CurrentColumn, valueText(row, value));
    }
}

// The margin is twice the style's focus-frame margin plus one per side. If that padding plus the
// text's advance exceeds the column, the column is refitted to its contents; columns never shrink
// here.
void DensityFitDialog::setCellText(int row, int column, const QString& text) {
    QTableWidgetItem* cell = bodies->item(row, column);
    if (cell->text() == text)
        return;
    cell->setText(text);
    // Wider only, and only when the text needs it: measuring every row at every step of a
    // drag would cost more than the fit.
    const QFontMetrics metrics(bodies->font());
    const int margin =
        2 * (bodies->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, bodies) + 1);
    if (metrics.horizontalAdvance(text) + margin > bodies->columnWidth(column))
        bodies->resizeColumnToContents(column);
}

// Position 1 gives 1e-4 and position 100 gives 10. Position 50 gives 10^(-4 + 5·49/99), about
// 10^-1.53, roughly 0.03.
double DensityFitDialog::dampingAt(int position) {
    if (position <= 0)
        return 0.0;
    return std::pow(10.0, -4.0 + 5.0 * (position - 1) / (kDampingSteps - 1));
}

// A non-finite standard error shows as an em dash. A note from FitUncertainty, when not empty, is
// added in parentheses after the value.
QString DensityFitDialog::errorText(int row, const FitUncertainty& u, size_t k) const {
    const double se = u.standardErrors[k];
    QString text = std::isfinite(se) ? QStringLiteral("\u00b1 ") + valueText(row, se)
                                     : QStringLiteral("\u2014");
    const QString note = FitUncertainty::noteText(u.note(k));
    return note.isEmpty() ? text : text + QStringLiteral(" (") + note + QLatin1Char(')');
}

// A modal table on the stack, freed when exec() returns. Off-diagonal cells above
// FitUncertainty::strongCorrelation in magnitude are shaded; the diagonal never is. A NaN
// correlation shows as an em dash.
void DensityFitDialog::showCorrelations() {
    const FitUncertainty& u = fit.uncertainty;
    if (!fit.solved() || u.empty())
        return;
    QDialog table(this);
    table.setWindowTitle(QStringLiteral("Correlations of the fitted values"));
    auto* layout = new QVBoxLayout(&table);
    layout->addWidget(new QLabel(QStringLiteral("Values whose correlation is above 0.95 in "
                                                "magnitude trade off: the data cannot tell them "
                                                "apart."),
                                 &table));
    auto* grid = new QTableWidget(static_cast<int>(u.size()), static_cast<int>(u.size()), &table);
    QStringList names;
    for (const QString& name : u.names)
        names << name;
    grid->setHorizontalHeaderLabels(names);
    grid->setVerticalHeaderLabels(names);
    for (size_t i = 0; i < u.size(); ++i) {
        for (size_t j = 0; j < u.size(); ++j) {
            const double r = u.correlation(i, j);
            QTableWidgetItem* cell =
                readOnly(std::isnan(r) ? QStringLiteral("\u2014") : QString::number(r, 'f', 3));
            if (i != j && std::fabs(r) > FitUncertainty::strongCorrelation)
                cell->setBackground(QColor(255, 210, 210));
            grid->setItem(static_cast<int>(i), static_cast<int>(j), cell);
        }
    }
    grid->resizeColumnsToContents();
    layout->addWidget(grid);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &table);
    connect(close, &QDialogButtonBox::rejected, &table, &QDialog::reject);
    layout->addWidget(close);
    table.resize(560, 360);
    table.exec();
}

// A body fitted as mass per point converts through the mass display unit, any other body through
// the density display unit; both print with 6 significant digits.
QString DensityFitDialog::valueText(const MassItem& item, double value) const {
    return QString::number(fitsMassPerPoint(item) ? massToDisplay(value) : densityToDisplay(value),
                           'g', 6);
}

// `ok` is false for text that is not a finite number, and 0 is then returned. readChoices()
// reports that through its error text, so no problem is built from it. Susceptibility and
// remanence rows are returned as typed, with no unit conversion.
double DensityFitDialog::valueFromText(int row, const QString& text, bool& ok) const {
    const auto typed = parseFiniteNumber(text);
    ok = typed.has_value();
    const double shown = typed.value_or(0.0);
    if (propertyOfRow(row) != FittedProperty::density)
        return shown;
    const MassItem& item = *items[itemOfRow(row)];
    return fitsMassPerPoint(item) ? massFromDisplay(shown) : densityFromDisplay(shown);
}

// Susceptibility and remanence values print as they are; densities go through the body's display
// unit.
QString DensityFitDialog::valueText(int row, double value) const {
    if (propertyOfRow(row) != FittedProperty::density)
        return QString::number(value, 'g', 6);
    return valueText(*items[itemOfRow(row)], value);
}

// Rows come in blocks of items.size(). With 4 bodies, row 9 is in block 2 (remanence) and belongs
// to body 9 % 4 = 1. An empty body list makes every row a density row.
FittedProperty DensityFitDialog::propertyOfRow(int row) const {
    const size_t block = items.empty() ? 0 : static_cast<size_t>(row) / items.size();
    return block == 0   ? FittedProperty::density
           : block == 1 ? FittedProperty::susceptibility
                        : FittedProperty::remanence;
}

size_t DensityFitDialog::itemOfRow(int row) const {
    return items.empty() ? 0 : static_cast<size_t>(row) % items.size();
}

// Returns -1 for a body out of range, and for a magnetic property while the table has only density
// rows. Otherwise the property's integer value picks the block.
int DensityFitDialog::rowOf(size_t item, FittedProperty property) const {
    if (item >= items.size() || (property != FittedProperty::density && !susceptibilityRows))
        return -1;
    return static_cast<int>(item + items.size() * static_cast<size_t>(property));
}

// Records the list revision the rows are built for. It re-derives whether magnetic rows exist from
// the current sets, so solve() can rebuild when that changes. Only active bodies' density rows
// start ticked. Bound cells are the only editable ones, seeded from defaultUnknown with an
// infinite bound shown empty.
void DensityFitDialog::fillBodies() {
    bodiesShown = document->massItemListRevision();
    const QSignalBlocker quiet(bodies);
    bodies->setColumnCount(ColumnCount);
    bodies->setHorizontalHeaderLabels({QStringLiteral("Fit"), QStringLiteral("Body"),
                                       QStringLiteral("Current"), QStringLiteral("Lower"),
                                       QStringLiteral("Upper"), QStringLiteral("Fitted"),
                                       QStringLiteral("Std. error"), QStringLiteral("Unit")});
    // Susceptibility and remanence rows follow the density rows in a project with magnetic
    // sets.
    const std::vector<StationSet*>& all = document->stationSets();
    susceptibilityRows = std::any_of(all.begin(), all.end(), [](const StationSet* set) {
        return set->getField() == FieldKind::magnetic;
    });
    const size_t rowCount = items.size() * (susceptibilityRows ? 3 : 1);
    bodies->setRowCount(static_cast<int>(rowCount));
    shownCurrent.assign(rowCount, 0.0);
    for (size_t r = 0; r < rowCount; ++r) {
        const int row = static_cast<int>(r);
        const MassItem& item = *items[itemOfRow(row)];
        const FittedProperty property = propertyOfRow(row);
        const bool density = property == FittedProperty::density;
        const double current = PropertyFit::valueOf(item, property);
        QTableWidgetItem* tick = readOnly(QString());
        tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
        // Susceptibilities are fitted when asked for: the densities alone by default.
        tick->setCheckState(item.isActive() && density ? Qt::Checked : Qt::Unchecked);
        if (!item.isActive()) {
            tick->setFlags(tick->flags() & ~Qt::ItemIsEnabled);
            tick->setToolTip(QStringLiteral("An inactive body adds nothing to the model."));
        } else if (property == FittedProperty::remanence &&
                   !PropertyFit::hasRemanentDirection(item)) {
            tick->setFlags(tick->flags() & ~Qt::ItemIsEnabled);
            tick->setToolTip(QStringLiteral("The body has no remanent direction to keep: give "
                                            "it a remanent inclination and declination first."));
        }
        bodies->setItem(row, FitColumn, tick);
        const QString what =
            property == FittedProperty::susceptibility ? QStringLiteral(" (susceptibility)")
            : property == FittedProperty::remanence    ? QStringLiteral(" (remanent intensity)")
                                                       : QString();
        bodies->setItem(row, NameColumn, readOnly(item.getName() + what));
        bodies->setItem(row, CurrentColumn, readOnly(valueText(row, current)));
        shownCurrent[r] = current;
        const PropertyFit::Unknown bounds = PropertyFit::defaultUnknown(item, 0, property);
        auto boundText = [this, row](double bound) {
            return std::isfinite(bound) ? valueText(row, bound) : QString();
        };
        bodies->setItem(row, LowerColumn, new QTableWidgetItem(boundText(bounds.lower)));
        bodies->setItem(row, UpperColumn, new QTableWidgetItem(boundText(bounds.upper)));
        bodies->setItem(row, FittedColumn, readOnly(QString()));
        bodies->setItem(row, ErrorColumn, readOnly(QString()));
        bodies->setItem(row, UnitColumn,
                        readOnly(property == FittedProperty::remanence ? QStringLiteral("A/m")
                                 : !density                            ? QStringLiteral("SI")
                                 : fitsMassPerPoint(item)
                                     ? massUnitLabel() + QStringLiteral(" per point")
                                     : densityUnitLabel()));
    }
    bodies->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    bodies->resizeColumnsToContents();
}

// `setPointers` keeps the list rows' order; solve() pairs row s of the list with setPointers[s].
void DensityFitDialog::fillSets() {
    setsShown = document->stationSetListRevision();
    setPointers = observationSetsOf(document);
    listSetsToFit(sets, setPointers);
}

// Clears and refills four parallel vectors, so index k means the same fitted value in each.
// Unticked or inactive rows are skipped, as are remanence rows whose body has lost its direction.
// A bound left empty keeps Unknown's default. Only the first bad bound is reported, and its row is
// still chosen.
QString DensityFitDialog::readChoices() {
    chosen.clear();
    chosenRows.clear();
    chosenProperties.clear();
    bounds.clear();
    QString inputError;
    for (int row = 0; row < bodies->rowCount(); ++row) {
        const size_t j = itemOfRow(row);
        if (bodies->item(row, FitColumn)->checkState() != Qt::Checked || !items[j]->isActive())
            continue;
        // The direction may have gone since the row was ticked (an edit of the body).
        if (propertyOfRow(row) == FittedProperty::remanence &&
            !PropertyFit::hasRemanentDirection(*items[j]))
            continue;
        PropertyFit::Unknown choice;
        choice.item = j;
        const QString lower = bodies->item(row, LowerColumn)->text();
        const QString upper = bodies->item(row, UpperColumn)->text();
        bool ok = true;
        if (!lower.trimmed().isEmpty())
            choice.lower = valueFromText(row, lower, ok);
        if (!ok && inputError.isEmpty())
            inputError =
                QStringLiteral("The lower bound of %1 is not a number.").arg(items[j]->getName());
        ok = true;
        if (!upper.trimmed().isEmpty())
            choice.upper = valueFromText(row, upper, ok);
        if (!ok && inputError.isEmpty())
            inputError =
                QStringLiteral("The upper bound of %1 is not a number.").arg(items[j]->getName());
        chosen.push_back(j);
        chosenRows.push_back(row);
        chosenProperties.push_back(propertyOfRow(row));
        bounds.push_back(choice);
    }
    return inputError;
}

// Rebuilds the rows when the body list changed, or when magnetic sets appeared or vanished since
// the table was laid out.
void DensityFitDialog::solve() {
    // The dialog stays open while the user edits the model: follow the lists as they are.
    const std::vector<StationSet*>& listed = document->stationSets();
    const bool magneticSets = std::any_of(listed.begin(), listed.end(), [](const StationSet* set) {
        return set->getField() == FieldKind::magnetic;
    });
    if (bodiesChanged() || magneticSets != susceptibilityRows) {
        items = document->massItems();
        fillBodies();
    }
    if (setsChanged())
        fillSets();
    const double weight = dampingAt(damping->value());
    dampingValue->setText(weight > 0 ? QString::number(weight, 'g', 2) : QStringLiteral("off"));
    const QString inputError = readChoices();

    const ProjectDocument* doc = document;
    const std::vector<ObservationSet*>& all = setPointers;
    std::vector<const StationSet*> ticked;
    for (size_t s = 0; s < all.size() && static_cast<int>(s) < sets->count(); ++s)
        if (sets->item(static_cast<int>(s))->checkState() == Qt::Checked)
            ticked.push_back(all[s]);
    // A susceptibility or remanence no ticked magnetic set sees takes no part.
    const bool magneticTicked = std::any_of(ticked.begin(), ticked.end(), [](const auto* s) {
        return s->measures(FieldKind::magnetic);
    });
    // Walks backwards so erasing index k does not shift entries not yet visited. The `k-- > 0`
    // test stops after k = 0.
    for (size_t k = chosen.size(); k-- > 0;) {
        if (chosenProperties[k] == FittedProperty::density || magneticTicked)
            continue;
        chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(k));
        chosenRows.erase(chosenRows.begin() + static_cast<std::ptrdiff_t>(k));
        chosenProperties.erase(chosenProperties.begin() + static_cast<std::ptrdiff_t>(k));
        bounds.erase(bounds.begin() + static_cast<std::ptrdiff_t>(k));
    }
    QString sigmaError;
    sigmas->follow({listed.begin(), listed.end()});
    const PropertyFit::FieldSigmas sigma = sigmas->sigmas(sigmaError);
    // A problem is built only when every bound and every sigma parsed. Otherwise the fit is
    // emptied and carries the first error as its message.
    problemReady = inputError.isEmpty() && sigmaError.isEmpty();
    changedRows.clear();
    if (problemReady) {
        unknowns.clear();
        for (size_t k = 0; k < chosen.size(); ++k)
            unknowns.push_back({chosen[k], chosenProperties[k], bounds[k].lower, bounds[k].upper});
        problem = DensityFitColumns(PropertyFit::problem(
            *doc, unknowns, ticked, fitOffset->isChecked(), weight, &layout, sigma));
        fit = problem.solve();
        // Snapshot of everything reshaped() compares against, so the live fit can later tell a
        // column change from a change that needs a rebuild.
        activeWhenBuilt.clear();
        for (const MassItem* item : items)
            activeWhenBuilt.push_back(item->isActive());
        setsWhenBuilt = doc->stationSets();
        bodyListWhenBuilt = doc->massItemListRevision();
        setListWhenBuilt = doc->stationSetListRevision();
        stationsWhenBuilt.clear();
        for (const StationSet* set : layout.sets)
            stationsWhenBuilt.push_back(set->stationsRevision());
        offsetModeWhenBuilt = doc->offsetType();
        anchorSetWhenBuilt = doc->anchorSet();
        anchorIndexWhenBuilt = doc->anchorIndex();
        regionalDegreesWhenBuilt = regionalDegrees();
    } else {
        problem = DensityFitColumns();
        fit = DensityFitResult();
        fit.message = inputError.isEmpty() ? sigmaError : inputError;
    }
    showResult(true);
}

// Texts are gathered per row first, so every unchosen row is blanked. `fitColumns` writes the
// cells directly and resizes below; a refresh goes through setCellText so a column only widens
// when a number needs it.
void DensityFitDialog::showResult(bool fitColumns) {
    const QSignalBlocker quiet(bodies);
    const auto rowCount = static_cast<size_t>(bodies->rowCount());
    std::vector<QString> texts(rowCount);
    std::vector<QString> errors(rowCount);
    const FitUncertainty& u = fit.uncertainty;
    if (fit.solved()) {
        for (size_t k = 0; k < chosenRows.size(); ++k) {
            const auto row = static_cast<size_t>(chosenRows[k]);
            texts[row] = valueText(chosenRows[k], fit.values[k]);
            if (k < u.size())
                errors[row] = errorText(chosenRows[k], u, k);
        }
    }
    for (size_t r = 0; r < rowCount; ++r) {
        const int row = static_cast<int>(r);
        const size_t j = r;
        QTableWidgetItem* cell = bodies->item(row, FittedColumn);
        if (fitColumns) {
            cell->setText(texts[j]);
            bodies->item(row, ErrorColumn)->setText(errors[j]);
        } else {
            setCellText(row, FittedColumn, texts[j]);
            setCellText(row, ErrorColumn, errors[j]);
        }
    }
    // Correlations need at least two fitted values.
    correlationsShow->setEnabled(fit.solved() && u.size() > 1);
    if (fit.solved()) {
        for (size_t k = 0; k < chosenRows.size(); ++k) {
            QTableWidgetItem* cell = bodies->item(chosenRows[k], FittedColumn);
            const QString tip = fit.onBound[k] ? QStringLiteral("On its bound") : QString();
            // The tooltip and background are set only when they differ, so a drag's refreshes
            // repaint nothing that stayed the same.
            if (cell->toolTip() != tip)
                cell->setToolTip(tip);
            const QBrush marked = fit.onBound[k] ? QBrush(QColor(255, 230, 180)) : QBrush();
            if (cell->background() != marked)
                cell->setBackground(marked);
        }
        // Wide enough for the numbers, which were not there when the table was laid out.
        if (fitColumns) {
            bodies->resizeColumnToContents(FittedColumn);
            bodies->resizeColumnToContents(ErrorColumn);
        }
        const QString unit = gravityUnitLabel();
        QString text = QStringLiteral("RMS misfit before: %1 %3   after: %2 %3   offset: %4 %3")
                           .arg(QString::number(gravityToDisplay(fit.rmsBefore), 'g', 5),
                                QString::number(gravityToDisplay(fit.rmsAfter), 'g', 5), unit,
                                QString::number(gravityToDisplay(fit.offset), 'g', 6));
        // The single gravity line is replaced by a line per field when the fit is joint or its
        // offset is not in gravity.
        if (layout.joint() || layout.offsetField != FieldKind::gravity)
            text = fieldsMisfitText();
        // chi²/N is shown only when the problem carries weights.
        if (!problem.problem().weights.empty())
            text += QStringLiteral("   \u03c7\u00b2/N: %1")
                        .arg(QString::number(fit.chiSquarePerStation, 'g', 3));
        misfit->setText(text);
    } else {
        misfit->setText(QStringLiteral("No fit."));
    }
    message->setText(fit.message);
    // A new style sheet restyles the label; only a change of colour is worth that.
    if (showingError != !fit.solved()) {
        showingError = !fit.solved();
        message->setStyleSheet(showingError ? QStringLiteral("color: #b00000") : QString());
    }
    apply->setEnabled(fit.solved());
}

// `before` is a result marked solved that holds the current values, offset and trend, so fieldRms
// gives the misfit of the model as it stands. A trend term with a negative term index for the
// field replaces the overall offset in that field's line. Each field's line starts with its
// capitalised name, and the lines are joined by newlines.
QString DensityFitDialog::fieldsMisfitText() const {
    const DensityFitProblem& p = problem.problem();
    DensityFitResult before;
    before.outcome = DensityFitResult::Outcome::Solved;
    before.values = p.current;
    before.offset = p.currentOffset;
    before.trend = p.currentTrend;
    QStringList parts;
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        if (layout.fieldRows[static_cast<size_t>(field)].empty())
            continue;
        double offset = fit.offset;
        for (size_t k = 0; k < layout.trendFields.size() && k < fit.trend.size(); ++k)
            if (layout.trendFields[k] == field && layout.trendTerms[k] < 0)
                offset = fit.trend[k];
        auto shown = [field](double v, int digits) {
            return QString::number(fieldToDisplay(field, v), 'g', digits);
        };
        QString name = fieldName(field);
        name[0] = name[0].toUpper();
        parts << QStringLiteral("%1 RMS before: %2 after: %3 %4, offset %5 %4")
                     .arg(name, shown(PropertyFit::fieldRms(p, layout, before, field), 5),
                          shown(PropertyFit::fieldRms(p, layout, fit, field), 5),
                          fieldUnitLabel(field), shown(offset, 6));
    }
    return parts.join(QStringLiteral("\n"));
}

// All chosen values, and the offsets when the offset is fitted, go to the document in one call.
// The Current column is then refreshed and the fit solved again from the new values.
void DensityFitDialog::applySlot() {
    if (!fit.solved())
        return;
    std::vector<MassItem*> targets;
    for (size_t j : chosen)
        targets.push_back(items[j]);
    std::optional<OffsetSettings> offsets;
    if (fitOffset->isChecked())
        offsets = PropertyFit::fittedOffsets(*document, layout, fit);
    applyFittedProperties(*document, targets, chosenProperties, fit.values, offsets);
    showCurrentValues();
    solve();
}
