// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/crosssection.h"

#include "core/document/projectdocument.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/offsettype.h"
#include "core/section/axisticks.h"
#include "core/section/scenegeometry.h"
#include "core/support/console.h"
#include "gui/crosssection/backdropitem.h"
#include "gui/crosssection/crosssectionsettingscommand.h"
#include "gui/crosssection/figuredialog.h"
#include "gui/crosssection/picturefile.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/crosssection/residualstrip.h"
#include "gui/crosssection/sectionwells.h"
#include "gui/crosssection/yaxisui.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/model/snapazimuthdialog.h"
#include "gui/observations/observationset.h"
#include "gui/services/windowservices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kNoSet = QStringLiteral("[Select Observation Set]");
const QString kChooseSet =
    QStringLiteral("Choose an observation set above to plot measured and modeled gravity.");
const QString kNoStations = QStringLiteral("This observation set has no stations to plot.");
const QStringList kPictureFilters = {QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                                     QStringLiteral("*.tif")};

// Smallest and largest finite value of a list; values that are not finite say nothing
// about where the data lies and would spoil the range.
void widenByFinite(const std::vector<double>& values, double& low, double& high, bool skipNoData) {
    for (double v : values) {
        if (!std::isfinite(v) || (skipNoData && v == NODATA_VALUE))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
}

// Steps of one kind on one section in a row merge into one; each choice of a set is a step of
// its own.
constexpr int kEndPointsStep = 0x4353;
constexpr int kBoundsStep = 0x4354;
constexpr int kYAxisStep = 0x4355;
// The second profile's axis steps merge among themselves, never with the first's.
constexpr int kSecondYAxisStep = 0x4356;
constexpr int kShownSetStep = -1;

QString shownSetText(const ObservationSet* set) {
    return set ? QStringLiteral("Show \u201c%1\u201d in the section").arg(set->getName())
               : QStringLiteral("Show no set in the section");
}

QString secondSetText(const ObservationSet* set) {
    return set ? QStringLiteral("Show \u201c%1\u201d above the profile").arg(set->getName())
               : QStringLiteral("Show no second set");
}

const QString kNoSecondSet = QStringLiteral("None");

YAxisValues shownYAxisOf(const ProfileGraph& graph) {
    return {graph.getYlow(), graph.getYhigh(), graph.getYTick0(), graph.getYTickInterval()};
}

void showYAxis(ProfileGraph& graph, bool automatic, const YAxisValues& axis) {
    graph.setAutomaticYAxis(automatic);
    graph.setYRange(axis.ylow, axis.yhigh);
    graph.setYTick0(axis.ytick0);
    graph.setYTickInterval(axis.ytickinterval);
}
// What a second profile, its residual strip and misfit line need to read well, in pixels.
constexpr int kSecondProfileRoom = 260;

} // namespace

CrossSection::CrossSection(WindowServices* window)
    : CrossSection(window ? window->document() : nullptr, window) {}

CrossSection::CrossSection(ProjectDocument* document, WindowServices* window)
    : projectDocument(document), services(window) {
    scene = new CrossSectionScene(this, this);
    backdrop = new BackdropItem(this);
    new SectionWells(this);

    form.setupUi(this);
    updateObservationSetCombo();

    // The set a section shows is saved with the project, but the history does not hold it:
    // the user's choice marks the project unsaved, a redraw never does.
    connect(form.obscombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int comboIndex) {
                const Settings before = settings();
                {
                    const WindowServices::QuietViews quiet(services);
                    setObservationSet(comboIndex);
                }
                recordSettings(before, shownSetText(observationSet), kShownSetStep);
            });
    const std::pair<QDoubleSpinBox*, void (CrossSection::*)(double)> endPoints[] = {
        {form.x1, &CrossSection::setX1},
        {form.x2, &CrossSection::setX2},
        {form.y1, &CrossSection::setY1},
        {form.y2, &CrossSection::setY2}};
    for (const auto& [box, set] : endPoints) {
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, set = set](double value) {
                    const Settings before = settings();
                    {
                        const WindowServices::QuietViews quiet(services);
                        (this->*set)(value);
                    }
                    recordSettings(before, QStringLiteral("Move the section's end points"),
                                   kEndPointsStep);
                });
    }
    connect(form.automaticcrossbounds, &QCheckBox::clicked, this, [this] {
        const Settings before = settings();
        {
            const WindowServices::QuietViews quiet(services);
            automaticCheck();
        }
        recordSettings(before,
                       automaticBounds ? QStringLiteral("Section bounds from the set")
                                       : QStringLiteral("Section bounds by hand"),
                       kBoundsStep);
    });
    connect(form.secondcombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int comboIndex) {
                const std::vector<ObservationSet*> sets = observationSetsOf(projectDocument);
                const int listIndex = form.secondcombo->itemData(comboIndex).toInt();
                chooseSecondSet(comboIndex > 0 && listIndex >= 0 &&
                                        listIndex < static_cast<int>(sets.size())
                                    ? sets[static_cast<size_t>(listIndex)]
                                    : nullptr);
            });
    connect(form.yaxisoptions, &QPushButton::clicked, this, &CrossSection::openYAxisDialog);
    connect(form.pincurve, &QPushButton::clicked, this, [this] {
        if (isCurvePinned())
            clearPinnedCurve();
        else
            pinCurve();
    });

    scene->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scene, &QWidget::customContextMenuRequested, this,
            &CrossSection::customCrossSectionMenuSlot);

    saveCrossSectionAction = new QAction(QStringLiteral("Save..."), this);
    connect(saveCrossSectionAction, &QAction::triggered, this,
            &CrossSection::saveCrossSectionImage);
    anchorProfileAction = new QAction(QStringLiteral("Anchor profile here"), this);
    connect(anchorProfileAction, &QAction::triggered, this, &CrossSection::anchorProfileHere);
    saveProfileAction = new QAction(QStringLiteral("Save..."), this);
    connect(saveProfileAction, &QAction::triggered, this, &CrossSection::saveProfileImage);
    pinCurveAction = new QAction(QStringLiteral("Pin curve"), this);
    pinCurveAction->setToolTip(
        QStringLiteral("Keep the current modeled curve as a reference to compare models"));
    connect(pinCurveAction, &QAction::triggered, this, &CrossSection::pinCurve);
    clearPinAction = new QAction(QStringLiteral("Clear pinned curve"), this);
    connect(clearPinAction, &QAction::triggered, this, &CrossSection::clearPinnedCurve);
    form.profilegraph->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form.profilegraph, &QWidget::customContextMenuRequested, this,
            &CrossSection::customProfileMenuSlot);
    form.secondgraph->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form.secondgraph, &QWidget::customContextMenuRequested, this, [this](QPoint position) {
        QMenu* menu = buildProfileMenu(position, form.secondgraph);
        menu->exec(QCursor::pos());
        delete menu;
    });

    form.splitter->addWidget(scene);
    // The three drawings cover every pixel they own, so the sub-window under them need not
    // paint its background again whenever one of them repaints during a drag.
    for (QWidget* drawing :
         {static_cast<QWidget*>(scene), static_cast<QWidget*>(form.profilegraph),
          static_cast<QWidget*>(form.residualstrip), static_cast<QWidget*>(form.secondgraph),
          static_cast<QWidget*>(form.secondstrip)})
        drawing->setAttribute(Qt::WA_OpaquePaintEvent);
    scene->setMinimumHeight(150);
    form.splitter->setStretchFactor(0, 1);
    form.splitter->setStretchFactor(1, 1);
    form.residualstrip->setMargins(leftMargin, rightMargin);
    form.secondstrip->setMargins(leftMargin, rightMargin);
    // The profiles share the distance axis, named under the lower one.
    form.secondgraph->setDistanceTitleShown(false);
    connect(form.exaggeration, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        bool ok = false;
        const double factor = text.trimmed().toDouble(&ok);
        // Another exaggeration moves everything up or down: the drawing frames it anew, as
        // Home does, instead of showing an empty stretch.
        if (ok && factor >= kMinExaggeration && factor <= kMaxExaggeration &&
            factor != exaggeration) {
            setExaggeration(factor);
            showEverything();
        }
    });

    updateCrossSection();
    automaticCheck();
}

CrossSection::~CrossSection() {
    if (services)
        services->removeCrossSection(this);
}

void CrossSection::closeContainerWindow() {
    // The window may stay alive in a step of the history; one that is deleted is forgotten by
    // the pointer itself.
    if (containerWindow)
        containerWindow->close();
}

QByteArray CrossSection::saveSplitterState() const {
    return form.splitter->saveState();
}

void CrossSection::restoreSplitterState(const QByteArray& state) {
    form.splitter->restoreState(state);
}

int CrossSection::getObservationSetIndex() const {
    if (!observationSet)
        return -1;
    const std::vector<ObservationSet*> sets = observationSetsOf(projectDocument);
    const auto it = std::find(sets.begin(), sets.end(), observationSet);
    return it == sets.end() ? -1 : static_cast<int>(it - sets.begin());
}

double CrossSection::getXTickInterval() const {
    return form.profilegraph ? form.profilegraph->getXTickInterval() : 10.0;
}

void CrossSection::clearGraphData() {
    form.profilegraph->setModeledData({}, {});
    form.profilegraph->setRegionalCurve({});
    form.profilegraph->setEmpiricalData({});
    form.profilegraph->clearGhostCurve();
    form.residualstrip->setResiduals({}, {});
}

QString CrossSection::titleText() const {
    const QString base = QStringLiteral("Cross section");
    return observationSet ? base + QStringLiteral(" \u2013 ") + observationSet->getName() : base;
}

void CrossSection::updateTitle() {
    const QString title = titleText();
    if (windowTitle() != title)
        setWindowTitle(title);
}

int CrossSection::anchorStationShown(const ObservationSet* set) const {
    if (!projectDocument || !set || projectDocument->offsetType() != anchor ||
        projectDocument->anchorSet() != set)
        return -1;
    return projectDocument->anchorIndex();
}

bool CrossSection::isCurvePinned() const {
    return !form.profilegraph->getPinnedCurve().empty();
}

// A pin keeps the model as it is now, so it holds for both fields.
void CrossSection::pinCurve() {
    form.profilegraph->setPinnedCurve(form.profilegraph->getModeled());
    if (showsSecondProfile())
        form.secondgraph->setPinnedCurve(form.secondgraph->getModeled());
    updatePinButton();
}

void CrossSection::clearPinnedCurve() {
    form.profilegraph->clearPinnedCurve();
    form.secondgraph->clearPinnedCurve();
    updatePinButton();
}

void CrossSection::updatePinButton() {
    form.pincurve->setText(isCurvePinned() ? QStringLiteral("Clear pinned curve")
                                           : QStringLiteral("Pin curve"));
    form.pincurve->setEnabled(isCurvePinned() || !form.profilegraph->getModeled().empty());
}

void CrossSection::beginModelDrag() {
    form.profilegraph->setGhostCurve(form.profilegraph->getModeled());
    if (showsSecondProfile())
        form.secondgraph->setGhostCurve(form.secondgraph->getModeled());
}

void CrossSection::endModelDrag() {
    form.profilegraph->clearGhostCurve();
    form.secondgraph->clearGhostCurve();
    updateCrossSection();
}

void CrossSection::updateCrossSection() {
    ProfileGraph* graph = form.profilegraph;
    const bool automaticRange = form.automaticcrossbounds->isChecked();
    if (observationSet && observationSet->isLoaded() && observationSet->getNumberOfPoints() > 0) {
        const StationLayout& stations = stationLayout();
        xmin = 0.0;
        if (automaticRange)
            xmax = std::isfinite(stations.farthest) ? stations.farthest : 1.0;
        else
            xmax = geometry().sectionLength();
        YAxisValues shown{ylow, yhigh, ytick0, ytickinterval};
        misfit = refreshProfile(firstProfile(), observationSet, layout, automaticYAxis, shown);
        ylow = shown.ylow;
        yhigh = shown.yhigh;
        ytick0 = shown.ytick0;
        ytickinterval = shown.ytickinterval;
        emit misfitChanged();
    } else {
        // A set whose file is missing keeps the range it was saved with, to be written back
        // as it was; it comes into use again once the file is found.
        if (!observationSet || !observationSet->isMissing()) {
            xmin = 0.0;
            xmax = automaticRange ? 1.0 : geometry().sectionLength();
        }
        clearGraphData();
        graph->setXRange(shownXmin(), shownXmax());
        graph->setAnchorStation(-1);
        graph->setEmptyText(observationSet ? kNoStations : kChooseSet);
        form.misfitLabel->setText(observationSet ? misfitText(Misfit()) : QString());
        if (misfit) {
            misfit.reset();
            emit misfitChanged();
        }
        updateEndPointBoxes();
    }
    updateSecondProfile();
    updateTitle();
    updatePinButton();
    scene->update();
    announceLine();
}

void CrossSection::announceLine() {
    const std::array<double, 4> line{x1, y1, x2, y2};
    if (line == announcedLine)
        return;
    announcedLine = line;
    emit lineChanged();
}

const CrossSection::StationLayout& CrossSection::stationLayoutOf(StationLayout& kept,
                                                                 const ObservationSet* set) {
    const bool current = kept.set == set && kept.stationsRevision == set->stationsRevision() &&
                         kept.x1 == x1 && kept.y1 == y1 && kept.x2 == x2 && kept.y2 == y2;
    if (current)
        return kept;
    kept.set = set;
    kept.stationsRevision = set->stationsRevision();
    kept.x1 = x1;
    kept.y1 = y1;
    kept.x2 = x2;
    kept.y2 = y2;
    const SectionGeometry g = geometry();
    kept.distances.clear();
    kept.distances.reserve(set->pointList().size());
    for (const Point3D& p : set->pointList())
        kept.distances.push_back(g.alongLineDistance(p.x, p.y));
    double low = std::numeric_limits<double>::infinity();
    kept.farthest = -low;
    widenByFinite(kept.distances, low, kept.farthest, false);
    // The measured values widen the y axis from an empty range that any value overrides.
    kept.measuredLow = 1e9;
    kept.measuredHigh = -1e9;
    widenByFinite(set->empiricalList(), kept.measuredLow, kept.measuredHigh, true);
    return kept;
}

FieldKind CrossSection::shownField() const {
    return observationSet ? observationSet->getField() : FieldKind::gravity;
}

bool CrossSection::showsSecondProfile() const {
    return secondSet && observationSet;
}

void CrossSection::clearSecondProfile() {
    form.secondgraph->setModeledData({}, {});
    form.secondgraph->setRegionalCurve({});
    form.secondgraph->setEmpiricalData({});
    form.secondgraph->clearGhostCurve();
    form.secondstrip->setResiduals({}, {});
    form.secondMisfitLabel->clear();
    secondMisfit.reset();
}

// The second profile follows the first's distance axis; its y axis is its own, automatic until
// the user sets it by hand from that graph.
void CrossSection::updateSecondProfile() {
    ProfileGraph* graph = form.secondgraph;
    // Shown or hidden first, so that the room is shared out with the panel's own minimum.
    const bool changed = form.secondpanel->isVisibleTo(this) != showsSecondProfile();
    form.secondpanel->setVisible(showsSecondProfile());
    if (changed)
        makeRoomForSecondProfile(showsSecondProfile());
    // Two sets in one drawing: each legend shows how the drawing marks its stations.
    form.profilegraph->setStationMark(
        showsSecondProfile() ? std::optional<StationMark>(firstSetStationMark()) : std::nullopt);
    graph->setStationMark(secondSetStationMark());
    if (!showsSecondProfile()) {
        if (!graph->getDistances().empty())
            clearSecondProfile();
        return;
    }
    if (!secondSet->isLoaded() || secondSet->getNumberOfPoints() == 0) {
        // The axis as chosen, under the note that there is nothing to plot.
        graph->setObservationSet(secondSet);
        graph->setXRange(shownXmin(), shownXmax());
        showYAxis(*graph, secondAutomaticYAxis,
                  secondAutomaticYAxis ? shownYAxisOf(*graph) : secondAxisLimits);
        clearSecondProfile();
        graph->setEmptyText(kNoStations);
        form.secondMisfitLabel->setText(misfitText(Misfit(), secondSet->getField()));
        return;
    }
    YAxisValues shown = secondAutomaticYAxis ? shownYAxisOf(*graph) : secondAxisLimits;
    secondMisfit =
        refreshProfile(secondProfile(), secondSet, secondLayout, secondAutomaticYAxis, shown);
}

CrossSection::ProfileParts CrossSection::firstProfile() const {
    return {form.profilegraph, form.residualstrip, form.misfitLabel};
}

CrossSection::ProfileParts CrossSection::secondProfile() const {
    return {form.secondgraph, form.secondstrip, form.secondMisfitLabel};
}

// Either profile's share of a refresh: the set's modeled, regional and measured values over
// the shared distance axis, its residuals and its misfit (the label, the strip and the status
// bar all read the same figures). An automatic y axis follows the values, and within a drag
// only widens, with room to spare, so that the marks and ticks are not painted anew at every
// step; the drag's end fits it to the values again.
Misfit CrossSection::refreshProfile(const ProfileParts& parts, ObservationSet* set,
                                    StationLayout& kept, bool automatic, YAxisValues& axis) {
    ProfileGraph* graph = parts.graph;
    std::vector<double> modeled = set->getModeledGravities();
    std::vector<double> regional = set->regionalCurve();
    const StationLayout& stations = stationLayoutOf(kept, set);
    if (stations.distances.size() != modeled.size())
        logToConsole(QStringLiteral("CrossSection::refreshProfile(): %1 stations, %2 values.")
                         .arg(stations.distances.size())
                         .arg(modeled.size()));
    if (automatic) {
        double low = stations.measuredLow, high = stations.measuredHigh;
        widenByFinite(modeled, low, high, false);
        // The regional line shows whole, as the curves do.
        widenByFinite(regional, low, high, false);
        // Without any finite value there is nothing to follow; the axis stays.
        if (low <= high) {
            if (!graph->getGhostCurve().empty())
                widenDuringDrag(*graph, low, high);
            axis = {low, high, 0.0, automaticYTickInterval(low, high)};
        }
    }
    const std::vector<double>& measured = set->empiricalList();
    const Misfit figures = misfitOf(measured, modeled);
    parts.misfit->setText(misfitText(figures, set->getField()));
    parts.strip->setField(set->getField());
    parts.strip->setResiduals(stations.distances, residualsOf(measured, modeled));
    graph->setObservationSet(set);
    graph->setModeledData(stations.distances, std::move(modeled));
    graph->setRegionalCurve(std::move(regional));
    graph->setEmpiricalData(measured);
    graph->setXRange(shownXmin(), shownXmax());
    showYAxis(*graph, automatic, axis);
    graph->setAnchorStation(anchorStationShown(set));
    parts.strip->setXRange(shownXmin(), shownXmax(), graph->getXTickInterval());
    return figures;
}

// Two profiles in the room of one would each be too short for readable axes, and the drawing
// under them would lose its bodies: the window grows by the second profile's room as far as the
// workspace below it allows, and the profile side takes the rest from the drawing, up to two
// thirds of the height. Hiding the second profile gives both back.
void CrossSection::makeRoomForSecondProfile(bool shown) {
    QList<int> sizes = form.splitter->sizes();
    if (sizes.size() != 2 || sizes[0] + sizes[1] <= 0)
        return;
    if (shown) {
        profileHeightAlone = sizes[0];
        windowGrowth = 0;
        growForSecondProfile();
        // A project opened as the program starts is laid out before the main window takes its
        // full size: the rest of the room is taken when the workspace grows.
        if (windowGrowth < kSecondProfileRoom && containerWindow && containerWindow->parentWidget())
            containerWindow->parentWidget()->installEventFilter(this);
        return;
    }
    if (windowGrowth > 0) {
        growWindow(-windowGrowth);
        windowGrowth = 0;
        sizes = form.splitter->sizes();
    }
    if (profileHeightAlone > 0) {
        const int total = sizes[0] + sizes[1];
        sizes[0] = std::min(profileHeightAlone, total);
        sizes[1] = total - sizes[0];
        profileHeightAlone = 0;
        form.splitter->setSizes(sizes);
    }
}

bool CrossSection::eventFilter(QObject* watched, QEvent* event) {
    const bool workspaceGrew = event->type() == QEvent::Resize && containerWindow &&
                               watched == containerWindow->parentWidget();
    if (workspaceGrew) {
        if (showsSecondProfile() && profileHeightAlone > 0 && windowGrowth < kSecondProfileRoom)
            growForSecondProfile();
        if (!showsSecondProfile() || windowGrowth >= kSecondProfileRoom)
            watched->removeEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

void CrossSection::growForSecondProfile() {
    windowGrowth += growWindow(kSecondProfileRoom - windowGrowth);
    QList<int> sizes = form.splitter->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    const int wanted = profileHeightAlone + kSecondProfileRoom;
    sizes[0] = std::max(sizes[0], std::min(wanted, total * 2 / 3));
    sizes[1] = total - sizes[0];
    form.splitter->setSizes(sizes);
}

// Resizes the sub-window by up to `pixels` (fewer where the workspace ends; a maximised or
// hidden window keeps its size) and returns by how much. The layout follows at once.
int CrossSection::growWindow(int pixels) {
    QWidget* container = containerWindow;
    QWidget* area = container ? container->parentWidget() : nullptr;
    if (!area || !container->isVisible() || container->isMaximized())
        return 0;
    const int room = area->height() - container->geometry().bottom() - 1;
    const int change = pixels > 0
                           ? std::clamp(room, 0, pixels)
                           : std::max(pixels, container->minimumHeight() - container->height());
    if (change != 0)
        container->resize(container->width(), container->height() + change);
    return change;
}

void CrossSection::widenDuringDrag(const ProfileGraph& graph, double& low, double& high) {
    const double shownLow = graph.getYlow(), shownHigh = graph.getYhigh();
    if (!std::isfinite(shownLow) || !std::isfinite(shownHigh) || !(shownHigh >= shownLow))
        return;
    const double room = 0.1 * (std::max(high, shownHigh) - std::min(low, shownLow));
    low = low < shownLow ? low - room : shownLow;
    high = high > shownHigh ? high + room : shownHigh;
}

std::optional<int> CrossSection::getSecondSetIndex() const {
    const std::vector<ObservationSet*> sets = observationSetsOf(projectDocument);
    const auto it = std::find(sets.begin(), sets.end(), secondSet);
    if (!secondSet || it == sets.end())
        return std::nullopt;
    return static_cast<int>(it - sets.begin());
}

void CrossSection::showSecondSet(ObservationSet* set) {
    const std::vector<ObservationSet*> sets = observationSetsOf(projectDocument);
    if (std::find(sets.begin(), sets.end(), set) == sets.end() || set == observationSet)
        set = nullptr;
    if (set == secondSet)
        return;
    // A pinned or ghost curve belongs to the stations of the set it was taken from.
    form.secondgraph->clearPinnedCurve();
    clearSecondProfile();
    secondSet = set;
    lostSecondSet = nullptr;
    updateSecondSetCombo();
}

void CrossSection::setSecondSet(ObservationSet* set) {
    showSecondSet(set);
    updateCrossSection();
}

void CrossSection::chooseSecondSet(ObservationSet* set) {
    const Settings before = settings();
    {
        const WindowServices::QuietViews quiet(services);
        // A range set by hand for one set says nothing about another's values.
        if (set != secondSet)
            secondAutomaticYAxis = true;
        setSecondSet(set);
    }
    recordSettings(before, secondSetText(secondSet), kShownSetStep);
}

// Every set but the first one shown, by its index in the document's list.
void CrossSection::updateSecondSetCombo() {
    const QSignalBlocker blocker(form.secondcombo);
    form.secondcombo->clear();
    form.secondcombo->addItem(kNoSecondSet, -1);
    const std::vector<ObservationSet*> sets = observationSetsOf(projectDocument);
    for (size_t i = 0; i < sets.size(); ++i) {
        if (sets[i] == observationSet)
            continue;
        form.secondcombo->addItem(sets[i]->indexText(), static_cast<int>(i));
        if (sets[i] == secondSet)
            form.secondcombo->setCurrentIndex(form.secondcombo->count() - 1);
    }
    // Without a first set there is no line to draw a second one along.
    form.secondcombo->setEnabled(observationSet != nullptr);
}

void CrossSection::addSecondSetMenu(QMenu* menu) {
    QMenu* choices = menu->addMenu(QStringLiteral("Second set"));
    choices->setEnabled(observationSet != nullptr);
    const auto add = [this, choices](const QString& text, ObservationSet* set) {
        QAction* action = choices->addAction(text);
        action->setCheckable(true);
        action->setChecked(set == secondSet);
        connect(action, &QAction::triggered, this, [this, set] { chooseSecondSet(set); });
    };
    add(kNoSecondSet, nullptr);
    for (ObservationSet* set : observationSetsOf(projectDocument))
        if (set != observationSet)
            add(set->indexText(), set);
}

void CrossSection::automaticCheck() {
    const bool automatic = form.automaticcrossbounds->isChecked();
    automaticBounds = automatic;
    for (QDoubleSpinBox* box : {form.x1, form.y1, form.x2, form.y2})
        box->setEnabled(!automatic);
    if (automatic && observationSet) {
        const std::vector<Point3D>& points = observationSet->pointList();
        if (observationSet->isLoaded() && !points.empty()) {
            x1 = points.front().x;
            y1 = points.front().y;
            x2 = points.back().x;
            y2 = points.back().y;
        }
        updateEndPointBoxes();
    }
    updateCrossSection();
}

void CrossSection::updateEndPointBoxes() {
    const std::pair<QDoubleSpinBox*, double> boxes[] = {
        {form.x1, x1}, {form.y1, y1}, {form.x2, x2}, {form.y2, y2}};
    for (const auto& [box, value] : boxes) {
        // A box that shows the value already keeps its text: one being typed in ("0x1" on its
        // way to "0x10") must not be rewritten under the user's keys.
        const double shown = distanceToDisplay(value);
        if (box->value() == shown)
            continue;
        const QSignalBlocker blocker(box);
        box->setValue(shown);
    }
}

void CrossSection::updateControls() {
    form.automaticcrossbounds->setChecked(automaticBounds);
    // The boxes only show the end points. Handing their two-decimal values back would move
    // the stored end points at every change of the display unit and every project read, so
    // a saved project would not read back to the same section.
    updateEndPointBoxes();
    automaticCheck();
}

void CrossSection::setObservationSet(int comboIndex) {
    viewRange.reset();
    // A pinned curve belongs to the stations of the set it was taken from.
    clearPinnedCurve();
    if (comboIndex != 0) {
        const std::vector<ObservationSet*> sets = observationSetsOf(projectDocument);
        const int listIndex = comboIndex - 1;
        if (listIndex >= 0 && listIndex < static_cast<int>(sets.size())) {
            observationSet = sets[static_cast<size_t>(listIndex)];
            form.profilegraph->setObservationSet(observationSet);
        }
    } else {
        observationSet = nullptr;
        form.profilegraph->setObservationSet(nullptr);
        clearGraphData();
    }
    {
        const QSignalBlocker blocker(form.obscombo);
        // An index outside the list leaves the combo where it was.
        if (comboIndex >= 0 && comboIndex < form.obscombo->count())
            form.obscombo->setCurrentIndex(comboIndex);
    }
    // The same set twice says nothing more: the first place wins.
    if (secondSet && secondSet == observationSet)
        showSecondSet(nullptr);
    updateSecondSetCombo();
    automaticCheck();
    updateCrossSection();
}

void CrossSection::updateObservationSetCombo() {
    if (!projectDocument) {
        logToConsole(
            QStringLiteral("CrossSection::updateObservationSetCombo() without a document."));
        return;
    }
    const QSignalBlocker blocker(form.obscombo);
    form.obscombo->clear();
    form.obscombo->addItem(kNoSet);
    for (ObservationSet* set : observationSetsOf(projectDocument)) {
        form.obscombo->addItem(set->indexText());
        if (set == observationSet)
            form.obscombo->setCurrentIndex(form.obscombo->count() - 1);
    }
    updateSecondSetCombo();
    // A renamed set renames the window.
    updateTitle();
}

void CrossSection::observationSetRemoved(ObservationSet* set) {
    updateObservationSetCombo();
    if (set && set == observationSet) {
        lostSet = set;
        observationSet = nullptr;
        form.profilegraph->setObservationSet(nullptr);
        clearGraphData();
        {
            const QSignalBlocker blocker(form.obscombo);
            form.obscombo->setCurrentIndex(0);
        }
        updateObservationSetCombo();
        clearPinnedCurve();
        form.profilegraph->setEmptyText(kChooseSet);
        form.misfitLabel->clear();
        misfit.reset();
        emit misfitChanged();
    }
    if (set && set == secondSet) {
        showSecondSet(nullptr);
        lostSecondSet = set;
    }
    updateSecondProfile();
    updateTitle();
}

void CrossSection::observationSetAdded(ObservationSet* set) {
    updateObservationSetCombo();
    if (set && set == lostSecondSet && !secondSet) {
        showSecondSet(set);
        updateCrossSection();
    }
    if (!set || set != lostSet || observationSet)
        return;
    lostSet = nullptr;
    showSet(set);
    updateCrossSection();
}

void CrossSection::showSet(ObservationSet* set) {
    const std::vector<ObservationSet*> sets = observationSetsOf(projectDocument);
    const auto listed = std::find(sets.begin(), sets.end(), set);
    if (listed == sets.end())
        set = nullptr;
    if (set == observationSet)
        return;
    viewRange.reset();
    clearPinnedCurve();
    observationSet = set;
    form.profilegraph->setObservationSet(set);
    if (!set)
        clearGraphData();
    {
        const QSignalBlocker blocker(form.obscombo);
        form.obscombo->setCurrentIndex(set ? static_cast<int>(listed - sets.begin()) + 1 : 0);
    }
    if (secondSet == observationSet)
        showSecondSet(nullptr);
    updateSecondSetCombo();
}

void CrossSection::setX1(double displayValue) {
    viewRange.reset(); // another line has other along-line distances
    x1 = distanceFromDisplay(displayValue);
    updateCrossSection();
}
void CrossSection::setY1(double displayValue) {
    viewRange.reset(); // another line has other along-line distances
    y1 = distanceFromDisplay(displayValue);
    updateCrossSection();
}
void CrossSection::setX2(double displayValue) {
    viewRange.reset(); // another line has other along-line distances
    x2 = distanceFromDisplay(displayValue);
    updateCrossSection();
}
void CrossSection::setY2(double displayValue) {
    viewRange.reset(); // another line has other along-line distances
    y2 = distanceFromDisplay(displayValue);
    updateCrossSection();
}
void CrossSection::setAutomaticYAxis(bool automatic) {
    automaticYAxis = automatic;
    updateCrossSection();
}
void CrossSection::setYlow(double v) {
    ylow = axisLimits.ylow = v;
    updateCrossSection();
}
void CrossSection::setYhigh(double v) {
    yhigh = axisLimits.yhigh = v;
    updateCrossSection();
}
void CrossSection::setYtick0(double v) {
    ytick0 = axisLimits.ytick0 = v;
    updateCrossSection();
}
void CrossSection::setYtickinterval(double v) {
    ytickinterval = axisLimits.ytickinterval = v;
    updateCrossSection();
}
void CrossSection::setXmin(double v) {
    xmin = v;
    updateCrossSection();
}
void CrossSection::setXmax(double v) {
    xmax = v;
    updateCrossSection();
}
void CrossSection::setRealzoffset(double v) {
    realzoffset = v;
    updateCrossSection();
}

void CrossSection::openYAxisDialog() {
    openYAxisDialogOf(form.profilegraph);
}

// The dialog acts on the graph it was opened from; each keeps its own axis and history step.
void CrossSection::openYAxisDialogOf(const ProfileGraph* graph) {
    const bool second = graph == form.secondgraph;
    if (second && !showsSecondProfile())
        return;
    YAxisUI dialog(this, graph);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Settings before = settings();
    const WindowServices::QuietViews quiet(services);
    bool& automatic = second ? secondAutomaticYAxis : automaticYAxis;
    if (dialog.ui.automatic->isChecked()) {
        automatic = true;
    } else if (dialog.ui.manual->isChecked()) {
        automatic = false;
        const FieldKind field = second ? secondSet->getField() : shownField();
        const auto number = [field](const QLineEdit* edit) {
            return fieldFromDisplay(field, edit->text().toDouble()); // no number reads as 0
        };
        const YAxisValues current =
            second ? shownYAxisOf(*graph) : YAxisValues{ylow, yhigh, ytick0, ytickinterval};
        const YAxisValues chosen =
            applyManualYAxis(current, number(dialog.ui.ymin), number(dialog.ui.ymax),
                             number(dialog.ui.tick0), number(dialog.ui.tickinterval));
        if (second) {
            secondAxisLimits = chosen;
        } else {
            ylow = chosen.ylow;
            yhigh = chosen.yhigh;
            ytick0 = chosen.ytick0;
            ytickinterval = chosen.ytickinterval;
            axisLimits = chosen;
        }
    }
    updateCrossSection();
    if (second)
        recordSettings(before, QStringLiteral("Change the second profile's y axis"),
                       kSecondYAxisStep);
    else
        recordSettings(before, QStringLiteral("Change the profile's y axis"), kYAxisStep);
}

void CrossSection::setSecondYAxis(bool automatic, const YAxisValues& limits) {
    secondAutomaticYAxis = automatic;
    secondAxisLimits = limits;
    updateCrossSection();
}

CrossSection::Settings CrossSection::settings() const {
    return {x1,
            y1,
            x2,
            y2,
            automaticBounds,
            automaticYAxis,
            ylow,
            yhigh,
            ytick0,
            ytickinterval,
            axisLimits,
            observationSet,
            secondSet,
            secondAutomaticYAxis,
            secondAxisLimits};
}

void CrossSection::applySettings(const Settings& s) {
    // Following the history is no change of its own.
    const WindowServices::QuietViews quiet(services);
    showSet(s.set);
    showSecondSet(s.secondSet);
    x1 = s.x1;
    y1 = s.y1;
    x2 = s.x2;
    y2 = s.y2;
    automaticBounds = s.automaticBounds;
    automaticYAxis = s.automaticYAxis;
    ylow = s.ylow;
    yhigh = s.yhigh;
    ytick0 = s.ytick0;
    ytickinterval = s.ytickinterval;
    axisLimits = s.axisLimits;
    secondAutomaticYAxis = s.secondAutomaticYAxis;
    secondAxisLimits = s.secondAxisLimits;
    {
        const QSignalBlocker blocker(form.automaticcrossbounds);
        form.automaticcrossbounds->setChecked(automaticBounds);
    }
    for (QDoubleSpinBox* box : {form.x1, form.y1, form.x2, form.y2})
        box->setEnabled(!automaticBounds);
    updateEndPointBoxes();
    updateCrossSection();
}

void CrossSection::recordSettings(const Settings& before, const QString& text, int kind) {
    const Settings after = settings();
    if (after == before)
        return;
    // Without a history (a project being read) the change is marked as one it does not hold.
    if (!projectDocument || !projectDocument->isRecording()) {
        if (services)
            services->setSaved(false);
        return;
    }
    projectDocument->undoStack()->push(
        new CrossSectionSettingsCommand(this, before, after, text, kind));
}

QMenu* CrossSection::buildProfileMenu(QPoint position) {
    return buildProfileMenu(position, form.profilegraph);
}

QMenu* CrossSection::buildProfileMenu(QPoint position, ProfileGraph* graph) {
    menuPosition = position;
    auto* menu = new QMenu(QStringLiteral("Menu"), graph);
    int index = anchorPointIndex;
    // The offset's anchor is a station of the first set.
    if (graph == form.profilegraph &&
        graph->nearestEmpiricalPoint(position.x(), position.y(), index) < 6.0) {
        menu->addAction(anchorProfileAction);
        anchorPointIndex = index;
    }
    menu->addSeparator();
    pinCurveAction->setEnabled(!form.profilegraph->getModeled().empty());
    menu->addAction(pinCurveAction);
    if (isCurvePinned())
        menu->addAction(clearPinAction);
    // The axis of the graph the menu was opened on.
    connect(menu->addAction(QStringLiteral("y-axis options...")), &QAction::triggered, this,
            [this, graph] { openYAxisDialogOf(graph); });
    addSecondSetMenu(menu);
    menu->addSeparator();
    menu->addAction(saveProfileAction);
    connect(menu->addAction(QStringLiteral("Save figure...")), &QAction::triggered, this,
            [this] { saveFigureThroughDialog(this); });
    return menu;
}

void CrossSection::customProfileMenuSlot(QPoint position) {
    QMenu* menu = buildProfileMenu(position);
    menu->exec(QCursor::pos());
    delete menu;
}

void CrossSection::anchorProfileHere() {
    if (!projectDocument || !observationSet)
        return;
    // One click, one step: mode and anchor together.
    OffsetSettings settings = projectDocument->offsetSettings();
    settings.type = anchor;
    settings.anchorSet = observationSet;
    settings.anchorIndex = anchorPointIndex;
    projectDocument->changeOffset(settings, QStringLiteral("Change the offset"));
}

bool CrossSection::savePicture(QWidget* source, const QString& chosenName,
                               const QString& nameFilter, const QString& failurePrefix) {
    const QString fileName = pictureFileName(chosenName, nameFilter);
    if (fileName.isEmpty() || !source)
        return false;
    QPixmap pixmap(source->size());
    // Pictures show the model, not the pointer or a drag that may have left its ghost.
    for (ProfileGraph* graph : {form.profilegraph, form.secondgraph})
        graph->setPictureMode(true);
    source->render(&pixmap, QPoint(0, 0), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    for (ProfileGraph* graph : {form.profilegraph, form.secondgraph})
        graph->setPictureMode(false);
    if (writePicture(pixmap.toImage(), fileName))
        return true;
    logToConsole(failurePrefix + fileName);
    FailureNotice::post(this, QStringLiteral("The picture could not be saved."),
                        {{QStringLiteral("%1 could not be written.").arg(fileName)}});
    return false;
}

void CrossSection::saveImageThroughDialog(QWidget* source, const QString& caption,
                                          const QString& failurePrefix) {
    QFileDialog dialog(this, caption);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(kPictureFilters);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    savePicture(source, dialog.selectedFiles().first(), dialog.selectedNameFilter(), failurePrefix);
}

void CrossSection::saveCrossSectionImage() {
    scene->setDecorationsVisible(false);
    saveImageThroughDialog(scene, QStringLiteral("Save Cross Section"),
                           QStringLiteral("Unable to save Cross Section to "));
}

void CrossSection::saveProfileImage() {
    saveImageThroughDialog(form.profilepanel, QStringLiteral("Save Profile"),
                           QStringLiteral("Unable to save Profile to "));
}

namespace {
// Share of the station range added on each side of an automatic x axis.
constexpr double kXPadding = 0.02;

double xPadding(bool automatic, double xmin, double xmax) {
    const double span = xmax - xmin;
    return automatic && std::isfinite(span) && span > 0.0 ? span * kXPadding : 0.0;
}
} // namespace

double CrossSection::shownXmin() const {
    if (viewRange)
        return viewRange->first;
    return xmin - xPadding(automaticBounds && observationSet, xmin, xmax);
}

double CrossSection::shownXmax() const {
    if (viewRange)
        return viewRange->second;
    return xmax + xPadding(automaticBounds && observationSet, xmin, xmax);
}

void CrossSection::applyView(const SectionGeometry& view) {
    if (!std::isfinite(view.xmin) || !std::isfinite(view.xmax) || !(view.xmax > view.xmin) ||
        !std::isfinite(view.realzoffset))
        return;
    viewRange = std::make_pair(view.xmin, view.xmax);
    realzoffset = view.realzoffset;
    updateCrossSection();
}

CrossSection::NewBodyPlace CrossSection::newBodyPlace() const {
    NewBodyPlace place;
    const SectionGeometry g = geometry();
    const QRectF drawing = scene ? scene->drawingRect() : QRectF(rect());
    const QPointF middle = g.pixelToSection(drawing.center().x(), drawing.center().y());
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    const double s = middle.x();
    place.centre = length > 0.0 ? Point3D(x1 + s * dx / length, y1 + s * dy / length, middle.y())
                                : Point3D(x1, y1, middle.y());
    const double size = std::min(g.pixelsToLength(drawing.width() / 10.0),
                                 g.pixelsToDepth(drawing.height() / 10.0));
    if (std::isfinite(size) && size > 0.0)
        place.size = size;
    if (length > 0.0)
        place.azimuth = SnapAzimuthDialog::azimuthAcross(std::atan2(dx, dy) * 180.0 / M_PI);
    if (!std::isfinite(place.centre.x) || !std::isfinite(place.centre.y) ||
        !std::isfinite(place.centre.z))
        place.centre = Point3D(0, 0, -500);
    return place;
}

void CrossSection::zoomView(QPointF pixel, double factor) {
    applyView(geometry().zoomedAbout(pixel, factor));
}

void CrossSection::panView(QPointF pixels) {
    applyView(geometry().pannedBy(pixels));
}

void CrossSection::showEverything() {
    // Bodies are found where the present view drew them; the stations' range is the one
    // shown without any zoom.
    const SectionGeometry g = geometry();
    viewRange.reset();
    const SectionGeometry plain = geometry();
    double sLow = std::numeric_limits<double>::infinity(), sHigh = -sLow;
    double zLow = sLow, zHigh = -sLow;
    const auto widen = [](double v, double& low, double& high) {
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    const bool stations =
        observationSet && observationSet->isLoaded() && !observationSet->pointList().empty();
    if (stations) {
        // The profile sets the width; bodies under it add their depth.
        sLow = plain.xmin;
        sHigh = plain.xmax;
        for (const Point3D& p : observationSet->pointList())
            widen(p.z, zLow, zHigh);
        // A line flown above the ground shows whole too.
        if (showsSecondProfile() && secondSet->isLoaded())
            for (const Point3D& p : secondSet->pointList())
                widen(p.z, zLow, zHigh);
    }
    const std::vector<MassItem*> items =
        projectDocument ? projectDocument->massItems() : std::vector<MassItem*>();
    const std::vector<QRectF>& rects = scene->getItemRects();
    for (std::size_t i = 0; i < std::min(items.size(), rects.size()); ++i) {
        const QRectF r = rects[i].normalized();
        if (!items[i] || !items[i]->isVisible() || r.isEmpty() ||
            std::fabs(r.left()) >= scenegeometry::kPixelLimit)
            continue;
        const QPointF topLeft = g.pixelToSection(r.left(), r.top());
        const QPointF bottomRight = g.pixelToSection(r.right(), r.bottom());
        if (stations && (bottomRight.x() < sLow || topLeft.x() > sHigh))
            continue;
        if (!stations) {
            widen(topLeft.x(), sLow, sHigh);
            widen(bottomRight.x(), sLow, sHigh);
        }
        widen(topLeft.y(), zLow, zHigh);
        widen(bottomRight.y(), zLow, zHigh);
    }
    if (sLow <= sHigh && zLow <= zHigh) {
        // With stations the profile keeps its whole width, so that the graph above stays
        // readable at any exaggeration; depth that does not fit then runs off the bottom.
        applyView(g.fitted(sLow, sHigh, zLow, zHigh, scene->height(), 4, stations));
        return;
    }
    updateCrossSection();
}

void CrossSection::setExaggeration(double factor) {
    if (!std::isfinite(factor))
        return;
    factor = std::clamp(factor, kMinExaggeration, kMaxExaggeration);
    if (factor == exaggeration)
        return;
    exaggeration = factor;
    {
        const QSignalBlocker blocker(form.exaggeration);
        const int listed = form.exaggeration->findData(factor);
        if (listed >= 0)
            form.exaggeration->setCurrentIndex(listed);
        else
            form.exaggeration->setEditText(QString::number(factor, 'g', 4));
    }
    scene->update();
}

SectionGeometry CrossSection::geometry() const {
    SectionGeometry g;
    g.x1 = x1;
    g.y1 = y1;
    g.x2 = x2;
    g.y2 = y2;
    g.xmin = shownXmin();
    g.xmax = shownXmax();
    g.realzoffset = realzoffset;
    g.exaggeration = exaggeration;
    g.leftMargin = leftMargin;
    g.rightMargin = rightMargin;
    g.topMargin = topMargin;
    g.sceneWidth = scene ? scene->width() : width();
    return g;
}

double CrossSection::alongLineDistance(double x, double y) const {
    return geometry().alongLineDistance(x, y);
}
QPointF CrossSection::sectionToPixel(double s, double z) const {
    return geometry().sectionToPixel(s, z);
}
QPointF CrossSection::pixelToSection(double px, double py) const {
    return geometry().pixelToSection(px, py);
}
double CrossSection::lengthToPixels(double metres) const {
    return geometry().lengthToPixels(metres);
}
double CrossSection::pixelsToLength(double pixels) const {
    return geometry().pixelsToLength(pixels);
}
