// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/support/console.h"
#include "gui/crosssection/crosssection.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {
// TELLURIX_TEST_DATA is a compile-time macro naming the directory that holds the soak cloud and
// the two station lines. The cloud is copied out of it, and the lines are read from it directly.
const QString dataDir = QStringLiteral(TELLURIX_TEST_DATA);

// Returns the whole file, or an empty array when the file cannot be opened. A file that is missing
// then compares unequal to any non-empty project rather than stopping the test here.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares pointers, not contents. It is used to prove that the anchor set and each section's set
// are still sets the window holds, and not objects that were removed.
template <typename T> bool contains(const std::vector<T*>& list, const T* value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

// Drives the real main window through a long, seeded random sequence of public operations and
// checks after every step that the caches, sums, views and project file still agree.
class TestSoak : public QObject {
    Q_OBJECT

private slots:
    // The console sink is silenced so that thousands of steps do not flood the log. The cloud file
    // is copied into workDir, a member, so the path the clouds refer to lives as long as the test
    // object.
    void initTestCase() {
        setConsoleSink([](const QString&) {});
        QVERIFY(workDir.isValid());
        cloudFile = workDir.filePath(QStringLiteral("cloud.txt"));
        QVERIFY(QFile::copy(dataDir + QStringLiteral("/soak_cloud.txt"), cloudFile));
        setFiles = {dataDir + QStringLiteral("/soak_line_a.txt"),
                    dataDir + QStringLiteral("/soak_line_b.txt")};
    }

    // Each row reseeds the engine, so a row replays the same sequence. The failure message's step
    // and operation index then point to the place where a run went wrong.
    void randomOperations_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 20261216") << 20261216u;
    }
    void randomOperations() {
        QFETCH(unsigned, seed);
        // TELLURIX_SOAK_STEPS overrides the 1500 steps. qEnvironmentVariableIntValue yields 0 for
        // text that is not a number, which gives a run of no steps.
        const int steps = qEnvironmentVariableIsSet("TELLURIX_SOAK_STEPS")
                              ? qEnvironmentVariableIntValue("TELLURIX_SOAK_STEPS")
                              : 1500;
        // The timer that answers dialogs draws from this same engine, so its answers are part of
        // the seeded sequence too.
        random.seed(seed);
        // A fresh window for each row, destroyed when the row ends, so rows do not share a model.
        MainWindow window;
        answerQuestionsAtRandom();
        // The model's own edits first, so a seed picks the same operation as before.
        const std::vector<Operation> operations = withModelEdits({
            [this](MainWindow& w) { addCrossSection(w); },
            [this](MainWindow& w) { changeCrossSection(w); },
            [this](MainWindow& w) { closeCrossSection(w); },
            [this](MainWindow& w) { changeUnits(w); },
            [this](MainWindow& w) { changeOffset(w); },
            [this](MainWindow& w) { saveAndReopen(w); },
            [this](MainWindow& w) { undoOrRedo(w); },
            [this](MainWindow& w) { undoOrRedo(w); },
            [](MainWindow& w) { w.clearModel(); },
        });
        // step is a member because setCommon and editItem put it into body names, and the failure
        // message reports it.
        for (step = 0; step < steps; ++step) {
            // The lists hold 16 model edits and 9 others, 25 in all, and clearing is the last. It
            // runs only when pick(8) is 0, so a step clears with a chance of 1/25 × 1/8 = 1/200.
            // Skipped draws still use up a step.
            const size_t choice = pick(operations.size());
            // Clearing is rare so that the model grows to a useful size between clears.
            if (choice + 1 == operations.size() && pick(8) != 0)
                continue;
            operations[choice](window);
            // Nothing in the loop runs an event loop of its own, so objects queued with
            // deleteLater are destroyed here. The invariants then see only objects that are still
            // live.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // QCOMPARE and QVERIFY inside a helper return only from that helper. Without this
            // check the loop would go on past a failure, and the step that caused it would not be
            // reported.
            checkInvariants(window);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(
                    QStringLiteral("after step %1, operation %2").arg(step).arg(choice)));
        }
        // Stops the timer so it cannot click dialogs raised by later tests. The distance and
        // gravity units are global settings, so they are set back to indices 0 and 1 before the
        // next row or test runs.
        questionTimer.stop();
        setDistanceUnit(0);
        setGravityUnit(1);
    }

    // Edits only, with undo and redo in between: undoing everything gives back the file of
    // the start byte for byte, and redoing everything the file of the end.
    void undoAndRedoEverything_data() {
        // Its own seeds, separate from the random-operations rows, so the two tests can fail on
        // their own.
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("seed 13") << 13u;
        QTest::newRow("seed 20261216") << 20261216u;
    }
    void undoAndRedoEverything() {
        QFETCH(unsigned, seed);
        // Half the overriding step count is used, since every step here is also undone and redone
        // at the end; without an override it runs 600 steps.
        const int steps = qEnvironmentVariableIsSet("TELLURIX_SOAK_STEPS")
                              ? qEnvironmentVariableIntValue("TELLURIX_SOAK_STEPS") / 2
                              : 600;
        random.seed(seed);
        MainWindow window;
        answerQuestionsAtRandom();
        // One path is reused for every write, so the bytes compared are always those of the latest
        // write.
        const QString path = workDir.filePath(QStringLiteral("history.gravproj"));
        // A project to start from, read so that its history is empty.
        addSet(window);
        addPrism(window);
        addCloud(window);
        // Writing, clearing and reading back leaves the history empty, and writing once more makes
        // the start bytes those of a project as it is read. A round trip may change the last digit
        // of derived values, so bytes written before reading would not be the state that undo
        // returns to.
        window.writeProjectFile(path);
        window.clearModel();
        window.readProjectFile(path);
        QCOMPARE(window.undoStack()->count(), 0);
        window.writeProjectFile(path);
        const QByteArray start = fileBytes(path);

        // 16 model edits, an offset change and three undo-or-redo entries: 3 of the 20 draws move
        // through the history. Clearing and saving with reopening are left out, since both replace
        // the model that the history refers to.
        const std::vector<Operation> edits = withModelEdits({
            [this](MainWindow& w) { changeOffset(w); },
            [this](MainWindow& w) { undoOrRedo(w); },
            [this](MainWindow& w) { undoOrRedo(w); },
            [this](MainWindow& w) { undoOrRedo(w); },
        });
        // The same loop as in the random run, but without skipping; every draw runs.
        for (step = 0; step < steps; ++step) {
            const size_t choice = pick(edits.size());
            edits[choice](window);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            checkInvariants(window);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after step %1, edit %2").arg(step).arg(choice)));
        }
        // After the loop the file is written and the stack is walked to both ends. Invariants are
        // checked at every step on the way, not only at the ends.
        QUndoStack* history = window.undoStack();
        window.writeProjectFile(path);
        const QByteArray end = fileBytes(path);

        while (history->canUndo()) {
            history->undo();
            checkInvariants(window);
        }
        window.writeProjectFile(path);
        // Undoing every step must give the start file byte for byte, numbers and order included.
        QCOMPARE(fileBytes(path), start);
        while (history->canRedo()) {
            history->redo();
            checkInvariants(window);
        }
        window.writeProjectFile(path);
        // Redoing every step must give exactly the file that was written before the undos.
        QCOMPARE(fileBytes(path), end);
        questionTimer.stop();
    }

private:
    using Operation = std::function<void(MainWindow&)>;
    // Every edit of bodies and sets, followed by `rest`.
    std::vector<Operation> withModelEdits(std::vector<Operation> rest) {
        // Order matters: both tests take this list first, so an index picks the same edit in each.
        // editItem appears twice so that it is drawn twice as often as the others.
        std::vector<Operation> all = {
            [this](MainWindow& w) { addSphere(w); },
            [this](MainWindow& w) { addCylinder(w); },
            [this](MainWindow& w) { addPrism(w); },
            [this](MainWindow& w) { addCloud(w); },
            [this](MainWindow& w) { editItem(w); },
            [this](MainWindow& w) { editItem(w); },
            [this](MainWindow& w) { editPrismCorners(w); },
            [this](MainWindow& w) { onCurrentItem(w, &MainWindow::duplicateMassItemSlot); },
            [this](MainWindow& w) { onCurrentItem(w, &MainWindow::sendMassItemUpSlot); },
            [this](MainWindow& w) { onCurrentItem(w, &MainWindow::sendMassItemDownSlot); },
            [this](MainWindow& w) { onCurrentItem(w, &MainWindow::removeMassItemSlot); },
            [this](MainWindow& w) { addSet(w); },
            [this](MainWindow& w) { onCurrentSet(w, &MainWindow::reloadObservationSetSlot); },
            [this](MainWindow& w) { onCurrentSet(w, &MainWindow::removeObservationSetSlot); },
            [this](MainWindow& w) { onCurrentSet(w, &MainWindow::openObservationSetTable); },
            [this](MainWindow& w) { closeTable(w); },
        };
        // rest follows the model edits, so indices into rest shift by the 16 entries above.
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }

    // Draws uniformly from 0 to n − 1; for example pick(3) gives 0, 1 or 2. For n = 0 it returns 0
    // without drawing, since n − 1 would wrap to the largest size_t.
    size_t pick(size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random);
    }
    // The result lies in [lo, hi), the half-open range of std::uniform_real_distribution.
    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    }

    // The only question these operations can raise is the anchor-set removal: answer it with
    // Yes or No at random, from inside its own event loop.
    void answerQuestionsAtRandom() {
        // Every 5 ms the timer looks for a modal message box. Timer events are delivered inside
        // the box's own exec loop, which is how a question asked in the middle of an operation
        // gets its answer.
        questionTimer.setInterval(5);
        connect(&questionTimer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // pick(2) gives 1 for Yes and 0 for No. A box that has neither button is rejected
            // instead, so a dialog never blocks the run.
            QAbstractButton* answer = box->button(pick(2) ? QMessageBox::Yes : QMessageBox::No);
            if (answer)
                answer->click();
            else
                box->reject();
        });
        questionTimer.start();
    }

    // Densities range over [−3000, 3000), negative included, and three bodies in four are active.
    // The name carries the step, so bodies from different steps differ in name.
    void setCommon(MassItem& item) {
        item.setName(QStringLiteral("body %1").arg(step));
        item.setDensity(uniform(-3000, 3000));
        item.setActive(pick(4) != 0);
    }
    // Adding an item does not refresh the offset or the views; the editor that opens next
    // does, through the setters, as here.
    static void appliedByEditor(MassItem& item) { item.setDensity(item.getDensity()); }

    // x in [−500, 500), y in [−300, 300) and z in [−800, 50), so a few bodies lie above zero
    // depth.
    Point3D somewhere() {
        return Point3D(uniform(-500, 500), uniform(-300, 300), uniform(-800, 50));
    }

    // Capping the model at 14 bodies bounds the cache, which holds one value per station per body,
    // and keeps the cost of each invariant check bounded.
    bool roomForItems(MainWindow& w) { return w.getMassItems().size() < 14; }

    // The radius may be negative, since the test draws from [−100, 200). The sphere tests show
    // that a sphere stores the magnitude.
    void addSphere(MainWindow& w) {
        if (!roomForItems(w))
            return;
        auto* sphere = new SphereItem(&w);
        setCommon(*sphere);
        sphere->setPosition(somewhere());
        sphere->setRadius(uniform(-100, 200));
        w.addMassItem(sphere);
        appliedByEditor(*sphere);
    }
    // The azimuth goes past ±360, and the radius may be negative, as in [−50, 150).
    void addCylinder(MainWindow& w) {
        if (!roomForItems(w))
            return;
        auto* cylinder = new CylinderItem(&w);
        setCommon(*cylinder);
        cylinder->setPosition(somewhere());
        cylinder->setAzimuth(uniform(-400, 400));
        cylinder->setRadius(uniform(-50, 150));
        w.addMassItem(cylinder);
        appliedByEditor(*cylinder);
    }
    // The azimuth is 0 one time in three, otherwise drawn from [0, 360).
    void addPrism(MainWindow& w) {
        if (!roomForItems(w))
            return;
        auto* prism = new PolygonPrismItem(&w);
        setCommon(*prism);
        prism->setPosition(somewhere());
        prism->setAzimuth(pick(3) == 0 ? 0.0 : uniform(0, 360));
        std::vector<Point3D> corners;
        // pick(7) gives 0 to 6 corners, so empty, one-corner and two-corner outlines are also
        // added. Every corner has y ≤ 0 and z = 0.
        const size_t n = pick(7);
        for (size_t k = 0; k < n; ++k)
            corners.emplace_back(uniform(-200, 200), uniform(-200, 0), 0.0);
        prism->setVertices(corners);
        w.addMassItem(prism);
        appliedByEditor(*prism);
    }
    // The unit index is 0 or 1, as are the set's arguments below.
    void addCloud(MainWindow& w) {
        if (!roomForItems(w))
            return;
        auto* cloud = new CloudItem(&w);
        setCommon(*cloud);
        cloud->setSourceUnit(static_cast<int>(pick(2)));
        // One cloud in six points at a path that does not exist, so clouds whose load fails live
        // in the model beside clouds read from the copied file.
        cloud->setSource(pick(6) == 0 ? QStringLiteral("/no/such/cloud.txt") : cloudFile);
        cloud->setPointMass(uniform(-1e9, 1e9));
        cloud->setPosition(somewhere());
        w.addMassItem(cloud);
        appliedByEditor(*cloud);
    }

    // Returns null on an empty model, which every caller checks before use.
    MassItem* anyItem(MainWindow& w) {
        const std::vector<MassItem*> items = w.getMassItems();
        return items.empty() ? nullptr : items[pick(items.size())];
    }
    void editItem(MainWindow& w) {
        MassItem* item = anyItem(w);
        if (!item)
            return;
        // Six cases with equal chances. The last moves the body, reaching setPosition through its
        // concrete class; a body of none of the four kinds is left unchanged.
        switch (pick(6)) {
        case 0:
            item->setActive(!item->isActive());
            break;
        case 1:
            item->setVisible(!item->isVisible());
            break;
        case 2:
            item->setDensity(uniform(-3000, 3000));
            break;
        case 3:
            // Any 32-bit value from the engine is taken as a colour.
            item->setColor(QColor::fromRgb(static_cast<QRgb>(random())));
            break;
        case 4:
            item->setName(QStringLiteral("renamed %1").arg(step));
            break;
        default:
            if (auto* s = dynamic_cast<SphereItem*>(item))
                s->setPosition(somewhere());
            else if (auto* c = dynamic_cast<CylinderItem*>(item))
                c->setPosition(somewhere());
            else if (auto* p = dynamic_cast<PolygonPrismItem*>(item))
                p->setPosition(somewhere());
            else if (auto* cl = dynamic_cast<CloudItem*>(item))
                cl->setPosition(somewhere());
        }
    }
    void editPrismCorners(MainWindow& w) {
        // dynamic_cast of a null pointer gives null, so an empty model and a non-prism body both
        // return here.
        auto* prism = dynamic_cast<PolygonPrismItem*>(anyItem(w));
        if (!prism)
            return;
        // Indices run past both ends on purpose: the prism must ignore them.
        const int i = static_cast<int>(pick(prism->getVertices().size() + 3)) - 1;
        switch (pick(3)) {
        case 0:
            prism->setVertex(i, uniform(-200, 200), uniform(-200, 0));
            break;
        case 1:
            prism->removeVertex(i);
            break;
        default:
            prism->insertVertexAfter(i, uniform(-200, 200), uniform(-200, 0));
            break;
        }
    }
    // The row runs from −1 to rows − 1. With 2 bodies, pick(3) gives −1, 0 or 1, so each slot is
    // also called with an index that is not a row.
    void onCurrentItem(MainWindow& w, void (MainWindow::*slot)()) {
        const int rows = static_cast<int>(w.getMassItems().size());
        w.getMassList()->setCurrentIndex(w.getMassIndexModel()->index(
            static_cast<int>(pick(static_cast<size_t>(rows) + 1)) - 1));
        (w.*slot)();
    }

    void addSet(MainWindow& w) {
        if (w.getObservationSets().size() >= 4)
            return;
        // One of the two line files, with two integer arguments that are each 0 or 1.
        auto* set = new ObservationSet(setFiles[pick(setFiles.size())], static_cast<int>(pick(2)),
                                       static_cast<int>(pick(2)), &w);
        // A set that failed to load was never given to the window, so the test deletes it here
        // itself.
        if (set->isLoaded())
            w.addObservationSet(set);
        else
            delete set;
    }
    // The slot acts on the current list item, so the set is selected first, as a click in the list
    // would do.
    void onCurrentSet(MainWindow& w, void (MainWindow::*slot)()) {
        const std::vector<ObservationSet*> sets = w.getObservationSets();
        if (sets.empty())
            return;
        w.getObservationSetList()->setCurrentItem(sets[pick(sets.size())]->getListItem());
        (w.*slot)();
    }
    // Closing goes through the table's sub-window as a user would. A set without an open table is
    // left alone.
    void closeTable(MainWindow& w) {
        const std::vector<ObservationSet*> sets = w.getObservationSets();
        if (sets.empty())
            return;
        ObservationSet* set = sets[pick(sets.size())];
        if (ObservationSetTable* table = set->getTable()) {
            if (auto* window = qobject_cast<QMdiSubWindow*>(table->parentWidget()))
                window->close();
        }
    }

    // At most three sections, to keep views and steps cheap.
    void addCrossSection(MainWindow& w) {
        if (w.getCrossSections().size() < 3)
            w.addCrossSectionSlot();
    }
    void changeCrossSection(MainWindow& w) {
        const std::vector<CrossSection*> sections = w.getCrossSections();
        if (sections.empty())
            return;
        CrossSection* cs = sections[pick(sections.size())];
        switch (pick(3)) {
        case 0:
            // With n sets the index runs from 0 to n + 1, so values past the end of the set list
            // are also tried.
            cs->setObservationSet(static_cast<int>(pick(w.getObservationSets().size() + 2)));
            break;
        case 1:
            cs->setAutomaticBounds(pick(2) == 0);
            // updateControls follows the bounds switch, as it does when the box is toggled.
            cs->updateControls();
            break;
        default:
            // As typed into the end-point boxes: two decimals, only while they are enabled.
            if (!cs->getAutomaticBounds()) {
                // Rounding to hundredths, for example 123.4567 → 12345.67 → 12346 → 123.46.
                cs->setX1(std::round(uniform(-500, 500) * 100) / 100);
                cs->setY2(std::round(uniform(-500, 500) * 100) / 100);
            }
        }
    }
    void closeCrossSection(MainWindow& w) {
        const std::vector<CrossSection*> sections = w.getCrossSections();
        // Closing the container window is what a user's close does; any deletion it queues is
        // flushed after the step.
        if (!sections.empty())
            sections[pick(sections.size())]->closeContainerWindow();
    }

    // The four unit settings are global and each is 0 or 1; pushUiGravityUpdate makes the displays
    // take the new units.
    void changeUnits(MainWindow& w) {
        setDistanceUnit(static_cast<int>(pick(2)));
        setGravityUnit(static_cast<int>(pick(2)));
        setDensityUnit(static_cast<int>(pick(2)));
        setMassUnit(static_cast<int>(pick(2)));
        w.pushUiGravityUpdate();
    }
    void changeOffset(MainWindow& w) {
        const std::vector<ObservationSet*> sets = w.getObservationSets();
        // Half the time, or whenever there is no set, the type is one of the first three
        // Offsettype values and no anchor is chosen.
        if (pick(2) == 0 || sets.empty()) {
            w.setOffsetType(static_cast<Offsettype>(pick(3)));
            return;
        }
        // Only stations that exist: an anchor outside its set is not kept by a project file.
        ObservationSet* set = sets[pick(sets.size())];
        w.setOffsetType(anchor);
        // The station index is drawn below the set's count. A set with no points gives pick(0) =
        // 0.
        w.setOffsetAnchor(set,
                          static_cast<int>(pick(static_cast<size_t>(set->getNumberOfPoints()))));
    }

    // Saving, clearing and reading back must give the same file again. Cross-section values are
    // stored with six digits, and the values derived from them (the section length as x range)
    // may then move in their last digit once; from the first reading on the file is fixed.
    void saveAndReopen(MainWindow& w) {
        // Three generations. The first is written from the model as it is, the second from a read
        // of the first, and the third from a read of the second.
        const QString names[] = {QStringLiteral("soak.gravproj"), QStringLiteral("again.gravproj"),
                                 QStringLiteral("third.gravproj")};
        QList<QByteArray> files[3];
        for (int generation = 0; generation < 3; ++generation) {
            const QString path = workDir.filePath(names[generation]);
            if (generation > 0) {
                w.clearModel();
                w.readProjectFile(workDir.filePath(names[generation - 1]));
            }
            w.writeProjectFile(path);
            // Every write must leave the window marked as saved.
            QVERIFY(w.isSaved());
            // The file is split into lines so that a mismatch names the first line that differs,
            // and so that section lines can be left out of the first comparison.
            files[generation] = fileBytes(path).split('\n');
        }
        // Equal line counts come first, so the indexed comparisons below stay within both lists.
        QCOMPARE(files[1].size(), files[0].size());
        QCOMPARE(files[2].size(), files[1].size());
        for (int k = 0; k < files[0].size(); ++k) {
            QCOMPARE(files[2].at(k), files[1].at(k)); // the first line that differs
            // Lines that start with a tab after CrossSection may differ between the first two
            // generations only; every line must be fixed from the second generation on.
            if (!files[0].at(k).startsWith("CrossSection\t"))
                QCOMPARE(files[1].at(k), files[0].at(k));
        }
    }

    // One to three steps back or forth, as a user trying things out would.
    void undoOrRedo(MainWindow& w) {
        QUndoStack* history = w.undoStack();
        // Two steps in three go back.
        const bool back = pick(3) != 0;
        // 1 to 3 moves in one direction; moves beyond the ends of the history are skipped, so
        // undoing at an empty history does nothing.
        for (size_t n = 1 + pick(3); n > 0; --n) {
            if (back && history->canUndo())
                history->undo();
            else if (!back && history->canRedo())
                history->redo();
        }
    }

    void checkInvariants(MainWindow& w) {
        const std::vector<MassItem*> items = w.getMassItems();
        const std::vector<ObservationSet*> sets = w.getObservationSets();
        // The list views must have one row per body and per set, and the anchor is either null or
        // a set that is still held.
        QCOMPARE(w.getMassIndexModel()->rowCount(), static_cast<int>(items.size()));
        QCOMPARE(w.getObservationSetList()->count(), static_cast<int>(sets.size()));
        QVERIFY(!w.getAnchorSet() || contains(sets, w.getAnchorSet()));

        for (const ObservationSet* set : sets) {
            // For each set the cache holds one row per station and one column per body, in the
            // window's body order.
            const std::vector<Point3D>& points = set->pointList();
            const std::vector<std::vector<double>>& cache = set->effectCache();
            QCOMPARE(set->empiricalList().size(), points.size());
            QCOMPARE(cache.size(), points.size());
            for (size_t i = 0; i < points.size(); ++i) {
                QCOMPARE(cache[i].size(), items.size());
                double sum = 0.0;
                for (size_t j = 0; j < items.size(); ++j) {
                    const Point3D& p = points[i];
                    // Each column must agree with a fresh evaluation of its body. QCOMPARE on
                    // doubles is fuzzy, so this is close agreement, not bit equality.
                    QCOMPARE(cache[i][j], items[j]->getGravityEffect(p.x, p.y, p.z));
                    // Inactive bodies keep their column but stay out of the sum.
                    if (items[j]->isActive())
                        sum += cache[i][j];
                }
                // Modeled gravity is the sum of the active columns plus the offset. For example,
                // columns 1e-5 and 2e-5 with the second body inactive, and an offset of 3e-6, give
                // 1.3e-5.
                QCOMPARE(set->getModeledGravity(static_cast<int>(i)), sum + w.getGravityOffset());
            }
            // An open table must still belong to its own set.
            if (const ObservationSetTable* table = set->getTable())
                QCOMPARE(table->getObservationSet(), set);
        }
        // A section shows no set or a set that is still held, never a removed one.
        for (const CrossSection* cs : w.getCrossSections())
            QVERIFY(!cs->getObservationSet() || contains(sets, cs->getObservationSet()));
    }

    // One engine feeds both the operations and the dialog answers.
    std::mt19937 random;
    QTimer questionTimer;
    // Removed along with its files when the test object goes, after every row has run.
    QTemporaryDir workDir;
    QString cloudFile;
    std::vector<QString> setFiles;
    // The current step, shared with the helpers for names and messages.
    int step = 0;
};

// QTEST_MAIN creates a QApplication, which the widgets in the window need.
QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
