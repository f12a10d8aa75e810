// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/fitting/geometryfitdialog.h"

#include "core/document/projectdocument.h"
#include "core/fitting/fitbody.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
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
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {
using What = GeometryFitProblem::What;

// Only the editable flag is cleared, so the cell stays selectable; the Fit column adds
// checkability on top of this.
QTableWidgetItem* readOnly(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

// Seven significant digits, e.g. 1234.56789 becomes "1234.568".
QString number(double v) {
    return QString::number(v, 'g', 7);
}
} // namespace

GeometryFitDialog::GeometryFitDialog(WindowServices* window)
    : GeometryFitDialog(window ? window->document() : nullptr, window) {}

// items is a copy of the body list taken now; fillParameters and fillSets must run before
// showCurrentValues, which writes into the rows the first builds and reads the set pointers the
// second stores.
GeometryFitDialog::GeometryFitDialog(ProjectDocument* document, WindowServices* window)
    : QDialog(window ? window->windowWidget() : nullptr), document(document), services(window),
      items(document->massItems()), table(new QTableWidget(this)), sets(new QListWidget(this)),
      fitOffset(new QCheckBox(QStringLiteral("Fit the offset too"), this)),
      keepBelow(new QCheckBox(QStringLiteral("Keep bodies below the stations"), this)),
      cornerMove(new QLineEdit(this)), sigmas(new FieldSigmaBoxes(this)), misfit(new QLabel(this)),
      message(new QLabel(this)), fit(new QPushButton(QStringLiteral("Fit"), this)),
      apply(new QPushButton(QStringLiteral("Apply"), this)) {
    setWindowTitle(QStringLiteral("Fit geometry"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Values to fit (%1; depths downward; empty bounds are none):")
                       .arg(distanceUnitLabel()),
                   this));
    layout->addWidget(table, 3);
    layout->addWidget(
        new QLabel(QStringLiteral("Fit over the measured values of (the first ticked set's "
                                  "line gives the direction along the line):"),
                   this));
    layout->addWidget(sets, 1);
    layout->addWidget(sigmas);
    layout->addWidget(fitOffset);
    layout->addWidget(keepBelow);
    auto* moveRow = new QHBoxLayout;
    moveRow->addWidget(new QLabel(
        QStringLiteral("Largest move of a corner in one fit (%1):").arg(distanceUnitLabel()),
        this));
    moveRow->addWidget(cornerMove, 1);
    layout->addLayout(moveRow);
    layout->addWidget(misfit);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(fit, QDialogButtonBox::ActionRole);
    buttons->addButton(apply, QDialogButtonBox::ApplyRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    // Apply stays off until a fit returns a usable outcome.
    apply->setEnabled(false);
    keepBelow->setChecked(true);
    keepBelow->setToolTip(QStringLiteral("Every body stays under the surface the stations draw "
                                         "along the line"));
    cornerMove->setPlaceholderText(QStringLiteral("the body's size; \"none\" for no limit"));
    fillParameters();
    fillSets();
    // The sigma boxes follow every set in the document, not only the ticked ones.
    sigmas->follow({document->stationSets().begin(), document->stationSets().end()});
    showCurrentValues();
    resize(720, 560);

    connect(fit, &QPushButton::clicked, this, &GeometryFitDialog::startSlot);
    connect(apply, &QPushButton::clicked, this, &GeometryFitDialog::applySlot);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Any change of the form makes the last result stale.
    auto stale = [this] { apply->setEnabled(false); };
    connect(table, &QTableWidget::itemChanged, this, stale);
    connect(sets, &QListWidget::itemChanged, this, stale);
    connect(fitOffset, &QCheckBox::toggled, this, stale);
    connect(keepBelow, &QCheckBox::toggled, this, stale);
    connect(cornerMove, &QLineEdit::textChanged, this, stale);
    connect(sigmas, &FieldSigmaBoxes::edited, this, stale);
}

QLineEdit* GeometryFitDialog::sigmaBox(FieldKind field) const {
    return sigmas->box(field);
}

// Raises the cancel flag the worker's solve was given, then waits for the thread, so no worker
// outlives the dialog it posts to.
GeometryFitDialog::~GeometryFitDialog() {
    cancel = true;
    joinWorker();
}

// Resetting leaves worker null, which is how startSlot and applySlot tell that no fit is running.
void GeometryFitDialog::joinWorker() {
    if (worker && worker->joinable())
        worker->join();
    worker.reset();
}

// Stored values to display units: an Elevation is shown negated as a depth, and a corner value is
// taken relative to the body's z, e.g. z = -100 and value 20 show as a depth of 80.
double GeometryFitDialog::shown(const Candidate& c, double value) const {
    const MassItem& item = *items[c.item];
    switch (c.what) {
    case What::AlongLine:
    case What::Radius:
        return distanceToDisplay(value);
    case What::Elevation:
        return distanceToDisplay(-value);
    case What::CornerHeight:
        return distanceToDisplay(-(item.getPosition().z + value));
    }
    // Reached only for a kind the switch does not list; the value is returned unconverted.
    return value;
}

// Inverse of shown: a shown depth of 80 on a body at z = -100 gives -80 - (-100) = 20, the stored
// value again.
double GeometryFitDialog::stored(const Candidate& c, double shownValue) const {
    const MassItem& item = *items[c.item];
    switch (c.what) {
    case What::AlongLine:
    case What::Radius:
        return distanceFromDisplay(shownValue);
    case What::Elevation:
        return -distanceFromDisplay(shownValue);
    case What::CornerHeight:
        return -distanceFromDisplay(shownValue) - item.getPosition().z;
    }
    return shownValue;
}

// True when either list's revision differs from the one recorded by fillParameters or fillSets.
bool GeometryFitDialog::modelChanged() const {
    const ProjectDocument* doc = document;
    return bodiesShown != doc->massItemListRevision() || setsShown != doc->stationSetListRevision();
}

// Maps each index in items to its body index in the problem, -1 for an inactive one, e.g. [active,
// inactive, active] gives [0, -1, 1].
std::vector<int> GeometryFitDialog::addActiveBodies(GeometryFitProblem& p) const {
    std::vector<int> bodyOf(items.size(), -1);
    for (size_t j = 0; j < items.size(); ++j) {
        if (!items[j]->isActive())
            continue;
        bodyOf[j] = static_cast<int>(p.bodies.size());
        p.bodies.push_back(FitBody::fromItem(*items[j]));
    }
    return bodyOf;
}

// Builds a throwaway problem with every row as a parameter, so each current value is read the same
// way a fit reads it.
void GeometryFitDialog::showCurrentValues() {
    GeometryFitProblem p;
    const std::vector<int> bodyOf = addActiveBodies(p);
    // The position along the line follows the first ticked set's line, as in a fit.
    for (size_t s = 0; s < setPointers.size() && static_cast<int>(s) < sets->count(); ++s) {
        if (sets->item(static_cast<int>(s))->checkState() != Qt::Checked)
            continue;
        // Degrees to radians; with x = sin and y = cos, an azimuth of 90 gives the direction (1,
        // 0). With no ticked set the problem keeps its default direction.
        const double azimuth = setPointers[s]->getAzimuth() * 3.141592653589793 / 180.0;
        p.lineX = std::sin(azimuth);
        p.lineY = std::cos(azimuth);
        break;
    }
    // Without the blocker each setText would fire itemChanged and disable Apply.
    const QSignalBlocker quiet(table);
    for (size_t r = 0; r < candidates.size(); ++r) {
        const Candidate& c = candidates[r];
        GeometryFitProblem::Parameter q;
        q.body = static_cast<size_t>(bodyOf[c.item]);
        q.what = c.what;
        q.corner = c.corner;
        p.parameters.push_back(q);
        table->item(static_cast<int>(r), CurrentColumn)
            ->setText(number(shown(c, p.value(p.bodies, r))));
    }
}

// A prism gets one corner-depth row per vertex (4 vertices give 4 rows); other bodies get position
// and depth, plus a radius unless they are a cloud. Rows are appended, so callers clear candidates
// first.
void GeometryFitDialog::fillParameters() {
    bodiesShown = document->massItemListRevision();
    for (size_t j = 0; j < items.size(); ++j) {
        if (!items[j]->isActive())
            continue;
        const FitBody body = FitBody::fromItem(*items[j]);
        if (body.kind == FitBody::Kind::Prism) {
            for (size_t k = 0; k < body.vertices.size(); ++k)
                candidates.push_back({j, What::CornerHeight, static_cast<int>(k)});
            continue;
        }
        candidates.push_back({j, What::AlongLine, -1});
        candidates.push_back({j, What::Elevation, -1});
        if (body.kind != FitBody::Kind::Cloud)
            candidates.push_back({j, What::Radius, -1});
    }
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels({QStringLiteral("Fit"), QStringLiteral("Value"),
                                      QStringLiteral("Current"), QStringLiteral("Lower"),
                                      QStringLiteral("Upper"), QStringLiteral("Fitted"),
                                      QStringLiteral("Std. error")});
    table->setRowCount(static_cast<int>(candidates.size()));
    for (size_t r = 0; r < candidates.size(); ++r) {
        const Candidate& c = candidates[r];
        const int row = static_cast<int>(r);
        QTableWidgetItem* tick = readOnly(QString());
        // The Fit cell is ticked by the user, but its text cannot be edited.
        tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        table->setItem(row, FitColumn, tick);
        const QString name = items[c.item]->getName();
        QString label;
        switch (c.what) {
        case What::AlongLine:
            label = QStringLiteral("%1: position along the line").arg(name);
            break;
        case What::Elevation:
            label = QStringLiteral("%1: depth").arg(name);
            break;
        case What::Radius:
            label = QStringLiteral("%1: radius").arg(name);
            break;
        case What::CornerHeight:
            label = QStringLiteral("%1: depth of corner %2").arg(name).arg(c.corner + 1);
            break;
        }
        table->setItem(row, NameColumn, readOnly(label));
        table->setItem(row, CurrentColumn, readOnly(QString()));
        // Only the bound cells are editable; buildProblem reads them as typed, in display units.
        table->setItem(row, LowerColumn, new QTableWidgetItem(QString()));
        table->setItem(row, UpperColumn, new QTableWidgetItem(QString()));
        table->setItem(row, FittedColumn, readOnly(QString()));
        table->setItem(row, ErrorColumn, readOnly(QString()));
    }
    // The labels take the room the numbers leave.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
}

// The list rows follow the order of setPointers, which buildProblem and showCurrentValues index by
// row.
void GeometryFitDialog::fillSets() {
    setsShown = document->stationSetListRevision();
    setPointers = observationSetsOf(document);
    listSetsToFit(sets, setPointers);
}

// problemItems is rebuilt in the order of the problem's bodies, so problemItems[k] pairs with
// outcome.bodies[k] when applied. On the first bad input it returns false with error set and p
// partly built.
bool GeometryFitDialog::buildProblem(GeometryFitProblem& p, QString& error) {
    p = GeometryFitProblem();
    const std::vector<int> bodyOf = addActiveBodies(p);
    problemItems.clear();
    for (size_t j = 0; j < items.size(); ++j)
        if (bodyOf[j] >= 0)
            problemItems.push_back(items[j]);

    // Every ticked set takes part, each field with its own offset and regional and weighted
    // by its sigma (its sets' noise unless typed), as in a property fit.
    const std::vector<ObservationSet*>& all = setPointers;
    std::vector<const StationSet*> ticked;
    // Only ticked sets that are usable take part; the first of them gives the line direction.
    for (size_t s = 0; s < all.size() && static_cast<int>(s) < sets->count(); ++s)
        if (sets->item(static_cast<int>(s))->checkState() == Qt::Checked && all[s]->isUsable())
            ticked.push_back(all[s]);
    if (!ticked.empty()) {
        const double azimuth = ticked.front()->getAzimuth() * 3.141592653589793 / 180.0;
        p.lineX = std::sin(azimuth);
        p.lineY = std::cos(azimuth);
    }
    // Refreshed first so each box's filled text matches the sets now, and an untouched box still
    // reads as the sets' own noise.
    sigmas->follow({document->stationSets().begin(), document->stationSets().end()});
    const PropertyFit::FieldSigmas sigma = sigmas->sigmas(error);
    if (!error.isEmpty())
        return false;
    // Also fills rowsLayout, which showProgress, fieldsMisfitText and applySlot read later.
    PropertyFit::geometryRows(*document, ticked, fitOffset->isChecked(), p, rowsLayout, sigma);
    p.keepBelowStations = keepBelow->isChecked();
    const QString move = cornerMove->text().trimmed();
    // "none" in any case lifts the limit; an empty text leaves the problem's default maximum
    // corner move unchanged.
    if (move.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        p.maxCornerMove = std::numeric_limits<double>::infinity();
    } else if (!move.isEmpty()) {
        const auto reach = parseFiniteNumber(move);
        if (!reach || *reach <= 0.0) {
            error = QStringLiteral("The largest move of a corner must be a distance above 0, or "
                                   "empty for the body's size.");
            return false;
        }
        p.maxCornerMove = distanceFromDisplay(*reach);
    }

    // chosenRows[k] is the table row of parameter k, which takeResult uses to place each fitted
    // value.
    chosenRows.clear();
    for (size_t r = 0; r < candidates.size(); ++r) {
        const int row = static_cast<int>(r);
        if (table->item(row, FitColumn)->checkState() != Qt::Checked)
            continue;
        const Candidate& c = candidates[r];
        GeometryFitProblem::Parameter q;
        q.body = static_cast<size_t>(bodyOf[c.item]);
        q.what = c.what;
        q.corner = c.corner;
        // Bounds are typed as shown; a depth's lower bound is the shallower, highest z.
        const bool depth = c.what == What::Elevation || c.what == What::CornerHeight;
        for (int side = 0; side < 2; ++side) {
            const QString text =
                table->item(row, side == 0 ? LowerColumn : UpperColumn)->text().trimmed();
            if (text.isEmpty())
                continue;
            const auto typed = parseFiniteNumber(text);
            const double v = typed.value_or(0.0);
            if (!typed) {
                error = QStringLiteral("A bound of %1 is not a number.")
                            .arg(table->item(row, NameColumn)->text());
                return false;
            }
            // Example for a depth row: Lower 50 is stored as -50 and becomes the upper bound,
            // Upper 200 is stored as -200 and becomes the lower bound.
            const bool toLower = (side == 0) != depth;
            (toLower ? q.lower : q.upper) = stored(c, v);
        }
        if (c.what == What::Radius)
            q.lower = std::max(q.lower, 1e-3);
        p.parameters.push_back(q);
        chosenRows.push_back(r);
        // The Current cell of each chosen row is refreshed from the problem just built.
        table->item(row, CurrentColumn)
            ->setText(number(shown(c, p.value(p.bodies, p.parameters.size() - 1))));
    }
    return true;
}

// One fit at a time; after the model changes it rebuilds the rows and returns without fitting,
// because the old ticks and bounds no longer match the bodies.
void GeometryFitDialog::startSlot() {
    if (worker)
        return;
    // The dialog stays open while the user edits the model; a changed list of bodies or sets
    // means the rows no longer say what they did.
    if (modelChanged()) {
        items = document->massItems();
        candidates.clear();
        {
            const QSignalBlocker quiet(table);
            table->clearContents();
            fillParameters();
        }
        fillSets();
        showCurrentValues();
        message->setText(QStringLiteral("The model has changed: choose the values to fit again."));
        return;
    }
    QString error;
    // running is a member the worker reads; it is rebuilt only while no worker exists, because
    // startSlot and applySlot both return early while one runs.
    if (!buildProblem(running, error)) {
        message->setText(error);
        return;
    }
    cancel = false;
    apply->setEnabled(false);
    fit->setEnabled(false);
    message->clear();
    // The range runs to the iteration limit; with auto close and auto reset off, reaching the
    // maximum neither hides nor resets the dialog, and takeResult closes it.
    progress = new QProgressDialog(QStringLiteral("Fitting geometry..."), QStringLiteral("Cancel"),
                                   0, running.maxIterations, this);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // The flag is set on this thread; the worker was handed its address through solve.
    connect(progress, &QProgressDialog::canceled, this, [this] { cancel = true; });
    progress->show();

    // The worker reads only its own copy of the problem and posts back to this thread.
    worker = std::make_unique<std::thread>([this] {
        GeometryFitResult r =
            GeometryFit::solve(running, &cancel, [this](int iteration, double rms) {
                QMetaObject::invokeMethod(
                    this, [this, iteration, rms] { showProgress(iteration, rms); },
                    Qt::QueuedConnection);
            });
        QMetaObject::invokeMethod(
            this, [this, r = std::move(r)]() mutable { takeResult(std::move(r)); },
            Qt::QueuedConnection);
    });
}

// The check matters because a queued report can arrive after takeResult has cleared progress.
void GeometryFitDialog::showProgress(int iteration, double rms) {
    if (!progress)
        return;
    // Over several fields the misfit counts each in units of its noise.
    if (rowsLayout.joint())
        progress->setLabelText(
            QStringLiteral("Fitting geometry... iteration %1, weighted RMS misfit %2")
                .arg(iteration)
                .arg(QString::number(rms, 'g', 5)));
    else
        progress->setLabelText(
            QStringLiteral("Fitting geometry... iteration %1, RMS misfit %2 %3")
                .arg(iteration)
                .arg(QString::number(gravityToDisplay(rms), 'g', 5), gravityUnitLabel()));
    // Last: a window-modal progress dialog runs the event loop inside setValue, where the
    // result may arrive and take the progress dialog away.
    progress->setValue(std::min(iteration, progress->maximum()));
}

// Joins first, since the worker has already posted its last call; every Fitted and error cell is
// cleared before refilling, so rows left out of this fit show nothing from an earlier one.
void GeometryFitDialog::takeResult(GeometryFitResult r) {
    joinWorker();
    outcome = std::move(r);
    if (progress) {
        progress->close();
        // deleteLater because this may run inside the progress dialog's own setValue event loop.
        progress->deleteLater();
        progress = nullptr;
    }
    fit->setEnabled(true);
    {
        const QSignalBlocker quiet(table);
        for (int row = 0; row < table->rowCount(); ++row) {
            table->item(row, FittedColumn)->setText(QString());
            table->item(row, FittedColumn)->setBackground(QBrush());
            table->item(row, FittedColumn)->setToolTip(QString());
            table->item(row, ErrorColumn)->setText(QString());
        }
        if (outcome.outcome != GeometryFitResult::Outcome::Failed) {
            const FitUncertainty& u = outcome.uncertainty;
            // k indexes the parameters; both bounds keep a shorter value list from reaching past
            // its end.
            for (size_t k = 0; k < chosenRows.size() && k < outcome.values.size(); ++k) {
                const int row = static_cast<int>(chosenRows[k]);
                QTableWidgetItem* cell = table->item(row, FittedColumn);
                cell->setText(number(shown(candidates[chosenRows[k]], outcome.values[k])));
                if (outcome.onBound[k]) {
                    cell->setBackground(QColor(255, 230, 180));
                    cell->setToolTip(QStringLiteral("On its bound"));
                }
                if (k < u.size()) {
                    const double se = u.standardErrors[k];
                    // Every parameter here is a distance, so the standard error is converted as
                    // one; a non-finite error shows as a dash.
                    QString text = std::isfinite(se)
                                       ? QStringLiteral("\u00b1 ") + number(distanceToDisplay(se))
                                       : QStringLiteral("\u2014");
                    const QString note = FitUncertainty::noteText(u.note(k));
                    if (!note.isEmpty())
                        text += QStringLiteral(" (") + note + QLatin1Char(')');
                    table->item(row, ErrorColumn)->setText(text);
                }
            }
            table->resizeColumnToContents(ErrorColumn);
        }
    }
    if (outcome.outcome == GeometryFitResult::Outcome::Failed) {
        misfit->setText(QStringLiteral("No fit."));
    } else {
        const QString unit = gravityUnitLabel();
        QString text = QStringLiteral("RMS misfit before: %1 %3   after: %2 %3   (%4 iterations)")
                           .arg(QString::number(gravityToDisplay(outcome.rmsBefore), 'g', 5),
                                QString::number(gravityToDisplay(outcome.rmsAfter), 'g', 5), unit)
                           .arg(outcome.iterations);
        // With per-field misfits, the field lines replace the single gravity-unit line.
        if (!outcome.fieldRmsAfter.empty())
            text = fieldsMisfitText(outcome.fieldRmsBefore, outcome.fieldRmsAfter) +
                   QStringLiteral("   (%1 iterations)").arg(outcome.iterations);
        // The chi-square per station is shown only when the problem carries weights.
        if (!running.weights.empty())
            text += QStringLiteral("   \u03c7\u00b2/N: %1")
                        .arg(QString::number(outcome.chiSquarePerStation, 'g', 3));
        misfit->setText(text);
    }
    message->setText(outcome.message);
    // Any outcome other than Converged shows its message in red.
    message->setStyleSheet(outcome.outcome == GeometryFitResult::Outcome::Converged
                               ? QString()
                               : QStringLiteral("color: #b00000"));
    // Apply follows usable(), not convergence alone.
    apply->setEnabled(outcome.usable());
    emit finished();
}

// A field is listed only when the fit had rows for it and after holds its value; an empty before
// gives the "now" form that applySlot uses.
QString GeometryFitDialog::fieldsMisfitText(const std::vector<double>& before,
                                            const std::vector<double>& after) const {
    QStringList parts;
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        const auto f = static_cast<size_t>(field);
        if (rowsLayout.fieldRows[f].empty() || f >= after.size())
            continue;
        const auto shown = [field](double v) {
            return QString::number(fieldToDisplay(field, v), 'g', 5);
        };
        QString name = fieldName(field);
        name[0] = name[0].toUpper();
        parts << (before.size() > f
                      ? QStringLiteral("%1 RMS before: %2 after: %3 %4")
                            .arg(name, shown(before[f]), shown(after[f]), fieldUnitLabel(field))
                      : QStringLiteral("%1 RMS now: %2 %3")
                            .arg(name, shown(after[f]), fieldUnitLabel(field)));
    }
    return parts.join(QStringLiteral("\n"));
}

// Guarded against a running worker and an unusable outcome; offsets are applied only when the
// offset was fitted.
void GeometryFitDialog::applySlot() {
    if (!outcome.usable() || worker)
        return;
    // Bodies gone since the fit (a new project, a reopen) must not be reached through rows
    // made for them.
    if (modelChanged()) {
        apply->setEnabled(false);
        message->setText(QStringLiteral("The model has changed: fit again."));
        return;
    }
    std::optional<OffsetSettings> offsets;
    if (fitOffset->isChecked())
        offsets = PropertyFit::fittedOffsets(*document, rowsLayout, outcome.offset, outcome.trend);
    applyFittedGeometry(*document, problemItems, outcome.bodies, offsets);
    apply->setEnabled(false);
    // Rebuilding running and problemItems from the changed model refreshes the Current cells; any
    // error it reports is ignored here.
    QString unused;
    buildProblem(running, unused);
    showCurrentValues();
    // The line now tells where the model stands, not what the last fit found.
    if (!outcome.fieldRmsAfter.empty())
        misfit->setText(QStringLiteral("Applied:\n") + fieldsMisfitText({}, outcome.fieldRmsAfter));
    else
        misfit->setText(QStringLiteral("Applied: RMS misfit now %1 %2")
                            .arg(QString::number(gravityToDisplay(outcome.rmsAfter), 'g', 5),
                                 gravityUnitLabel()));
}
