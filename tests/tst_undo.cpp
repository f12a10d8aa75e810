// SPDX-License-Identifier: GPL-3.0-or-later

// Undo and redo of every edit: snapshots of bodies, the document's steps, the window's Edit
// menu, History dock and unsaved marker.

#include "core/document/projectdocument.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace testsupport;

namespace {
// Bit patterns, so that 0.0 and -0.0 count as different, as an exact undo must.
bool sameBits(double a, double b) {
    // Bytes, not ==: beyond 0.0 against −0.0, a NaN compares equal to a NaN with the same bits
    // here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameBits(const std::vector<std::vector<double>>& a,
              const std::vector<std::vector<double>>& b) {
    // Shapes must match before values; a missing or extra row or column is a difference.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t j = 0; j < a[i].size(); ++j)
            if (!sameBits(a[i][j], b[i][j]))
                return false;
    }
    return true;
}

// Empty for a file that cannot be opened, so it never equals a non-empty project.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One body of each kind with parameters no default has, and a change of every parameter.
std::unique_ptr<MassItem> makeBody(int kind, MassItemObserver* observer) {
    // Kinds 0 to 2 give sphere, cylinder and prism; any other kind gives a cloud. The density
    // 2670/3 has no short decimal form, so a snapshot that rounded it would fail the bit test.
    std::unique_ptr<MassItem> body;
    switch (kind) {
    case 0: {
        auto sphere = std::make_unique<SphereItem>(observer);
        sphere->setPosition({120.25, -3.5, -400.125});
        sphere->setRadius(-75.3); // stored as |r|
        body = std::move(sphere);
        break;
    }
    case 1: {
        auto cylinder = std::make_unique<CylinderItem>(observer);
        cylinder->setPosition({1, 2, -300});
        cylinder->setAzimuth(33.3333);
        cylinder->setRadius(45.5);
        body = std::move(cylinder);
        break;
    }
    case 2: {
        auto prism = std::make_unique<PolygonPrismItem>(observer);
        prism->setPosition({0, 0, -50});
        prism->setAzimuth(271.5);
        prism->setVertices({{-10, 0, 0}, {10, 0, 0}, {0, -17.320508, 0}});
        body = std::move(prism);
        break;
    }
    default: {
        auto cloud = std::make_unique<CloudItem>(observer);
        cloud->setPoints({{0, 0, 0}, {5, 0, -5}, {-5, 1, -2}});
        cloud->setPointMass(1.5e6);
        cloud->setPosition({40, 0, -100});
        body = std::move(cloud);
        break;
    }
    }
    body->setName(QStringLiteral("Body %1").arg(kind));
    body->setDensity(2670.0 / 3.0);
    body->setColor(QColor(10, 20, 30, 40));
    return body;
}

// Every parameter changes. The density becomes −0.0, which only a bit comparison tells apart from
// 0.0, and the prism loses its first corner, leaving two.
void changeEverything(MassItem& body) {
    body.setName(QStringLiteral("Changed"));
    body.setDensity(-0.0);
    body.setActive(false);
    body.setVisible(false);
    body.setColor(Qt::red);
    if (auto* sphere = dynamic_cast<SphereItem*>(&body)) {
        sphere->setPosition({0.1, 0.2, 0.3});
        sphere->setRadius(1.0 / 3.0);
    } else if (auto* cylinder = dynamic_cast<CylinderItem*>(&body)) {
        cylinder->setPosition({9, 9, 9});
        cylinder->setAzimuth(-12.75);
        cylinder->setRadius(0.001);
    } else if (auto* prism = dynamic_cast<PolygonPrismItem*>(&body)) {
        prism->setPosition({7, 7, 7});
        prism->setAzimuth(1e-9);
        prism->removeVertex(0);
    } else if (auto* cloud = dynamic_cast<CloudItem*>(&body)) {
        cloud->setPoints({{1, 1, 1}});
        cloud->setPointMass(3);
        cloud->setPosition({-1, -1, -1});
    }
}

// A document as a window holds it, with one set of stations and a sphere and a prism.
struct Model {
    // The pointers name objects the document was given; the tests compare them as identities.
    ProjectDocument doc;
    SphereItem* sphere = nullptr;
    PolygonPrismItem* prism = nullptr;
    StationSet* set = nullptr;

    Model() {
        // Recording is switched on before the adds. The setup edits are one gesture, and clearing
        // the stack afterwards gives each test a non-trivial model with no history.
        doc.setRecording(true);
        auto* s = new StationSet(&doc);
        s->loadFile(fixture(QStringLiteral("obs_offset_a.txt")), 1, 0);
        doc.add(s);
        set = s;
        sphere = new SphereItem(&doc);
        sphere->setName(QStringLiteral("Gabbro"));
        doc.add(sphere);
        prism = new PolygonPrismItem(&doc);
        prism->setName(QStringLiteral("Basin"));
        doc.add(prism);
        doc.beginGesture(QStringLiteral("setup"));
        sphere->setDensity(300);
        sphere->setPosition({50, 0, -200});
        sphere->setRadius(80);
        prism->setDensity(-400);
        prism->setVertices({{-100, 0, 0}, {100, 0, 0}, {0, -90, 0}});
        doc.endGesture();
        doc.undoStack()->clear();
    }

    // What undo must give back: the caches, the offset and every body's parameters.
    struct Picture {
        std::vector<std::vector<double>> cache;
        double offset = 0.0;
        std::vector<MassItem*> items;
        std::vector<MassItemState> states;
    };
    // Copies the cache, the offset, the body pointer list and one state per body, in the
    // document's order.
    Picture picture() const {
        Picture p{set->effectCache(), doc.gravityOffset(), doc.massItems(), {}};
        for (const MassItem* item : doc.massItems())
            p.states.push_back(item->state());
        return p;
    }
    static bool same(const Picture& a, const Picture& b) {
        // Numbers are compared by bits and bodies by pointer, so a restored body must be the very
        // same object with the same order.
        return sameBits(a.cache, b.cache) && sameBits(a.offset, b.offset) && a.items == b.items &&
               a.states == b.states;
    }
};
} // namespace

class TestUndo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { initTellurixResources(); }

    // ---- snapshots ----

    void snapshotsRestoreEveryKindBitForBit_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("sphere") << 0;
        QTest::newRow("cylinder") << 1;
        QTest::newRow("prism") << 2;
        QTest::newRow("cloud") << 3;
    }
    // setState must bring back every parameter, the effect at a fixed station down to the bits,
    // and the name and colour.
    void snapshotsRestoreEveryKindBitForBit() {
        QFETCH(int, kind);
        CountingObserver observer;
        std::unique_ptr<MassItem> body = makeBody(kind, &observer);
        const MassItemState before = body->state();
        const double effect = body->getGravityEffect(13, -7, 2);
        changeEverything(*body);
        QVERIFY(body->state() != before);

        const int notices = observer.changed;
        QVERIFY(body->setState(before));
        // One notice for the whole restore, counted from the value before the call.
        QCOMPARE(observer.changed, notices + 1); // one recalculation, not one per field
        QVERIFY(body->state() == before);
        QVERIFY(sameBits(body->getGravityEffect(13, -7, 2), effect));
        QCOMPARE(body->getName(), QStringLiteral("Body %1").arg(kind));
        QCOMPARE(body->getColor(), QColor(10, 20, 30, 40));
    }

    // A state of another kind is refused: false, no notice, and the sphere unchanged.
    void aSnapshotOfAnotherKindIsRefused() {
        CountingObserver observer;
        SphereItem sphere(&observer);
        sphere.setRadius(5);
        const MassItemState own = sphere.state();
        CylinderItem cylinder(&observer);
        const int notices = observer.changed;
        QVERIFY(!sphere.setState(cylinder.state()));
        QCOMPARE(observer.changed, notices);
        QVERIFY(sphere.state() == own);
    }

    // Both snapshots and the cloud point at one point list, so a moved cloud's snapshot costs no
    // copy of its points.
    void aCloudSnapshotSharesThePointsInsteadOfCopyingThem() {
        CloudItem cloud(nullptr);
        cloud.setPoints({{1, 2, 3}, {4, 5, 6}});
        const MassItemState a = cloud.state();
        cloud.setPosition({1, 1, 1});
        const MassItemState b = cloud.state();
        const auto& pa = std::get<CloudState>(a.kind).points;
        QCOMPARE(pa.get(), std::get<CloudState>(b.kind).points.get());
        QCOMPARE(pa.get(), &cloud.pointList());
    }

    // ---- the document's steps ----

    void undoAndRedoRestoreCachesAndOffsetExactly() {
        // Three separate edits give three steps. The offset moves with them, so the test also
        // proves that undo brings the offset back by bits.
        Model m;
        const Model::Picture start = m.picture();
        m.sphere->setPosition({51.5, 0, -210});
        m.prism->insertVertexAfter(0, 0, 5);
        m.sphere->setActive(false);
        const Model::Picture end = m.picture();
        QCOMPARE(m.doc.undoStack()->count(), 3);
        QVERIFY(!sameBits(start.offset, end.offset));

        while (m.doc.undoStack()->canUndo())
            m.doc.undoStack()->undo();
        QVERIFY(Model::same(m.picture(), start));
        while (m.doc.undoStack()->canRedo())
            m.doc.undoStack()->redo();
        QVERIFY(Model::same(m.picture(), end));
    }

    // Twenty moves inside one gesture make one step, named after the gesture.
    void aGestureIsOneStepAndAReturnToTheStartIsNone() {
        Model m;
        const Model::Picture start = m.picture();
        m.doc.beginGesture(QStringLiteral("Move \u201cGabbro\u201d"));
        for (int step = 1; step <= 20; ++step)
            m.sphere->setPosition({50.0 + step, 0, -200.0 - step});
        m.doc.endGesture();
        QCOMPARE(m.doc.undoStack()->count(), 1);
        QCOMPARE(m.doc.undoStack()->undoText(), QStringLiteral("Move \u201cGabbro\u201d"));

        // The next drag is a step of its own, even of the same body.
        m.doc.beginGesture(QStringLiteral("Move \u201cGabbro\u201d"));
        m.sphere->setPosition({0, 0, -1});
        m.doc.endGesture();
        QCOMPARE(m.doc.undoStack()->count(), 2);

        // A drag that ends where it began leaves nothing to undo.
        m.doc.beginGesture(QStringLiteral("Move \u201cBasin\u201d"));
        m.prism->setPosition({3, 3, 3});
        m.prism->setPosition({0, 0, 0});
        m.doc.endGesture();
        QCOMPARE(m.doc.undoStack()->count(), 2);

        m.doc.undoStack()->undo();
        m.doc.undoStack()->undo();
        QVERIFY(Model::same(m.picture(), start));
    }

    void removedBodiesAndSetsComeBackAsTheSameObjects() {
        Model m;
        const Model::Picture start = m.picture();
        // The anchor on station 2 of the set is its own step, the first of three.
        OffsetSettings anchored = m.doc.offsetSettings();
        anchored.type = anchor;
        anchored.anchorSet = m.set;
        anchored.anchorIndex = 2;
        m.doc.changeOffset(anchored, QStringLiteral("Change the offset"));
        const Model::Picture tied = m.picture();

        m.doc.remove(0);
        QCOMPARE(m.doc.undoStack()->undoText(), QStringLiteral("Remove \u201cGabbro\u201d"));
        // Removing the anchor set also clears the anchor; undoing the removal brings back both the
        // set and the anchor.
        m.doc.remove(m.set);
        QCOMPARE(m.doc.anchorSet(), static_cast<StationSet*>(nullptr));
        QVERIFY(m.doc.stationSets().empty());

        m.doc.undoStack()->undo();
        QCOMPARE(m.doc.stationSets().front(), m.set);
        QCOMPARE(m.doc.anchorSet(), m.set);
        m.doc.undoStack()->undo();
        QCOMPARE(m.doc.massItems().front(), m.sphere);
        QVERIFY(Model::same(m.picture(), tied));
        m.doc.undoStack()->undo();
        QVERIFY(Model::same(m.picture(), start));

        // Redone and dropped from the history by a new edit: the document still owns them.
        m.doc.undoStack()->redo();
        m.doc.undoStack()->redo();
        m.doc.undoStack()->undo();
        m.sphere->setDensity(1);
        QCOMPARE(m.doc.massItems().size(), size_t(2));
    }

    // Two body states and a manual offset go in as one step. The prism state gains a fourth
    // corner, checked after the call.
    void severalBodiesAndTheOffsetChangeInOneStep() {
        Model m;
        const Model::Picture start = m.picture();
        MassItemState sphere = m.sphere->state();
        sphere.density = 310.5;
        MassItemState prism = m.prism->state();
        prism.density = -123.25;
        std::get<PolygonPrismState>(prism.kind).vertices.push_back({5, -5, 0});
        OffsetSettings manualOffset = m.doc.offsetSettings();
        manualOffset.type = manual;
        manualOffset.manualOffset = 1e-5;

        QVERIFY(m.doc.applyModelState(QStringLiteral("Fit densities"),
                                      {{m.sphere, sphere}, {m.prism, prism}}, &manualOffset));
        QCOMPARE(m.doc.undoStack()->count(), 1);
        QCOMPARE(m.sphere->getDensity(), 310.5);
        QCOMPARE(m.prism->vertexList().size(), size_t(4));
        QCOMPARE(m.doc.gravityOffset(), 1e-5);
        const Model::Picture fitted = m.picture();

        // Asking for what is already there is no step.
        QVERIFY(!m.doc.applyModelState(QStringLiteral("Fit densities"), {{m.sphere, sphere}},
                                       &manualOffset));
        QCOMPARE(m.doc.undoStack()->count(), 1);

        m.doc.undoStack()->undo();
        QVERIFY(Model::same(m.picture(), start));
        m.doc.undoStack()->redo();
        QVERIFY(Model::same(m.picture(), fitted));
    }

    // Bodies changed in a batch are one change: their columns evaluated in one pass, one
    // refresh of the views, the offset once, and one step, alone or as the steps of a drag;
    // caches and offset come out as if each body had changed on its own.
    void aBodyBatchIsOneChange_data() {
        QTest::addColumn<int>("dragSteps");
        QTest::newRow("on its own") << 0;
        QTest::newRow("three steps of a drag") << 3;
    }
    // dragSteps 0 runs one batch on its own; 3 runs three batches inside a drag gesture. For 3:
    // three content notices, nine row notices and one step named Drag.
    void aBodyBatchIsOneChange() {
        QFETCH(int, dragSteps);
        Model m;
        const Model::Picture start = m.picture();
        QSignalSpy content(&m.doc, &ProjectDocument::contentChanged);
        QSignalSpy rows(&m.doc, &ProjectDocument::massItemChanged);
        const auto change = [](Model& model, double shift) {
            model.sphere->setPosition({50 + shift, 0, -200});
            model.prism->setVertex(0, -100 + shift, 0);
            // Each batch triggers three row notices, one per setter, and one content notice.
            model.sphere->setRadius(80 + shift); // the same body twice: still one column
        };
        const auto drag = [dragSteps, &change](Model& model, bool batched) {
            if (dragSteps == 0) {
                const ProjectDocument::BodyBatch batch(model.doc, QStringLiteral("Move both"));
                change(model, 7);
                return;
            }
            model.doc.beginGesture(QStringLiteral("Drag"));
            for (int k = 1; k <= dragSteps; ++k) {
                if (!batched) {
                    change(model, k);
                    continue;
                }
                // A batch with empty text inside a gesture takes the gesture's name.
                const ProjectDocument::BodyBatch batch(model.doc, QString());
                change(model, k);
            }
            model.doc.endGesture();
        };
        drag(m, true);
        const int batches = std::max(dragSteps, 1);
        QCOMPARE(content.count(), batches);
        QCOMPARE(rows.count(), 3 * batches);
        QCOMPARE(m.doc.undoStack()->count(), 1);
        QCOMPARE(m.doc.undoStack()->undoText(),
                 dragSteps ? QStringLiteral("Drag") : QStringLiteral("Move both"));
        const Model::Picture batched = m.picture();
        // The same changes body by body give the same bits.
        if (dragSteps > 0) {
            Model single;
            drag(single, false);
            // The body-by-body run must give the batched cache, offset and states; only the
            // pointers are its own.
            QVERIFY(Model::same(single.picture(), {batched.cache, batched.offset,
                                                   single.doc.massItems(), batched.states}));
        }

        m.doc.undoStack()->undo();
        QVERIFY(Model::same(m.picture(), start));
        m.doc.undoStack()->redo();
        QVERIFY(Model::same(m.picture(), batched));
    }

    // A fit that turns the offset and its regional into typed values is undone to the
    // regional as it was: its settings, the coefficients in use and every modeled value.
    void undoOfAFitRestoresTheRegional_data() {
        QTest::addColumn<int>("startType");
        QTest::addColumn<int>("startDegree");
        QTest::newRow("fitted plane") << int(bestfit) << 1;
        QTest::newRow("typed quadratic") << int(manual) << 2;
    }
    void undoOfAFitRestoresTheRegional() {
        QFETCH(int, startType);
        QFETCH(int, startDegree);
        Model m;
        OffsetSettings start = m.doc.offsetSettings();
        // The start is either a fitted plane or a typed quadratic with five given coefficients.
        start.type = static_cast<Offsettype>(startType);
        RegionalField& regional = start.regional.of(FieldKind::gravity);
        regional.setDegree(startDegree);
        if (start.type == manual)
            regional.coefficients = {1e-8, -2e-8, 3e-12, 0, -1e-12};
        m.doc.changeOffset(start, QStringLiteral("Change the offset"));
        // The regional in use and the modeled values are taken after the start change, as the
        // reference for the undo.
        const RegionalField inUse = m.doc.gravityRegional();
        QCOMPARE(inUse.degree, startDegree);
        const std::vector<double> modeled = m.set->getModeledGravities();

        // The fit sets a manual offset and a typed degree-1 regional; the test proves that this
        // changes the modeled values before undoing.
        OffsetSettings fitted = start;
        fitted.type = manual;
        fitted.manualOffset = 3e-6;
        fitted.regional.of(FieldKind::gravity).setDegree(1);
        fitted.regional.of(FieldKind::gravity).coefficients = {5e-9, 0};
        MassItemState sphere = m.sphere->state();
        sphere.density = 275;
        QVERIFY(
            m.doc.applyModelState(QStringLiteral("Fit densities"), {{m.sphere, sphere}}, &fitted));
        QVERIFY(m.doc.gravityRegional() == fitted.regional.of(FieldKind::gravity));
        QVERIFY(!sameBits({m.set->getModeledGravities()}, {modeled}));

        m.doc.undoStack()->undo();
        // Undo must restore the settings, the regional in use, and every modeled value by bits.
        QVERIFY(m.doc.offsetSettings() == start);
        QVERIFY(m.doc.gravityRegional() == inUse);
        QVERIFY(sameBits({m.set->getModeledGravities()}, {modeled}));
        m.doc.undoStack()->redo();
        QVERIFY(m.doc.gravityRegional() == fitted.regional.of(FieldKind::gravity));
    }

    void reloadIsUndoneToTheStationsItReplaced() {
        QTemporaryDir dir;
        // The set's name comes from the file's first line; the stations follow, two here and three
        // after the rewrite.
        const QString path = writeBytes(dir.filePath(QStringLiteral("line.txt")),
                                        "Line one\n0\t0\t0\t1\n100\t0\t0\t2\n");
        ProjectDocument doc;
        doc.setRecording(true);
        auto* set = new StationSet(&doc, path);
        set->loadFile(path, 1, 0);
        doc.add(set);
        auto* sphere = new SphereItem(&doc);
        doc.add(sphere);
        sphere->setRadius(50);
        sphere->setDensity(500);
        sphere->setPosition({0, 0, -100});
        const auto cache = set->effectCache();

        writeBytes(path, "Line two\n0\t0\t0\t3\n50\t0\t0\t4\n100\t0\t0\t5\n");
        // The step text names the set as it was before the reload.
        doc.reload(set);
        QCOMPARE(doc.undoStack()->undoText(), QStringLiteral("Reload \u201cLine one\u201d"));
        QCOMPARE(set->getName(), QStringLiteral("Line two"));
        QCOMPARE(set->getNumberOfPoints(), 3);

        // With the file gone, the stations can only come from the step itself, so undo must hold
        // the replaced stations and their cache.
        QFile::remove(path); // undo and redo no longer need the file
        doc.undoStack()->undo();
        QCOMPARE(set->getName(), QStringLiteral("Line one"));
        QCOMPARE(set->getNumberOfPoints(), 2);
        QVERIFY(sameBits(set->effectCache(), cache));
        doc.undoStack()->redo();
        QCOMPARE(set->getName(), QStringLiteral("Line two"));
        QCOMPARE(set->getNumberOfPoints(), 3);
    }

    // Step texts quote the body name in curly quotes; an unnamed body is named by its kind.
    void stepTexts_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("text");
        QTest::newRow("density") << 0 << QStringLiteral("Edit \u201cGabbro\u201d");
        QTest::newRow("active") << 1 << QStringLiteral("Deactivate \u201cGabbro\u201d");
        QTest::newRow("visible") << 2 << QStringLiteral("Hide \u201cGabbro\u201d");
        QTest::newRow("colour") << 3 << QStringLiteral("Colour of \u201cGabbro\u201d");
        QTest::newRow("name") << 4 << QStringLiteral("Rename \u201cGabbro\u201d");
        QTest::newRow("duplicate") << 5 << QStringLiteral("Duplicate \u201cGabbro\u201d");
        QTest::newRow("move down") << 6 << QStringLiteral("Move \u201cGabbro\u201d down");
        // moveUp(1) moves the second body, Basin, up.
        QTest::newRow("move up") << 7 << QStringLiteral("Move \u201cBasin\u201d up");
        QTest::newRow("add unnamed") << 8 << QStringLiteral("Add \u201cCylinder\u201d");
    }
    void stepTexts() {
        QFETCH(int, edit);
        QFETCH(QString, text);
        Model m;
        switch (edit) {
        case 0:
            m.sphere->setDensity(1);
            break;
        case 1:
            m.sphere->setActive(false);
            break;
        case 2:
            m.sphere->setVisible(false);
            break;
        case 3:
            m.sphere->setColor(Qt::green);
            break;
        case 4:
            m.sphere->setName(QStringLiteral("Diorite"));
            break;
        case 5:
            m.doc.duplicate(0);
            break;
        case 6:
            m.doc.moveDown(0);
            break;
        case 7:
            m.doc.moveUp(1);
            break;
        default:
            m.doc.add(new CylinderItem(&m.doc));
        }
        // Every edit in the table must make exactly one step.
        QCOMPARE(m.doc.undoStack()->count(), 1);
        QCOMPARE(m.doc.undoStack()->undoText(), text);
    }

    // ---- the window ----

    void editMenuAndHistoryDock() {
        MainWindow w;
        QAction* undo = w.findChild<QAction*>(QStringLiteral("undoaction"));
        QAction* redo = w.findChild<QAction*>(QStringLiteral("redoaction"));
        QVERIFY(undo && redo);
        // The keys the guide names come first, so the menu shows them; the platform's stay.
        QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_Z));
        QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z));
        for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Undo))
            QVERIFY(undo->shortcuts().contains(key));
        for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
            QVERIFY(redo->shortcuts().contains(key));
        QVERIFY(!undo->isEnabled());
        auto* history = w.findChild<QDockWidget*>(QStringLiteral("historydockwidget"));
        QVERIFY(history);
        // The History dock starts hidden and shows the window's own stack.
        QVERIFY(history->isHidden());
        auto* view = qobject_cast<QUndoView*>(history->widget());
        QVERIFY(view);
        QCOMPARE(view->stack(), w.undoStack());

        auto* sphere = new SphereItem(&w);
        sphere->setName(QStringLiteral("Gabbro"));
        w.addMassItem(sphere);
        QVERIFY(undo->isEnabled());
        // The action's text is &Undo followed by the step text.
        QCOMPARE(undo->text(), QStringLiteral("&Undo Add \u201cGabbro\u201d"));
        undo->trigger();
        QVERIFY(w.getMassItems().empty());
        QCOMPARE(redo->text(), QStringLiteral("&Redo Add \u201cGabbro\u201d"));
        redo->trigger();
        // Redo brings back the same sphere object, not a copy.
        QCOMPARE(w.getMassItems().front(), sphere);
    }

    void titleMarkerFollowsTheCleanState() {
        QTemporaryDir dir;
        MainWindow w;
        // A new project has no asterisk in its title; any step adds one.
        QCOMPARE(w.windowTitle(), QStringLiteral("Tellurix: New Project"));
        auto* sphere = new SphereItem(&w);
        w.addMassItem(sphere);
        QVERIFY(w.windowTitle().contains(QLatin1Char('*')));
        w.undoStack()->undo();
        QVERIFY(!w.windowTitle().contains(QLatin1Char('*')));
        QVERIFY(w.isSaved());
        w.undoStack()->redo();
        QVERIFY(!w.isSaved());

        const QString path = dir.filePath(QStringLiteral("p.gravproj"));
        w.writeProjectFile(path);
        QVERIFY(w.isSaved());
        // After a save, the clean point is the saved state: one undo returns to it, and a second
        // goes back before it.
        sphere->setDensity(100);
        QVERIFY(!w.isSaved());
        w.undoStack()->undo();
        QVERIFY(w.isSaved());
        w.undoStack()->undo(); // before the save: unsaved again
        QVERIFY(!w.isSaved());
        QVERIFY(w.windowTitle().contains(QLatin1Char('*')));

        // An opened project starts with an empty history.
        w.clearModel();
        QCOMPARE(w.undoStack()->count(), 0);
        w.readProjectFile(path);
        QCOMPARE(w.undoStack()->count(), 0);
        QVERIFY(w.isSaved());
    }

    // Open the example, drag the gabbro, edit the basin's density, remove the lens; three
    // undos give back the window, the table and the saved file, with no unsaved marker.
    void exampleEditsAreUndoneToTheSavedProject() {
        QTemporaryDir dir;
        MainWindow w;
        // The window is shown and written at once, so first holds the file that the three undos
        // must give back.
        openExample(dir, w);
        const QString first = dir.filePath(QStringLiteral("first.gravproj"));
        w.writeProjectFile(first);
        const QString title = w.windowTitle();

        ObservationSet* set = w.getObservationSets().front();
        w.getObservationSetList()->setCurrentItem(set->getListItem());
        w.openObservationSetTable();
        const auto cache = set->effectCache();
        const double offset = w.getGravityOffset();
        // Column 2 of the table, read as text, is compared after the undos.
        const QStringList modeled = tableColumn(set, 2);

        // Drag the gabbro by its move handle in the section drawing.
        CrossSection* section = w.getCrossSections().front();
        CrossSectionScene* scene = section->getScene();
        // grab renders the scene, running its paint code before the item rectangles are read.
        scene->grab();
        MassItem* gabbro = w.getMassItems()[1];
        QCOMPARE(gabbro->getName(), QStringLiteral("Gabbro intrusion"));
        const Point3D gabbroAt = gabbro->getPosition();
        // Rectangle 1 is the gabbro's move handle, matching body index 1.
        const QPoint from = scene->getItemRects().at(1).center().toPoint();
        const QPoint to = from + QPoint(60, 25);
        send(scene, QEvent::MouseMove, from, Qt::NoButton);
        send(scene, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Six moves between press and release form one drag and one step.
        for (int step = 1; step <= 6; ++step)
            send(scene, QEvent::MouseMove, from + (to - from) * step / 6, Qt::LeftButton);
        send(scene, QEvent::MouseButtonRelease, to, Qt::NoButton);
        QVERIFY(gabbro->getPosition() != gabbroAt);
        QCOMPARE(w.undoStack()->count(), 1);
        QCOMPARE(w.undoStack()->undoText(), QStringLiteral("Move \u201cGabbro intrusion\u201d"));

        // Edit the basin's density in its editor.
        w.getMassList()->setCurrentIndex(w.getMassIndexModel()->index(0));
        // The editor is modal, so its actions are queued before the slot that opens it; the
        // density box gets 2000 and Apply is clicked.
        onNextModal([](QWidget* editor) {
            editor->findChild<QDoubleSpinBox*>(QStringLiteral("density"))->setValue(2000);
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("applybutton")),
                              Qt::LeftButton);
        });
        w.editMassItemSlot();
        QCOMPARE(w.undoStack()->count(), 2);
        QCOMPARE(w.undoStack()->undoText(), QStringLiteral("Edit \u201cSedimentary basin\u201d"));

        // Remove the lens.
        w.getMassList()->setCurrentIndex(w.getMassIndexModel()->index(2));
        w.removeMassItemSlot();
        QCOMPARE(w.undoStack()->undoText(), QStringLiteral("Remove \u201cSulphide lens\u201d"));
        QVERIFY(w.windowTitle().contains(QLatin1Char('*')));

        QAction* undo = w.findChild<QAction*>(QStringLiteral("undoaction"));
        // Three undos: the removal, the edit and the drag.
        for (int i = 0; i < 3; ++i)
            undo->trigger();
        QCOMPARE(w.windowTitle(), title);
        QVERIFY(sameBits(set->effectCache(), cache));
        QVERIFY(sameBits(w.getGravityOffset(), offset));
        QCOMPARE(tableColumn(set, 2), modeled);
        QCOMPARE(w.getMassIndexModel()->rowCount(), 3);
        QCOMPARE(w.getMassIndexModel()->data(w.getMassIndexModel()->index(2)).toString(),
                 QStringLiteral("Sulphide lens"));
        const QString again = dir.filePath(QStringLiteral("again.gravproj"));
        w.writeProjectFile(again);
        // The window's state after the undos must write the same bytes as the first save.
        QCOMPARE(fileBytes(again), fileBytes(first));
    }

    // While a drag is on, undo and redo wait: Ctrl+Z would pull the step in progress from
    // under the drag, which would then put it back. Escape ends the drag instead.
    void undoWaitsForTheDragToEnd() {
        QTemporaryDir dir;
        MainWindow w;
        openExample(dir, w);
        MassItem* gabbro = w.getMassItems()[1];
        // One density step from the example's 300 to 250, so there is something to undo.
        gabbro->setDensity(250);
        QCOMPARE(w.undoStack()->count(), 1);
        QAction* undo = w.findChild<QAction*>(QStringLiteral("undoaction"));
        QVERIFY(undo->isEnabled());

        CrossSectionScene* scene = w.getCrossSections().front()->getScene();
        scene->grab();
        const Point3D at = gabbro->getPosition();
        const QPoint from = scene->getItemRects().at(1).center().toPoint();
        send(scene, QEvent::MouseMove, from, Qt::NoButton);
        send(scene, QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(scene, QEvent::MouseMove, from + QPoint(40, 20), Qt::LeftButton);
        QVERIFY(gabbro->getPosition() != at);
        // While the drag is on, the Undo action is disabled, and Ctrl+Z changes neither density
        // nor position.
        QVERIFY(!undo->isEnabled());
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(gabbro->getDensity(), 250.0);
        QVERIFY(gabbro->getPosition() != at);

        // Escape puts the body back and enables undo again without adding a step.
        QTest::keyClick(scene, Qt::Key_Escape);
        QCOMPARE(gabbro->getPosition(), at);
        QVERIFY(undo->isEnabled());
        QCOMPARE(w.undoStack()->count(), 1);
        // The release after Escape adds no step and moves nothing.
        send(scene, QEvent::MouseButtonRelease, from + QPoint(40, 20), Qt::NoButton);
        QCOMPARE(gabbro->getPosition(), at);
        QCOMPARE(w.undoStack()->count(), 1);
        undo->trigger();
        // Undo now reverts the density step to 300.
        QCOMPARE(gabbro->getDensity(), 300.0);
    }

private:
    // The example survey, copied into `dir`, read into `w` on screen.
    static void openExample(const QTemporaryDir& dir, MainWindow& w) {
        // The project and both data files are copied, so the project finds its files beside it in
        // dir.
        for (const char* name : {"basin.gravproj", "basin-line.txt", "orebody.txt"})
            QVERIFY(QFile::copy(QStringLiteral(TELLURIX_TEST_DATA "/../../examples/") +
                                    QLatin1String(name),
                                dir.filePath(QLatin1String(name))));
        w.resize(1400, 900);
        w.show();
        // Waiting for exposure gives the section drawing its real size before the project is read.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.readProjectFile(dir.filePath(QStringLiteral("basin.gravproj")));
    }
    static void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        // Moves carry no button; press and release carry the left one. held is the button state
        // after the event, so a release passes NoButton.
        QMouseEvent event(type, at, target->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    static QStringList tableColumn(ObservationSet* set, int column) {
        QStringList texts;
        // Missing cells give empty strings, so rows keep their places in the list.
        QTableWidget* table = set->getTable()->tableWidget();
        for (int row = 0; row < table->rowCount(); ++row)
            texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return texts;
    }
};

// QTEST_MAIN creates a QApplication, needed for the windows, docks and widgets here.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
