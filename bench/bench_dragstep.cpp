// SPDX-License-Identifier: GPL-3.0-or-later

// One mouse-move step of a drag in a section drawing, measured as the user pays for it: the
// setter, the effect column of every observation set, the offset, and every open cross
// section refreshed and repainted. Beside it, the dragged body's kernel alone over the same
// stations, and the chain without the repaint, so that the overhead can be read off.
//
// Needs widgets; run offscreen: QT_QPA_PLATFORM=offscreen ./bench_dragstep

#include "core/document/projectdocument.h"
#include "core/kernels/effectevaluation.h"
#include "core/kernels/kernellanes.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "gui/crosssection/backdropitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/crosssection/residualstrip.h"
#include "gui/fitting/densityfitdialog.h"
#include "gui/forms/crosssectionclass.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <variant>
#include <vector>

namespace {

constexpr int kStations = 10000;
// A dense airborne line.
constexpr int kManyStations = 100000;
constexpr int kBodies = 50;
constexpr int kCrossSections = 3;
constexpr int kPrismCorners = 20;
constexpr double kLineLength = 10000.0;

// The model of every case: body 0 a sphere, body 1 a 20-corner prism, then 48 others.
struct DragModel {
    int stationCount;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> mainWindow;
    std::vector<CrossSection*> sections;
    SphereItem* sphere = nullptr;
    PolygonPrismItem* prism = nullptr;
    ObservationSet* set = nullptr;

    explicit DragModel(int stations) : stationCount(stations) {
        writeSurvey();
        mainWindow = std::make_unique<MainWindow>();
        mainWindow->resize(1600, 1200);
        mainWindow->show();
        set = new ObservationSet(dir.filePath("survey.txt"), 0, 0, mainWindow.get());
        mainWindow->addObservationSet(set);
        addBodies();
        for (int k = 0; k < kCrossSections; ++k) {
            CrossSection* section = mainWindow->addCrossSectionSlot();
            section->getContainerWindow()->resize(1000, 700);
            section->setObservationSet(1);
            sections.push_back(section);
        }
        // Until the log has laid out the set's echo (its end-of-burst timer fires only after
        // the pass that started it) and the windows their first layouts, so that no case pays
        // for the set-up.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // A surveyed line from west to east with some topography and a few off-line stations.
    void writeSurvey() {
        QFile file(dir.filePath("survey.txt"));
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream out(&file);
        out << "Bench line\n";
        std::mt19937 random(5);
        std::uniform_real_distribution<double> jitter(-20, 20);
        for (int i = 0; i < stationCount; ++i) {
            const double x = kLineLength * i / (stationCount - 1);
            out << x << '\t' << jitter(random) << '\t' << 30 * std::sin(x / 900) << '\t'
                << 1e-4 * std::cos(x / 2000) << '\n';
        }
    }

    void addBodies() {
        MainWindow* mw = mainWindow.get();
        sphere = new SphereItem(mw);
        sphere->setPosition(Point3D(3000, 0, -400));
        sphere->setRadius(150);
        sphere->setDensity(400);
        mw->addMassItem(sphere);

        prism = new PolygonPrismItem(mw);
        std::vector<Point3D> corners;
        for (int k = 0; k < kPrismCorners; ++k) {
            const double a = -2 * M_PI * k / kPrismCorners; // clockwise
            corners.emplace_back(300 * std::cos(a), 200 * std::sin(a), 0);
        }
        prism->setVertices(corners);
        prism->setPosition(Point3D(6000, 0, -600));
        prism->setDensity(-300);
        mw->addMassItem(prism);

        std::mt19937 random(11);
        std::uniform_real_distribution<double> along(0, kLineLength), depth(-2000, -100);
        for (int i = 2; i < kBodies; ++i) {
            const Point3D at(along(random), 0, depth(random));
            MassItem* item = nullptr;
            if (i % 3 == 0) {
                auto* s = new SphereItem(mw);
                s->setPosition(at);
                s->setRadius(80);
                item = s;
            } else if (i % 3 == 1) {
                auto* c = new CylinderItem(mw);
                c->setPosition(at);
                c->setRadius(60);
                c->setAzimuth(20);
                item = c;
            } else {
                auto* p = new PolygonPrismItem(mw);
                p->setPosition(at);
                p->setVertices({{-100, 0, 0}, {100, 0, 0}, {80, -150, 0}, {-80, -150, 0}});
                item = p;
            }
            item->setDensity(200);
            mw->addMassItem(item);
        }
    }

    // The model over this many stations, built anew when the last one had another count.
    static DragModel& instance(int stations = kStations);
};

// A magnetic line flown 100 m over the gravity line, as many stations, with the sphere and the
// prism magnetised: the first section then shows the magnetic set as its second set above the
// gravity profile. Taken away again at the end, so that the other cases stay gravity-only.
class JointSurvey {
public:
    explicit JointSurvey(DragModel& m) : m(m) {
        const QString path = m.dir.filePath(QStringLiteral("magnetic.txt"));
        if (!QFileInfo::exists(path))
            writeMagneticLine(path);
        set = new ObservationSet(path, 0, 0, m.mainWindow.get());
        set->setField(FieldKind::magnetic, EarthField{50000.0, 60.0, 5.0});
        m.mainWindow->addObservationSet(set);
        Magnetization induced;
        induced.susceptibility = 0.03;
        for (MassItem* item : {static_cast<MassItem*>(m.sphere), static_cast<MassItem*>(m.prism)})
            item->setMagnetization(induced);
        // The dragged section is the joint one; the other two stay gravity sections.
        m.sections[0]->setSecondSet(set);
        // As the model does: the set's echo in the log and the grown window laid out first, so
        // that no step pays for them.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ~JointSurvey() {
        m.sections[0]->setSecondSet(nullptr);
        for (MassItem* item : {static_cast<MassItem*>(m.sphere), static_cast<MassItem*>(m.prism)})
            item->setMagnetization(Magnetization());
        // As the user removes it: one step of the history, which keeps the set.
        m.mainWindow->document()->remove(set);
        QCoreApplication::processEvents();
    }

private:
    static void writeMagneticLine(const QString& path) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream out(&file);
        out << "Bench magnetic line\n";
        for (int i = 0; i < kStations; ++i) {
            const double x = kLineLength * i / (kStations - 1);
            out << x << '\t' << 0.0 << '\t' << 100.0 << '\t' << 30e-9 * std::sin(x / 1500) << '\n';
        }
    }

    DragModel& m;
    ObservationSet* set = nullptr;
};

// Built at the first case and torn down in main, while the application object still lives.
std::unique_ptr<DragModel> model;

DragModel& DragModel::instance(int stations) {
    if (model && model->stationCount != stations) {
        model.reset();
        QCoreApplication::processEvents();
    }
    if (!model)
        model = std::make_unique<DragModel>(stations);
    return *model;
}

// Alternates between two pointer positions a few pixels apart, like a slow drag.
QPointF pointer(const QPointF& start, int step) {
    return start + QPointF((step % 2) ? 4 : 0, (step % 2) ? 2 : 0);
}

// The steps of a drag as the section drawing frames them: one step on the history for the
// whole drag, and the curve at the press kept as a ghost until the release.
class Drag {
public:
    Drag(DragModel& m, CrossSection* section) : m(m), section(section) {
        m.mainWindow->document()->beginGesture(QStringLiteral("Drag"));
        section->beginModelDrag();
    }
    ~Drag() {
        section->endModelDrag();
        m.mainWindow->document()->endGesture();
        QCoreApplication::processEvents();
    }

private:
    DragModel& m;
    CrossSection* section;
};

void dragSphere(benchmark::State& state, DragModel& m) {
    CrossSection* section = m.sections[0];
    const Point3D p = m.sphere->getPosition();
    const QPointF start = section->sectionToPixel(section->alongLineDistance(p.x, p.y), p.z);
    const bool repaint = state.range(0) != 0;
    const ProfileGraph* graph = section->getProfileGraph();
    const int backgroundsBefore = graph->backgroundRepaints();
    int step = 0;
    {
        const Drag drag(m, section);
        for (auto _ : state) {
            const QPointF at = pointer(start, ++step);
            section->updateMassItemFromPosition(0, at.x(), at.y());
            if (repaint)
                QCoreApplication::processEvents();
        }
    }
    // A graph whose axis follows the modeled curve paints its background anew at every step.
    state.counters["graph backgrounds/step"] =
        static_cast<double>(graph->backgroundRepaints() - backgroundsBefore) / std::max(step, 1);
    m.sphere->setPosition(p);
    QCoreApplication::processEvents();
    state.counters["stations"] = m.stationCount;
}

void BM_DragStepSphere(benchmark::State& state) {
    dragSphere(state, DragModel::instance());
}

// The sphere drag with the set's data table open beside the sections: the table shows the
// modeled value and the residual of every station.
void BM_DragStepSphereTableOpen(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    m.mainWindow->getObservationSetList()->setCurrentRow(0);
    m.mainWindow->openObservationSetTable();
    QCoreApplication::processEvents();
    BM_DragStepSphere(state);
    state.counters["table"] = m.set->getTable() ? 1 : 0;
    m.set->closeTable();
    QCoreApplication::processEvents();
}

void dragPrismCorner(benchmark::State& state, DragModel& m) {
    CrossSection* section = m.sections[0];
    const QPointF start = section->getScene()->prismCornerPixel(m.prism, 5);
    const Point3D corner = m.prism->getVertices()[5];
    const bool repaint = state.range(0) != 0;
    int step = 0;
    {
        const Drag drag(m, section);
        for (auto _ : state) {
            const QPointF at = pointer(start, ++step);
            section->updateVertexFromPosition(m.prism, 5, at.x(), at.y());
            if (repaint)
                QCoreApplication::processEvents();
        }
    }
    m.prism->setVertex(5, corner.x, corner.y);
    QCoreApplication::processEvents();
    state.counters["stations"] = m.stationCount;
}

void BM_DragStepPrismCorner(benchmark::State& state) {
    dragPrismCorner(state, DragModel::instance());
}

// The same drags along a dense airborne line: each step has one 60 Hz frame.
void BM_DragStepSphereManyStations(benchmark::State& state) {
    dragSphere(state, DragModel::instance(kManyStations));
}
void BM_DragStepPrismCornerManyStations(benchmark::State& state) {
    dragPrismCorner(state, DragModel::instance(kManyStations));
}

// A corner shared by the 20-corner prism and a neighbour listed far below it, dragged with
// the mouse as the user does: each step moves both prisms' corners (and snaps), so two bodies
// change between the kept layers of every section, and the document takes both as one change.
void BM_DragStepSharedCorner(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    CrossSection* section = m.sections[0];
    CrossSectionScene* scene = section->getScene();
    const Point3D axis = m.prism->getPosition();
    const Point3D corner = m.prism->getVertices()[5];
    auto* neighbour = new PolygonPrismItem(m.mainWindow.get());
    neighbour->setPosition(axis);
    neighbour->setVertices({corner, {corner.x + 400, corner.y, 0}, {corner.x + 300, -900, 0}});
    neighbour->setDensity(150);
    m.mainWindow->addMassItem(neighbour);
    QCoreApplication::processEvents();
    const QPoint start = scene->prismCornerPixel(m.prism, 5);
    const auto send = [scene](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, scene->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(scene, &event);
    };
    send(QEvent::MouseMove, start, Qt::NoButton);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    const int buildsBefore = scene->layerBuilds();
    // Each refresh of the document runs the chain behind it (sums, offset, every section).
    int refreshes = 0;
    const QMetaObject::Connection counting = QObject::connect(
        m.mainWindow->document(), &ProjectDocument::contentChanged, [&refreshes] { ++refreshes; });
    int step = 0;
    for (auto _ : state) {
        send(QEvent::MouseMove, pointer(start, ++step).toPoint(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QObject::disconnect(counting);
    state.counters["refreshes/step"] = static_cast<double>(refreshes) / std::max(step, 1);
    state.counters["layerBuilds/step"] =
        static_cast<double>(scene->layerBuilds() - buildsBefore) / std::max(step, 1);
    // Shared as the drawing counts it: the same place within a millimetre.
    const Point3D moved = m.prism->getVertices()[5], follower = neighbour->getVertices()[0];
    state.counters["shared"] =
        std::fabs(moved.x - follower.x) <= 1e-3 && std::fabs(moved.y - follower.y) <= 1e-3 ? 1 : 0;
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
    m.prism->setVertex(5, corner.x, corner.y);
    m.mainWindow->document()->remove(m.mainWindow->document()->rowOf(neighbour));
    QCoreApplication::processEvents();
    state.counters["stations"] = kStations;
}

// The sphere drag with the values ticked in `dialog` and the offset kept fitted at every step.
void liveFittedDrag(benchmark::State& state, DensityFitDialog* dialog) {
    DragModel& m = DragModel::instance();
    dialog->fitOffsetBox()->setChecked(true);
    dialog->keepFittedBox()->setChecked(true);
    // The same drag as the plain case, so the difference is the live fit alone; inside one
    // gesture, as a drag from press to release is.
    m.mainWindow->document()->beginGesture(QStringLiteral("Move"));
    BM_DragStepSphere(state);
    m.mainWindow->document()->endGesture();
    state.counters["fitted"] = dialog->result().solved() ? 1 : 0;
}

// The same sphere drag with three densities and the offset kept fitted at every step: the
// least-squares solve over the cached columns and the rescaled caches come on top of the
// plain step.
void BM_DragStepSphereLiveFit(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    auto* dialog = new DensityFitDialog(m.mainWindow.get());
    QTableWidget* table = dialog->bodyTable();
    for (int row = 0; row < table->rowCount(); ++row)
        table->item(row, DensityFitDialog::FitColumn)
            ->setCheckState(row == 0 || row == 1 || row == 3 ? Qt::Checked : Qt::Unchecked);
    liveFittedDrag(state, dialog);
    delete dialog;
}

// The plain sphere drag again over the model the live fit left behind (fitted densities, a
// manual offset), so that both draw the same curves: the live fit's cost is the difference.
void BM_DragStepSphereFittedModel(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    m.mainWindow->document()->beginGesture(QStringLiteral("Move"));
    BM_DragStepSphere(state);
    m.mainWindow->document()->endGesture();
}

// The plain sphere drag over a 10 000 x 5 000 pixel backdrop behind the dragged section's
// bodies: the picture lies in the layer a drag does not repaint, so the step costs what it
// costs without it. The first paint after it is set (the scaled copy made) is not timed.
// Puts a 10 000 x 5 000 pixel picture behind the first section's bodies, or takes it away.
void setBigBackdrop(DragModel& m, bool on) {
    CrossSection* section = m.sections[0];
    if (!on) {
        section->backdropItem()->setStored(StoredBackdrop());
        QCoreApplication::processEvents();
        return;
    }
    const QString file = m.dir.filePath(QStringLiteral("backdrop.png"));
    if (!QFileInfo::exists(file)) {
        QImage picture(10000, 5000, QImage::Format_RGB32);
        picture.fill(QColor(200, 190, 170));
        QPainter painter(&picture);
        for (int y = 0; y < picture.height(); y += 40)
            painter.fillRect(0, y, picture.width(), 12, QColor(90, 110, 140));
        painter.end();
        picture.save(file);
    }
    StoredBackdrop stored;
    stored.backdrop = Backdrop{file, 0, 0, 50, kLineLength, 0, -2500, 0.7};
    section->backdropItem()->setStored(stored);
    section->getScene()->repaint();
    QCoreApplication::processEvents();
}

void BM_DragStepSphereBackdrop(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    CrossSection* section = m.sections[0];
    setBigBackdrop(m, true);
    const int copies = section->backdropItem()->scaledCopies();
    const int builds = section->getScene()->layerBuilds();
    BM_DragStepSphere(state);
    state.counters["scaled copies"] = section->backdropItem()->scaledCopies() - copies;
    state.counters["layer builds"] = section->getScene()->layerBuilds() - builds;
    setBigBackdrop(m, false);
}

// A wheel step over the same picture: a new copy scaled for the new zoom, and the drawing's
// layers painted anew.
void BM_ZoomStepBackdrop(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    CrossSection* section = m.sections[0];
    setBigBackdrop(m, true);
    const int copies = section->backdropItem()->scaledCopies();
    int step = 0;
    for (auto _ : state) {
        section->zoomView(QPointF(500, 200), (++step % 2) ? 1.25 : 0.8);
        section->getScene()->repaint();
    }
    state.counters["scaled copies/step"] =
        double(section->backdropItem()->scaledCopies() - copies) / std::max(step, 1);
    section->showEverything();
    setBigBackdrop(m, false);
}

void kernelAlone(benchmark::State& state, const MassItem& item, int stationCount = kStations) {
    const std::vector<Point3D>& stations = DragModel::instance(stationCount).set->pointList();
    for (auto _ : state) {
        std::vector<double> g = evaluateGravityEffects(item, stations);
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["stations"] = static_cast<double>(stations.size());
}

// The sphere drag in the section showing the magnetic line above the gravity profile: two sets
// of 10 000 stations evaluated, two profiles and strips refreshed in the dragged section. Beside it
// in the same run, BM_DragStepSphere is the gravity-only step.
void BM_DragStepSphereJoint(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    const JointSurvey joint(m);
    const ProfileGraph* second = m.sections[0]->getSecondProfileGraph();
    const int backgroundsBefore = second->backgroundRepaints();
    BM_DragStepSphere(state);
    state.counters["second graph shown"] = m.sections[0]->showsSecondProfile() ? 1 : 0;
    state.counters["second backgrounds/step"] =
        static_cast<double>(second->backgroundRepaints() - backgroundsBefore) /
        std::max<double>(static_cast<double>(state.iterations()), 1.0);
}

// The joint sphere drag with the sphere's density, susceptibility and remanent intensity (its
// remanence at 30/10) and both offsets kept fitted at every step: on top of the joint step, the
// sphere's unit magnetic columns and, once the fit has moved its magnetisation, its magnetic
// cache column are evaluated afresh (the anomaly is the induced part plus the remanent one, so
// no ratio scales it).
void BM_DragStepSphereJointLiveFit(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    const JointSurvey joint(m);
    m.sphere->setMagnetization({0.03, 1.0, 30.0, 10.0});
    const MassItemState before = m.sphere->state();
    auto* dialog = new DensityFitDialog(m.mainWindow.get());
    QTableWidget* table = dialog->bodyTable();
    for (int row = 0; row < table->rowCount(); ++row)
        table->item(row, DensityFitDialog::FitColumn)->setCheckState(Qt::Unchecked);
    for (FittedProperty property :
         {FittedProperty::density, FittedProperty::susceptibility, FittedProperty::remanence})
        table->item(dialog->rowOf(0, property), DensityFitDialog::FitColumn)
            ->setCheckState(Qt::Checked);
    liveFittedDrag(state, dialog);
    state.counters["values"] = static_cast<double>(dialog->result().values.size());
    delete dialog;
    m.sphere->setState(before);
}

void BM_KernelSphere(benchmark::State& state) {
    kernelAlone(state, *DragModel::instance().sphere);
}
void BM_KernelPrism(benchmark::State& state) {
    kernelAlone(state, *DragModel::instance().prism);
}
void BM_KernelSphereManyStations(benchmark::State& state) {
    kernelAlone(state, *DragModel::instance(kManyStations).sphere, kManyStations);
}
void BM_KernelPrismManyStations(benchmark::State& state) {
    kernelAlone(state, *DragModel::instance(kManyStations).prism, kManyStations);
}

// The second profile's graph (argument 0) or residual strip (1) of the joint section, repainted
// after no change: what each costs a drag step beside the first profile's.
void BM_RepaintSecondProfile(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    const JointSurvey joint(m);
    CrossSection* section = m.sections[0];
    QWidget* widget = state.range(0) == 0 ? static_cast<QWidget*>(section->getSecondProfileGraph())
                                          : section->getSecondResidualStrip();
    for (auto _ : state)
        widget->repaint();
    state.counters["height"] = widget->height();
}

// One repaint of the three cross sections without any model change: the drawing's own cost.
void BM_RepaintOnly(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    for (auto _ : state) {
        for (CrossSection* section : m.sections) {
            section->getScene()->repaint();
            section->getProfileGraph()->repaint();
        }
    }
}

// The two halves of one cross section's repaint, apart.
void BM_RepaintOneScene(benchmark::State& state) {
    CrossSectionScene* scene = DragModel::instance().sections[0]->getScene();
    for (auto _ : state)
        scene->repaint();
}
// One scene's repaint after a move of one body (its index the argument: 0 is drawn on top, 25
// lies between others). Only the repaint is timed: the move, the model's work and the paints
// of every other widget the move marked (which a repaint would flush too) come before it.
void BM_RepaintOneSceneAfterMove(benchmark::State& state) {
    DragModel& m = DragModel::instance();
    CrossSectionScene* scene = m.sections[0]->getScene();
    MassItem* item = m.mainWindow->getMassItems().at(static_cast<std::size_t>(state.range(0)));
    const MassItemState start = item->state();
    const Point3D p = item->getPosition();
    const int buildsBefore = scene->layerBuilds();
    int step = 0;
    for (auto _ : state) {
        MassItemState moved = start;
        std::visit([&](auto& kind) { kind.position = Point3D(p.x + (++step % 2) * 20, p.y, p.z); },
                   moved.kind);
        scene->setUpdatesEnabled(false);
        item->setState(moved);
        QCoreApplication::processEvents();
        scene->setUpdatesEnabled(true);
        const auto begin = std::chrono::steady_clock::now();
        scene->repaint();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["layerBuilds"] = scene->layerBuilds() - buildsBefore;
    item->setState(start);
    QCoreApplication::processEvents();
}
void BM_RepaintOneGraph(benchmark::State& state) {
    QWidget* graph = DragModel::instance().sections[0]->getProfileGraph();
    for (auto _ : state)
        graph->repaint();
}
void BM_RepaintOneStrip(benchmark::State& state) {
    QWidget* strip = DragModel::instance().sections[0]->getResidualStrip();
    for (auto _ : state)
        strip->repaint();
}
// The same over the dense line: a paint that follows no change costs pixels, not stations.
void BM_RepaintOneGraphManyStations(benchmark::State& state) {
    QWidget* graph = DragModel::instance(kManyStations).sections[0]->getProfileGraph();
    for (auto _ : state)
        graph->repaint();
}
void BM_RepaintOneStripManyStations(benchmark::State& state) {
    QWidget* strip = DragModel::instance(kManyStations).sections[0]->getResidualStrip();
    for (auto _ : state)
        strip->repaint();
}

// The plain floor of a sphere drag step over the dense line, one thread: the sphere's effect
// at every station by its textbook formula, and the in-order sum of every body's column, with
// none of the program's caches, views or threads. The drag steps read against it.
void BM_PlainStepFloorManyStations(benchmark::State& state) {
    DragModel& m = DragModel::instance(kManyStations);
    const std::vector<Point3D>& stations = m.set->pointList();
    const size_t n = stations.size();
    std::vector<std::vector<double>> columns(kBodies, std::vector<double>(n));
    for (int b = 0; b < kBodies; ++b)
        columns[static_cast<size_t>(b)] =
            evaluateGravityEffects(*m.mainWindow->getMassItems()[b], stations);
    const Point3D c = m.sphere->getPosition();
    const double mass = 4.0 / 3.0 * M_PI * std::pow(m.sphere->getRadius(), 3) * 400;
    std::vector<double> sums(n);
    for (auto _ : state) {
        std::vector<double>& sphere = columns[0];
        for (size_t i = 0; i < n; ++i) {
            const double dx = stations[i].x - c.x, dy = stations[i].y - c.y,
                         dz = stations[i].z - c.z;
            const double r2 = dx * dx + dy * dy + dz * dz;
            sphere[i] = 6.674e-11 * mass * dz / (r2 * std::sqrt(r2));
        }
        std::fill(sums.begin(), sums.end(), 0.0);
        for (const std::vector<double>& column : columns)
            for (size_t i = 0; i < n; ++i)
                sums[i] += column[i];
        benchmark::DoNotOptimize(sums.data());
    }
    state.counters["stations"] = static_cast<double>(n);
}

} // namespace

BENCHMARK(BM_RepaintOneScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOneSceneAfterMove)
    ->Arg(0)
    ->Arg(25)
    ->ArgName("body")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOneGraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOneStrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintSecondProfile)->Arg(0)->Arg(1)->ArgName("strip")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSphere)->Arg(0)->Arg(1)->ArgName("repaint")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSphereJoint)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSphereTableOpen)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelPrism)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepPrismCorner)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSharedCorner)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSphereBackdrop)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomStepBackdrop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSphereJointLiveFit)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
// Last but one: it leaves the fitted densities behind, which the last one drags over.
BENCHMARK(BM_DragStepSphereLiveFit)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSphereFittedModel)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
// Last: the model is built anew over the dense line.
BENCHMARK(BM_KernelSphereManyStations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelPrismManyStations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStepFloorManyStations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOneGraphManyStations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOneStripManyStations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepSphereManyStations)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStepPrismCornerManyStations)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("repaint")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("kernel lanes", kernelLanes().name);
    benchmark::RunSpecifiedBenchmarks();
    model.reset();
    benchmark::Shutdown();
    return 0;
}
