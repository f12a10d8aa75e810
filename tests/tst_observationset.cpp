// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/projectdocument.h"
#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "core/support/console.h"
#include "core/support/failurereport.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>

namespace {
using testsupport::fixture;
using testsupport::onNextModal;

// Sets position, radius and density before addMassItem, so the sphere enters the model with its
// final values. The returned pointer lets a test change the sphere later; it stays valid until the
// window is reset in cleanup.
SphereItem* addSphere(MainWindow& window, const Point3D& centre, double radius, double density) {
    auto* sphere = new SphereItem(&window); // the main window owns its items
    sphere->setPosition(centre);
    sphere->setRadius(radius);
    sphere->setDensity(density);
    window.addMassItem(sphere);
    return sphere;
}

// Every cache entry must be exactly what the item at that column returns at that station.
void verifyCacheMatchesItems(const ObservationSet& set, const std::vector<MassItem*>& items) {
    // The cache holds one row per station and one column per item. With the five-station fixture
    // and two spheres it must be 5 rows of 2 entries each.
    const auto& cache = set.effectCache();
    const auto& points = set.pointList();
    QCOMPARE(cache.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        QCOMPARE(cache[i].size(), items.size());
        for (size_t j = 0; j < items.size(); ++j) {
            // Bit for bit: a column filled in bulk must equal asking the item station by station.
            const double direct = items[j]->getGravityEffect(points[i].x, points[i].y, points[i].z);
            // Exact equality, not QCOMPARE's fuzzy double compare. On failure both values are
            // printed with 17 significant digits, so a difference in the last bit is visible.
            QVERIFY2(cache[i][j] == direct, qPrintable(QString::number(cache[i][j], 'g', 17) +
                                                       " != " + QString::number(direct, 'g', 17)));
        }
    }
}

// Checks three size rules that must hold after any read, including a failed one: one empirical
// value per point, one cache row per point, and every row exactly as wide as the item count. The
// row check also passes with zero stations.
void verifyConsistent(const ObservationSet& set, size_t itemCount) {
    QCOMPARE(set.getEmpiricalData().size(), set.getPoints().size());
    QCOMPARE(int(set.effectCache().size()), set.getNumberOfPoints());
    for (const auto& row : set.effectCache())
        QCOMPARE(row.size(), itemCount);
}

// Builds the console line expected for a rejected add, as it is printed once per station.
QString badAdd(const QString& name) {
    return "ObservationSet::addMassItemGravityEffect( ) " + name + " bad add index.";
}
// In badIndicesLeaveTheCache this is also picked for the update rows. Those rows expect no console
// lines, so the comparison loop never runs for them.
QString badRemove(const QString& name) {
    return "ObservationSet::removeMassItemGravityEffect( ) " + name + " bad remove index.";
}
} // namespace

// init gives every test a fresh MainWindow and cleanup destroys it, so items and sets never carry
// over between tests. The display units are globals, so tests that change them must set them
// again.
class TestObservationSet : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    // Collects every line sent to the console sink. Tests clear it after their setup, so only the
    // lines from the step under test are compared.
    QStringList console;

    // A set read from a five-station line with two spheres already in the model.
    std::unique_ptr<ObservationSet> lineWithTwoSpheres() {
        // Both spheres exist before the set is built, so the constructor's cache already has two
        // columns. The second sphere's density is negative, so its effect has the opposite sign to
        // the first.
        addSphere(*window, Point3D(0, 0, -500), 100, 1000);
        addSphere(*window, Point3D(200, 0, -300), 50, -400);
        // Unit indices 0 and 0 read the file in metres and m/s^2; these are the first entries of
        // the units dialog's lists.
        auto set = std::make_unique<ObservationSet>(fixture("obs_five.txt"), 0, 0, window.get());
        // Cleared after construction, so the echo of the file's lines is not counted by tests that
        // expect an empty console.
        console.clear();
        return set;
    }

private slots:
    // The distance unit is global and other tests change it. It is reset before the window is
    // built so that every test starts in metres.
    void init() {
        setDistanceUnit(0);
        window = std::make_unique<MainWindow>();
        // The lambda captures this, which stays alive for the whole run. cleanup removes the sink,
        // so later messages are not collected.
        setConsoleSink([this](const QString& line) { console << line; });
        console.clear();
    }
    // The window goes first, taking its items and any sets it holds. Then the sink is unset.
    void cleanup() {
        window.reset();
        setConsoleSink(nullptr);
    }

    // The sum at station 2 is checked against item 0 plus item 1, added in list order, which is
    // the order the set is expected to use.
    void projectConstructorReadsAndBuildsTheCache() {
        auto set = lineWithTwoSpheres();
        QVERIFY(set->isInitialized());
        QVERIFY(set->isLoaded());
        QCOMPARE(set->getName(), QStringLiteral("Five stations"));
        QCOMPARE(set->getSource(), fixture("obs_five.txt"));
        QCOMPARE(set->getNumberOfPoints(), 5);
        verifyCacheMatchesItems(*set, window->getMassItems());
        const auto items = window->getMassItems();
        const Point3D p = set->getPoints()[2];
        // Both items are active here, so both are added into the sum.
        QCOMPARE(set->getSumGravityEffect(2), items[0]->getGravityEffect(p.x, p.y, p.z) +
                                                  items[1]->getGravityEffect(p.x, p.y, p.z));
    }

    // The set is built with unit indices 1 and 1, i.e. feet and mGal, then reads a second file
    // with readFile. The expected values show readFile keeps the units stored at construction. It
    // does not switch to the global display units, which stay at 0.
    void readingEchoesEveryLineAndKeepsDisplayUnits() {
        setDistanceUnit(0);
        setGravityUnit(0);
        auto* item = new QListWidgetItem(QStringLiteral("old"));
        // The list item is in no list widget, so the unique_ptr deletes it. The set only receives
        // the pointer through setListItem.
        std::unique_ptr<QListWidgetItem> owner(item);
        ObservationSet set(fixture("obs_feet_mgal.txt"), 1, 1, window.get());
        set.setListItem(item);
        set.readFile(fixture("obs_line_a.txt"));
        // Each read logs a header line, then the name line, then every station line exactly as it
        // stands in the file, tabs included. The two reads therefore give 4 lines each.
        QCOMPARE(console,
                 QStringList(
                     {"Reading Observation Set from file " + fixture("obs_feet_mgal.txt") + " ...",
                      "Feet and milligal", "10\t20\t-5\t1", "0\t0\t0\t-999999",
                      "Reading Observation Set from file " + fixture("obs_line_a.txt") + " ...",
                      "Line A north", "0\t0\t0\t-999999", "100\t0\t1.5\t0.42"}));
        // The attached list item takes the name of the newly read file.
        QCOMPARE(item->text(), QStringLiteral("Line A north"));
        // Read again in the stored units: feet and mGal.
        QCOMPARE(set.getPoints()[1], Point3D(100 * 0.3048, 0, 1.5 * 0.3048));
        // The -999999 in the value column comes back as NODATA_VALUE and is not scaled by the mGal
        // factor. The second value, 0.42 mGal, becomes 0.42 × 1e-5 m/s^2.
        QCOMPARE(set.getEmpiricalData(), (std::vector<double>{NODATA_VALUE, 0.42 * 0.00001}));
        QCOMPARE(distanceUnit, 0);
        QCOMPARE(gravityUnit, 0);
    }

    // Whatever the file, the set ends consistent: one value per point, one cache row per point.
    void badFilesLeaveAConsistentSet_data() {
        // Missing, empty and name-only files give an unloaded set with no stations. The CRLF file
        // still yields its 2 stations, and the file with bad lines keeps 3 readable ones.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("points");
        QTest::newRow("missing") << "no_such_file.txt" << false << 0;
        QTest::newRow("empty") << "obs_empty.txt" << false << 0;
        QTest::newRow("only a name") << "obs_only_name.txt" << false << 0;
        QTest::newRow("crlf") << "obs_crlf.txt" << true << 2;
        QTest::newRow("mixed bad lines") << "obs_mixed.txt" << true << 3;
    }
    void badFilesLeaveAConsistentSet() {
        QFETCH(QString, file);
        QFETCH(bool, loaded);
        QFETCH(int, points);
        // One sphere is in the model, so verifyConsistent expects every cache row to be one entry
        // wide, even when there are no rows at all.
        addSphere(*window, Point3D(0, 0, -100), 10, 500);
        ObservationSet set(fixture(file), 0, 0, window.get());
        QCOMPARE(set.isLoaded(), loaded);
        QCOMPARE(set.getNumberOfPoints(), points);
        verifyConsistent(set, 1);
        if (points == 0) {
            // Only the name-only file supplies a name. A missing or empty file leaves the name
            // empty.
            QCOMPARE(set.getName(),
                     file == "obs_only_name.txt" ? QStringLiteral("Only a name") : QString());
            // Every operation still works on an empty set.
            set.addMassItemGravityEffect(0);
            set.updateMassItemGravityEffect(0);
            set.removeMassItemGravityEffect(0);
            set.calculateGravityEffects();
            QCOMPARE(set.getAzimuth(), 0.0);
            // Cleared so that only the message from the sum below is compared.
            console.clear();
            // With zero stations even index 0 is out of range. The sum falls back to 0.0 and logs
            // one "bad index" line that includes the set's name.
            QCOMPARE(set.getSumGravityEffect(0), 0.0);
            QCOMPARE(console, QStringList("ObservationSet::getSumGravityEffect( ) " +
                                          set.getName() + " has bad index."));
        }
    }

    // A set needs a name that is text and at least one station; anything else is refused
    // with a reason the user is shown, and a set that had stations keeps them.
    void fileThatMakesNoSetIsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("reason");
        // A single valid station line is appended to each name, so the rows differ only in the
        // first line.
        const QByteArray station = "\n0\t0\t0\t1\n";
        QTest::newRow("plain name") << "Line B" + station << true << QString();
        QTest::newRow("UTF-8 name") << "Bohrung S\xc3\xbc\x64" + station << true << QString();
        // A control character in the name refuses the file, but a tab is accepted as a blank (next
        // row).
        QTest::newRow("control character") << "Line\x01" + station << false << "is not a name";
        QTest::newRow("tab in the name is a blank") << "Line\tB" + station << true << QString();
        QTest::newRow("escape character") << "Line\x1b[1mB" + station << false << "is not a name";
        // Bytes that are not valid UTF-8 are refused just like a control character.
        QTest::newRow("bytes that are not UTF-8")
            << "Line \xff\xfe" + station << false << "is not a name";
        // A header row of letters gives no station, so the file is refused even though its name
        // line is valid.
        QTest::newRow("no station")
            << QByteArray("Line B\nx\ty\tz\tg\n") << false << "holds no station";
        // A project file's section keywords also read as a name with no station under it.
        QTest::newRow("project file")
            << QByteArray("HEADER\nMASS\nOBSERVATION SETS\nCROSS SECTIONS\nEND\n") << false
            << "holds no station";
    }
    void fileThatMakesNoSetIsRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loaded);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // writeBytes writes the raw bytes, so invalid UTF-8 reaches the reader unchanged.
        const QString path = testsupport::writeBytes(dir.filePath("s.txt"), bytes);
        // Collects the failures reported while it lives. A refused file must report exactly when
        // isLoaded is false, and the first report must contain the expected reason.
        FailureCollector failures;
        ObservationSet fresh(path, 0, 0, window.get());
        QCOMPARE(fresh.isLoaded(), loaded);
        QCOMPARE(failures.empty(), loaded);
        if (!loaded)
            QVERIFY2(failures.failures()[0].what.contains(reason),
                     qPrintable(failures.failures()[0].what));

        // Reloaded from such a file, a set keeps its stations and name.
        ObservationSet kept(fixture("obs_five.txt"), 0, 0, window.get());
        // readFile returns whether the new content was taken. When it is refused, the set keeps
        // its 5 stations and its old name. When it is taken, the set has the one station and the
        // new name. isLoaded stays true either way.
        QCOMPARE(kept.readFile(path), loaded);
        QCOMPARE(kept.getNumberOfPoints(), loaded ? 1 : 5);
        QCOMPARE(kept.getName() == QStringLiteral("Five stations"), !loaded);
        QVERIFY(kept.isLoaded());
    }

    void reloadWithFewerStationsRebuildsTheCache() {
        auto set = lineWithTwoSpheres();
        set->readFile(fixture("obs_line_a.txt"));
        // The five stations become the two in obs_line_a. The empirical list shrinks with them.
        QCOMPARE(set->getNumberOfPoints(), 2);
        QCOMPARE(set->getEmpiricalData().size(), size_t(2));
        // The cache is recomputed before the check, so the check covers the rebuilt rows for the
        // two new stations.
        set->calculateGravityEffects();
        verifyCacheMatchesItems(*set, window->getMassItems());
    }

    void appendedItemGetsItsColumn() {
        auto set = lineWithTwoSpheres();
        // The third sphere goes to the end of the item list, index 2. This is also the end of
        // every two-entry row, so it is a valid add and prints nothing.
        addSphere(*window, Point3D(50, 10, -200), 30, 2000);
        set->addMassItemGravityEffect(2);
        verifyCacheMatchesItems(*set, window->getMassItems());
        QVERIFY(console.isEmpty());
    }

    void duplicateInsertThenRebuild() {
        auto set = lineWithTwoSpheres();
        // The copy of row 0 goes to row 1 of the list; the list here is simply one longer.
        addSphere(*window, Point3D(50, 10, -200), 30, 2000);
        const auto before = set->effectCache();
        // Inserting at 1 opens a column between the old ones: row [a, b] becomes [a, x, b]. Column
        // 0 keeps its value and the old column 1 moves to 2.
        set->addMassItemGravityEffect(1);
        for (size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(set->effectCache()[i][0], before[i][0]);
            QCOMPARE(set->effectCache()[i][2], before[i][1]); // shifted right
        }
        // After the insert the column order no longer matches the item list, whose new sphere is
        // last. A full recompute must bring every column back in line with its item.
        set->calculateGravityEffects();
        verifyCacheMatchesItems(*set, window->getMassItems());
    }

    // Bad indices: one line per station for add and remove, nothing for update; the cache
    // stays as it was in every case.
    void badIndicesLeaveTheCache_data() {
        // The set has five stations and two items. Add accepts indices 0..2 and remove 0..1, so 3,
        // 2 and -1 fall outside. Update with a bad index is expected to stay silent.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("linesPerStation");
        QTest::newRow("add beyond the row") << "add" << 3 << 1;
        QTest::newRow("add negative") << "add" << -1 << 1;
        QTest::newRow("remove at the row length") << "remove" << 2 << 1;
        QTest::newRow("remove negative") << "remove" << -1 << 1;
        QTest::newRow("update past the items") << "update" << 2 << 0;
        QTest::newRow("update negative") << "update" << -1 << 0;
    }
    void badIndicesLeaveTheCache() {
        QFETCH(QString, operation);
        QFETCH(int, index);
        QFETCH(int, linesPerStation);
        auto set = lineWithTwoSpheres();
        const auto before = set->effectCache();
        if (operation == "add")
            set->addMassItemGravityEffect(index);
        else if (operation == "remove")
            set->removeMassItemGravityEffect(index);
        else
            set->updateMassItemGravityEffect(index);
        // The whole cache must be unchanged, compared by value.
        QVERIFY(set->effectCache() == before);
        // Five stations give 5 lines for a rejected add or remove, and 0 for update.
        QCOMPARE(console.size(), linesPerStation * set->getNumberOfPoints());
        const QString expected =
            operation == "add" ? badAdd("Five stations") : badRemove("Five stations");
        for (const QString& line : console)
            QCOMPARE(line, expected);
    }

    // A column opened at the row end with no item behind it (the list is one short while a
    // change is under way) must not make the sum read past the item list.
    void columnWithoutItemIsNotSummed() {
        // Only two items exist, but index 2 is the row end, so the add succeeds and each row gets
        // a third entry of 0.0.
        auto set = lineWithTwoSpheres();
        const auto before = set->effectCache();
        set->addMassItemGravityEffect(2);
        QCOMPARE(set->effectCache()[3].size(), size_t(3));
        QCOMPARE(set->effectCache()[3][2], 0.0);
        // The sum at station 3 still equals the two original entries. The extra column is not
        // read, because no item stands behind it.
        QCOMPARE(set->getSumGravityEffect(3), before[3][0] + before[3][1]);
        QVERIFY(console.isEmpty());
    }

    void removeShiftsLaterColumnsLeft() {
        auto set = lineWithTwoSpheres();
        const auto before = set->effectCache();
        // Each row [a, b] becomes the single-element row [b].
        set->removeMassItemGravityEffect(0);
        for (size_t i = 0; i < before.size(); ++i)
            QCOMPARE(set->effectCache()[i], std::vector<double>{before[i][1]});
        QVERIFY(console.isEmpty());
    }

    void updateRecomputesOnlyItsColumn() {
        auto set = lineWithTwoSpheres();
        const auto items = window->getMassItems();
        const auto before = set->effectCache();
        // Item 1's density goes from -400 to -2500, so every station's value in its column must
        // change.
        static_cast<SphereItem*>(items[1])->setDensity(-2500);
        // If update touched more than its own column, column 0 would pick up this change. The
        // first check in the loop rules that out.
        static_cast<SphereItem*>(items[0])->setDensity(9999); // changed but not updated
        set->updateMassItemGravityEffect(1);
        for (size_t i = 0; i < before.size(); ++i) {
            QCOMPARE(set->effectCache()[i][0], before[i][0]);
            const Point3D p = set->getPoints()[i];
            QCOMPARE(set->effectCache()[i][1], items[1]->getGravityEffect(p.x, p.y, p.z));
            QVERIFY(set->effectCache()[i][1] != before[i][1]);
        }
        // The full recompute then also brings in item 0's new density.
        set->calculateGravityEffects();
        verifyCacheMatchesItems(*set, items);
    }

    void inactiveItemsAreCachedButNotSummed() {
        auto set = lineWithTwoSpheres();
        const auto items = window->getMassItems();
        const auto cache = set->effectCache();
        // Switching an item off changes the sum at once. The cache keeps its column untouched, so
        // the active flag is applied only when summing.
        items[0]->setActive(false);
        QCOMPARE(set->getSumGravityEffect(3), cache[3][1]);
        QVERIFY(set->effectCache() == cache);
        // The item's shape and density are unchanged, so recomputing its column gives the same
        // bits.
        set->updateMassItemGravityEffect(0);
        QVERIFY(set->effectCache() == cache); // the mark does not matter to the cache
        items[0]->setActive(true);
        QCOMPARE(set->getSumGravityEffect(3), cache[3][0] + cache[3][1]);
        items[0]->setActive(false);
        items[1]->setActive(false);
        // With both items off every sum is 0.0, and getSumGravityEffects still returns one entry
        // for each of the five stations.
        QCOMPARE(set->getSumGravityEffect(3), 0.0);
        QCOMPARE(set->getSumGravityEffects(), std::vector<double>(5, 0.0));
    }

    void sumsAndModeledGravity() {
        auto set = lineWithTwoSpheres();
        const auto cache = set->effectCache();
        std::vector<double> expected;
        for (const auto& row : cache)
            expected.push_back(row[0] + row[1]);
        QCOMPARE(set->getSumGravityEffects(), expected);
        window->setOffsetType(manual); // manual offset 0
        QCOMPARE(set->getModeledGravity(4), expected[4] + window->getGravityOffset());
        console.clear();
        // Index 5 is one past the last of the five stations. The modeled value falls back to the
        // offset alone and logs a bad index. Index -1 below logs a second, identical line.
        QCOMPARE(set->getModeledGravity(5), window->getGravityOffset());
        QCOMPARE(set->getSumGravityEffect(-1), 0.0);
        const QString badSum =
            QStringLiteral("ObservationSet::getSumGravityEffect( ) Five stations has bad index.");
        QCOMPARE(console, QStringList({badSum, badSum}));
    }

    // The sums are kept between changes; after any change they must be what summing the
    // cache afresh, item by item in list order over the active ones, gives, to the bit. A
    // body without density has a column of zeros, which the sums pass over until it changes;
    // it stands before another body, so that a removal shifts it onto that body's place.
    void keptSumsFollowEveryChange_data() {
        // Each row's name is also the change string that the test matches.
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"move a body", "undo the move", "scale two densities", "switch a body off",
              "switch it on again", "add a body", "remove a body", "move a body up",
              "reload other stations", "read stations without a new cache", "nothing",
              "give the body without density one", "take a body's density away",
              "add a body without density", "remove a body, then give one its density",
              "set its column by hand"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void keptSumsFollowEveryChange() {
        QFETCH(QString, change);
        ProjectDocument* doc = window->document();
        std::vector<SphereItem*> spheres;
        // Magnitudes far apart, so that another order of the additions rounds differently.
        for (const auto& [x, radius, density] : {std::tuple{0.0, 100.0, 1000.0},
                                                 {200.0, 50.0, -400.0},
                                                 {150.0, 30.0, 0.0},
                                                 {90.0, 3.0, 2700.0}})
            spheres.push_back(addSphere(*window, Point3D(x, 0, -120), radius, density));
        // The set is handed to the window with addObservationSet, and the test never deletes it.
        // The changes below go through the items and the document, not through set calls, so the
        // kept sums must follow them unaided.
        auto* set = new ObservationSet(fixture("obs_five.txt"), 0, 0, window.get());
        window->addObservationSet(set);
        // Copied by value, because the kept sums are read back later by reference and may change
        // in place.
        const std::vector<double> before = set->getSumGravityEffects();

        if (change == "move a body" || change == "undo the move") {
            spheres[1]->setPosition(Point3D(60, 5, -80));
            if (change == "undo the move")
                doc->undoStack()->undo();
        } else if (change == "scale two densities") {
            // Each pair is an item index and a factor: item 0 is scaled by 1.5, and item 2, whose
            // column is all zeros, by -0.25.
            set->scaleMassItemGravityEffects({{0, 1.5}, {2, -0.25}});
        } else if (change.startsWith("switch")) {
            spheres[0]->setActive(false);
            if (change == "switch it on again") {
                // The sums must differ while the body is off. Switching it back on must restore
                // them exactly.
                QVERIFY(set->getSumGravityEffects() != before);
                spheres[0]->setActive(true);
            }
        } else if (change == "add a body") {
            addSphere(*window, Point3D(40, 0, -60), 20, 900);
        } else if (change == "remove a body") {
            // Removing index 1 moves the body without density from index 2 to index 1.
            doc->remove(1);
        } else if (change == "move a body up") {
            // Past the body without density and the one before it: the additions come in
            // another order.
            doc->moveUp(3);
            // The fourth body climbs past index 2 and then index 1 and ends second. The same items
            // are then added in a different order.
            doc->moveUp(2);
        } else if (change == "reload other stations") {
            StationSet::Stations other = set->readStations(fixture("obs_line_a.txt"));
            // readStations only reads the file into a Stations value. The swap through the
            // document is what replaces the set's stations.
            doc->swapStations(set, other);
        } else if (change == "read stations without a new cache") {
            // Unlike the swap, this reads straight into the set. The kept sums must still describe
            // the new stations.
            QVERIFY(set->readFile(fixture("obs_line_a.txt")));
        } else if (change == "give the body without density one") {
            // The zero column becomes a real one, so the sums must change.
            spheres[2]->setDensity(500);
        } else if (change == "take a body's density away") {
            // The first body's column becomes zeros, so its contribution must leave the sums.
            spheres[0]->setDensity(0);
        } else if (change == "add a body without density") {
            // A new body with zero density adds only zeros, so the sums must stay the same
            // (checked at the end).
            addSphere(*window, Point3D(40, 0, -60), 20, 0);
        } else if (change == "remove a body, then give one its density") {
            doc->remove(1);
            QVERIFY(set->getSumGravityEffects() != before);
            // After the removal this body sits at index 1. Giving it density must update the
            // column at its new place, not its old one.
            spheres[2]->setDensity(500);
        } else if (change == "set its column by hand") {
            // Every station in item 2's column gets 1e-7. The kept sums must take this in even
            // though no item changed.
            set->setMassItemGravityEffect(2, std::vector<double>(set->pointList().size(), 1e-7));
        }

        const std::vector<double>& kept = set->getSumGravityEffects();
        const std::vector<std::vector<double>>& rows = set->effectCache();
        const std::vector<MassItem*> items = window->getMassItems();
        QCOMPARE(kept.size(), set->pointList().size());
        // The fresh sum follows the rule stated above: stations without a cache row sum to 0, only
        // min(row width, item count) columns are read, and only active items are added, in list
        // order.
        for (size_t i = 0; i < kept.size(); ++i) {
            double fresh = 0.0;
            if (i < rows.size())
                for (size_t j = 0; j < std::min(rows[i].size(), items.size()); ++j)
                    if (items[j]->isActive())
                        fresh += rows[i][j];
            // memcmp compares the bits, so even +0.0 against -0.0 counts as a mismatch, which ==
            // would accept.
            QVERIFY2(std::memcmp(&kept[i], &fresh, sizeof fresh) == 0,
                     qPrintable(QStringLiteral("station %1: %2 kept, %3 afresh")
                                    .arg(i)
                                    .arg(kept[i], 0, 'g', 17)
                                    .arg(fresh, 0, 'g', 17)));
            // For stations that have a cache row, the single-station sum must agree with the kept
            // vector.
            if (i < rows.size())
                QCOMPARE(set->getSumGravityEffect(static_cast<int>(i)), kept[i]);
        }
        // These four changes must leave the sums exactly as before. Every other change must alter
        // them.
        if (change == "nothing" || change == "undo the move" || change == "switch it on again" ||
            change == "add a body without density")
            QVERIFY(kept == before);
        else
            QVERIFY(kept != before);
    }

    void modelWithoutItems() {
        // With no items in the model, every row is empty, each sum is 0.0 and the modeled value is
        // the offset alone.
        ObservationSet set(fixture("obs_five.txt"), 0, 0, window.get());
        verifyConsistent(set, 0);
        QCOMPARE(set.getSumGravityEffect(1), 0.0);
        QCOMPARE(set.getModeledGravity(1), window->getGravityOffset());
    }

    void azimuth_data() {
        // dx and dy are last minus first station. The azimuth is atan2(dx, dy) in degrees,
        // clockwise from north: east gives 90, west -90 and south 180. With one point dx = dy = 0,
        // which gives 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("degrees");
        const QString name = "Az\n";
        QTest::newRow("north") << name + "5\t0\t0\t1\n5\t10\t0\t1\n" << 0.0 << 10.0 << 0.0;
        QTest::newRow("east") << name + "0\t0\t0\t1\n7\t0\t0\t1\n" << 7.0 << 0.0 << 90.0;
        QTest::newRow("south") << name + "0\t10\t0\t1\n0\t0\t0\t1\n" << 0.0 << -10.0 << 180.0;
        QTest::newRow("west") << name + "0\t0\t0\t1\n-3\t0\t0\t1\n" << -3.0 << 0.0 << -90.0;
        // From (0, 0) to (1, 1): dx = 1, dy = 1, so atan2(1, 1) = 45 degrees. The middle station
        // at (50, -50) plays no part.
        QTest::newRow("first to last, middle ignored")
            << name + "0\t0\t0\t1\n50\t-50\t0\t1\n1\t1\t0\t1\n"
            << 1.0 << 1.0 << 45.0;
        QTest::newRow("one point") << name + "3\t4\t0\t1\n" << 0.0 << 0.0 << 0.0;
    }
    void azimuth() {
        QFETCH(QString, text);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, degrees);
        QTemporaryDir dir;
        const QString path = dir.filePath("az.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        ObservationSet set(path, 0, 0, window.get());
        const double azimuth = set.getAzimuth();
        // QCOMPARE uses a fuzzy compare for doubles, which fails against 0.0. Shifting both sides
        // by 1000 keeps the check working for the north and one-point rows.
        QCOMPARE(azimuth + 1000, degrees + 1000);
        // Stored projects were aligned with this short value of pi, so it must stay exact.
        QCOMPARE(QString::number(azimuth, 'g', 17),
                 QString::number(std::atan2(dx, dy) * 180.0 / 3.14159265359, 'g', 17));
    }

    void tableIsFilledInDisplayUnits() {
        // Index 1 picks feet and mGal for display, as the headers below show.
        setDistanceUnit(1);
        setGravityUnit(1);
        auto set = lineWithTwoSpheres();
        ObservationSetTable table;
        QWidget frame;
        // The table is linked in both directions: the set gets the table and its frame, and the
        // table gets the set.
        set->setTable(&table, &frame);
        table.setObservationSet(set.get());
        QCOMPARE(table.titleLabel()->text(), QStringLiteral("Five stations"));
        QTableWidget* cells = table.tableWidget();
        QCOMPARE(cells->rowCount(), 5);
        QCOMPARE(cells->columnCount(), 4);
        QCOMPARE(cells->horizontalHeaderItem(0)->text(), QStringLiteral("Location (ft)"));
        QCOMPARE(cells->horizontalHeaderItem(1)->text(), QStringLiteral("Measured (mGal)"));
        QCOMPARE(cells->horizontalHeaderItem(2)->text(), QStringLiteral("Modeled (mGal)"));
        QCOMPARE(cells->horizontalHeaderItem(3)->text(), QStringLiteral("Residual (mGal)"));
        // Station 1 is 100 m east at 1234567 m up: six significant digits, as %g.
        QCOMPARE(cells->item(1, 0)->text(),
                 QStringLiteral("(%0, %1, %2)").arg(100 / 0.3048).arg(0.0).arg(1234567 / 0.3048));
        QCOMPARE(cells->item(1, 0)->text(), QStringLiteral("(328.084, 0, 4.05042e+06)"));
        // Station 0's measured value is NODATA_VALUE and shows as an empty cell.
        QCOMPARE(cells->item(0, 1)->text(), QString());               // no empirical value
        // 0.42 m/s^2 × 100000 = 42000 mGal, printed with no decimals.
        QCOMPARE(cells->item(1, 1)->text(), QStringLiteral("42000")); // 0.42 m/s^2
        QCOMPARE(cells->item(1, 2)->text(),
                 QString::number(set->getModeledGravity(1) * 100000, 'g', 6));
        // Modeled values come from the model, so the cell can be selected but not edited.
        QVERIFY(!(cells->item(1, 2)->flags() & Qt::ItemIsEditable));
        QVERIFY(cells->item(1, 2)->flags() & Qt::ItemIsSelectable);

        // Every cache operation refreshes the table.
        static_cast<SphereItem*>(window->getMassItems()[0])->setDensity(5000);
        set->updateMassItemGravityEffect(0);
        QCOMPARE(cells->item(1, 2)->text(),
                 QString::number(set->getModeledGravity(1) * 100000, 'g', 6));
        // The set was declared first and outlives the local table and frame. Closing detaches it
        // before they are destroyed.
        set->closeTable();
    }

    // A change of values keeps the table's cells and only shows the new values; other
    // stations or units bring new cells. Either way every cell reads what the set holds now.
    void tableFollowsEveryChange_data() {
        // sameCells tells whether the same QTableWidgetItem objects must survive the change. Value
        // changes keep them; new units or new stations rebuild the cells.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameCells");
        QTest::newRow("move a body") << "move a body" << true;
        QTest::newRow("offset") << "offset" << true;
        QTest::newRow("switch a body off") << "switch a body off" << true;
        QTest::newRow("display units") << "display units" << false;
        QTest::newRow("reload other stations") << "reload other stations" << false;
    }
    void tableFollowsEveryChange() {
        QFETCH(QString, change);
        QFETCH(bool, sameCells);
        setGravityUnit(1);
        auto* sphere = addSphere(*window, Point3D(0, 0, -500), 100, 1000);
        auto* set = new ObservationSet(fixture("obs_line_a.txt"), 0, 0, window.get());
        window->addObservationSet(set);
        // A manual offset is set first, so that switching to best fit really changes the modeled
        // values.
        window->setOffsetType(manual);
        window->getObservationSetList()->setCurrentRow(0);
        window->openObservationSetTable();
        QTableWidget* cells = set->getTable()->tableWidget();
        // The item pointer is kept only to check identity. It is dereferenced again only when the
        // cells are expected to survive.
        QTableWidgetItem* const firstModeled = cells->item(1, 2);
        const QString textBefore = firstModeled->text();

        if (change == "move a body") {
            sphere->setPosition(Point3D(50, 0, -300));
        } else if (change == "offset") {
            window->setOffsetType(bestfit);
        } else if (change == "switch a body off") {
            sphere->setActive(false);
        } else if (change == "display units") {
            setGravityUnit(0);
            setDistanceUnit(1);
            // The globals alone do not redraw anything. The pushed update is what tells the table
            // that the units changed.
            window->pushUiGravityUpdate();
        } else if (change == "reload other stations") {
            StationSet::Stations other = set->readStations(fixture("obs_five.txt"));
            // The swap through the document replaces the two-station line with the five-station
            // one, so the row count must follow.
            window->document()->swapStations(set, other);
        }

        QCOMPARE(cells->rowCount(), set->getNumberOfPoints());
        QCOMPARE(cells->item(1, 2) == firstModeled, sameCells);
        QCOMPARE(cells->horizontalHeaderItem(2)->text(),
                 QStringLiteral("Modeled (%1)").arg(gravityUnitLabel()));
        for (int i = 0; i < set->getNumberOfPoints(); ++i) {
            const Point3D& p = set->pointList()[static_cast<size_t>(i)];
            const double e = set->empiricalList()[static_cast<size_t>(i)];
            const double modeled = set->getModeledGravity(i);
            // Every gravity cell is shown in the current display unit with six significant digits.
            const auto number = [](double g) {
                return QString::number(gravityToDisplay(g), 'g', 6);
            };
            QCOMPARE(cells->item(i, 0)->text(), QStringLiteral("(%0, %1, %2)")
                                                    .arg(distanceToDisplay(p.x))
                                                    .arg(distanceToDisplay(p.y))
                                                    .arg(distanceToDisplay(p.z)));
            // Measured and residual cells stay empty where there is no empirical value. The
            // residual is measured minus modeled.
            QCOMPARE(cells->item(i, 1)->text(), e == NODATA_VALUE ? QString() : number(e));
            QCOMPARE(cells->item(i, 2)->text(), number(modeled));
            QCOMPARE(cells->item(i, 3)->text(),
                     e == NODATA_VALUE ? QString() : number(e - modeled));
        }
        if (sameCells)
            QVERIFY(firstModeled->text() != textBefore);
        // Units are reset here because init resets only the distance unit.
        setDistanceUnit(0);
        setGravityUnit(0);
    }

    void secondTableOverwritesWithAWarning() {
        auto set = lineWithTwoSpheres();
        ObservationSetTable first;
        ObservationSetTable second;
        set->setTable(&first, nullptr);
        QVERIFY(console.isEmpty());
        // Attaching a second table logs one warning with the set's name and replaces the first.
        // The new table is filled at once with five rows.
        set->setTable(&second, nullptr);
        QCOMPARE(console, QStringList("Observation set Five stations overwriting its table."));
        QCOMPARE(set->getTable(), &second);
        QCOMPARE(second.tableWidget()->rowCount(), 5);
        // Passing nullptr detaches silently. A second detach finds nothing attached, so the
        // console still holds only the one warning.
        set->setTable(nullptr, nullptr);
        QCOMPARE(set->getTable(), static_cast<ObservationSetTable*>(nullptr));
        set->setTable(nullptr, nullptr); // nothing attached: nothing happens
        QCOMPARE(console.size(), 1);
    }

    void destroyingTheTableDetachesIt() {
        auto set = lineWithTwoSpheres();
        auto table = std::make_unique<ObservationSetTable>();
        set->setTable(table.get(), nullptr);
        table->setObservationSet(set.get());
        // Destroying the table must clear the set's pointer to it.
        table.reset();
        QCOMPARE(set->getTable(), static_cast<ObservationSetTable*>(nullptr));
        set->updateTable(); // must not reach the destroyed table
    }

    // The set may die right after closeTable (project close) while the window's deletion is
    // still pending; the table must then not call back into the dead set.
    void closeTableThenDestroyTheSet() {
        auto set = lineWithTwoSpheres();
        auto* table = new ObservationSetTable(window.get());
        QMdiSubWindow* sub = window->getWorkspace()->addSubWindow(table);
        // With WA_DeleteOnClose, closing the sub-window only posts its deletion, which is the
        // pending state this test needs.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        set->setTable(table, sub);
        table->setObservationSet(set.get());
        QPointer<QMdiSubWindow> watch(sub);

        // closeTable must cut both links: the set forgets the table and the table forgets the set.
        set->closeTable();
        QCOMPARE(set->getTable(), static_cast<ObservationSetTable*>(nullptr));
        QCOMPARE(table->getObservationSet(), static_cast<ObservationSet*>(nullptr));
        set.reset();
        // The sub-window and the table inside it are deleted only now, after the set is gone. The
        // QPointer shows that the deletion happened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watch.isNull());
    }

    void unitsDialogCancelledReadsNothing() {
        setGravityUnit(1);
        setDistanceUnit(0);
        QStringList accelerations, distances;
        int accelerationIndex = -1, distanceIndex = -1;
        QString title;
        // The callback receives the units dialog opened by the two-argument constructor. It
        // records the lists and the preselection, then cancels.
        onNextModal([&](QWidget* modal) {
            title = modal->windowTitle();
            auto* acceleration = modal->findChild<QComboBox*>("acceleration");
            auto* distance = modal->findChild<QComboBox*>("distance");
            for (int i = 0; i < acceleration->count(); ++i)
                accelerations << acceleration->itemText(i);
            for (int i = 0; i < distance->count(); ++i)
                distances << distance->itemText(i);
            accelerationIndex = acceleration->currentIndex();
            distanceIndex = distance->currentIndex();
            modal->findChild<QPushButton*>("cancelbutton")->click();
        });
        // Without unit indices the constructor asks for the units itself.
        ObservationSet set(fixture("obs_five.txt"), window.get());
        QCOMPARE(title, QStringLiteral("Observation set units"));
        QCOMPARE(accelerations, QStringList({"m/s^2", "mGal"}));
        QCOMPARE(distances, QStringList({"m", "ft"}));
        // The preselection matches the globals set at the start: gravity unit 1 (mGal) and
        // distance unit 0 (m).
        QCOMPARE(accelerationIndex, 1);
        QCOMPARE(distanceIndex, 0);
        // Cancelling reads nothing: the set is not initialized, has no stations and no name, and
        // writes no console line.
        QVERIFY(!set.isInitialized());
        QCOMPARE(set.getNumberOfPoints(), 0);
        QCOMPARE(set.getName(), QString());
        QVERIFY(console.isEmpty());
    }

    void unitsDialogConfirmedReadsInTheChosenUnits() {
        onNextModal([](QWidget* modal) {
            // Index 1 in both lists: mGal and feet.
            modal->findChild<QComboBox*>("acceleration")->setCurrentIndex(1);
            modal->findChild<QComboBox*>("distance")->setCurrentIndex(1);
            modal->findChild<QPushButton*>("okbutton")->click();
        });
        ObservationSet set(fixture("obs_feet_mgal.txt"), window.get());
        QVERIFY(set.isInitialized());
        QVERIFY(set.isLoaded());
        QCOMPARE(set.getSource(), fixture("obs_feet_mgal.txt"));
        QCOMPARE(set.getFileGravityUnit(), 1);
        QCOMPARE(set.getFileDistanceUnit(), 1);
        // The first station (10, 20, -5) ft becomes metres by the factor 0.3048.
        QCOMPARE(set.getPoints()[0], Point3D(10 * 0.3048, 20 * 0.3048, -5 * 0.3048));
        // 1 mGal is 1e-5 m/s^2. The second station's -999999 becomes NODATA_VALUE.
        QCOMPARE(set.getEmpiricalData(), (std::vector<double>{0.00001, NODATA_VALUE}));
        verifyConsistent(set, 0);
    }

    // The units dialog names the field; a magnetic set needs a readable Earth's field, typed
    // as strtod reads numbers (keys it cannot read are refused as they are typed), and its
    // values are nT whatever acceleration unit is chosen.
    void unitsDialogChoosesTheField_data() {
        // The field index selects gravity (0), gradient (1) or magnetic (2) in the dialog's field
        // list.
        QTest::addColumn<int>("field");
        QTest::addColumn<QStringList>("earth"); // F, I, D as typed
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<double>("firstValue");
        QTest::addColumn<QString>("indexText");
        QTest::addColumn<QList<double>>("earthRead"); // F, I, D as taken
        const QString magnetic = QStringLiteral(" [\u0394T, nT]");
        // Gravity takes the mGal choice: 1 becomes 1e-5. Gradient and magnetic values are read as
        // E and nT, so 1 becomes 1e-9 either way.
        QTest::newRow("gravity") << 0 << QStringList() << true << 0.00001 << "" << QList<double>();
        QTest::newRow("gradient") << 1 << QStringList() << true << 1e-9 << " [Tzz, E]"
                                  << QList<double>();
        QTest::newRow("magnetic") << 2 << QStringList{"50000", "65", "-3.5"} << true << 1e-9
                                  << magnetic << QList<double>{50000, 65, -3.5};
        QTest::newRow("magnetic in powers of ten")
            << 2 << QStringList{"5e4", "6.5E1", "-35e-1"} << true << 1e-9 << magnetic
            << QList<double>{50000, 65, -3.5};
        // strtod accepts hexadecimal integers and hexadecimal floats, so 0x1p1 is read as 2.
        QTest::newRow("magnetic in hexadecimal")
            << 2 << QStringList{"0xC350", "65", "0x1p1"} << true << 1e-9 << magnetic
            << QList<double>{50000, 65, 2};
        // The k is refused as it is typed, so the field ends up holding 50000.
        QTest::newRow("magnetic, a letter refused as typed")
            << 2 << QStringList{"50k000", "65", "0"} << true << 1e-9 << magnetic
            << QList<double>{50000, 65, 0};
        QTest::newRow("magnetic without intensity")
            << 2 << QStringList{"", "65", "0"} << false << 0.0 << "" << QList<double>();
        // 1e400 is beyond the largest double and cannot be taken. The same holds for 95 degrees of
        // inclination below.
        QTest::newRow("magnetic, intensity beyond a double")
            << 2 << QStringList{"1e400", "65", "0"} << false << 0.0 << "" << QList<double>();
        QTest::newRow("magnetic, inclination beyond the pole")
            << 2 << QStringList{"50000", "95", "0"} << false << 0.0 << "" << QList<double>();
    }
    void unitsDialogChoosesTheField() {
        QFETCH(int, field);
        QFETCH(QStringList, earth);
        QFETCH(bool, loaded);
        QFETCH(double, firstValue);
        QFETCH(QString, indexText);
        QFETCH(QList<double>, earthRead);
        // Starts true and turns false only if a field that cannot be taken has no style sheet.
        // Rows that load never touch it.
        bool outOfRangeMarked = true;
        onNextModal([&](QWidget* modal) {
            modal->findChild<QComboBox*>("acceleration")->setCurrentIndex(1);
            modal->findChild<QComboBox*>("distance")->setCurrentIndex(1);
            modal->findChild<QComboBox*>("field")->setCurrentIndex(field);
            const char* names[] = {"intensity", "inclination", "declination"};
            for (int i = 0; i < earth.size(); ++i) {
                auto* edit = modal->findChild<QLineEdit*>(names[i]);
                QVERIFY(edit->isEnabled());
                QTest::keyClicks(edit, earth[i]);
                // What cannot be taken is marked before OK is pressed.
                if (!loaded && !earth[i].isEmpty() && !edit->hasAcceptableInput())
                    outOfRangeMarked = outOfRangeMarked && !edit->styleSheet().isEmpty();
            }
            // A refused Earth's field is said in a message box, which is closed here.
            if (!loaded)
                onNextModal([](QWidget* box) { box->close(); });
            modal->findChild<QPushButton*>("okbutton")->click();
        });
        ObservationSet set(fixture("obs_feet_mgal.txt"), window.get());
        // A set counts as loaded here only if it also holds stations, since a refused field leaves
        // it empty.
        QCOMPARE(set.isLoaded() && set.getNumberOfPoints() > 0, loaded);
        QVERIFY(outOfRangeMarked);
        if (!loaded)
            return;
        QCOMPARE(set.getField(), FieldKind(field));
        QCOMPARE(set.getEmpiricalData()[0], firstValue);
        // The index entry shows the name followed by a suffix for the field; gravity has no
        // suffix.
        QCOMPARE(set.indexText(), set.getName() + indexText);
        if (field == 2) {
            const EarthField& read = set.getEarthField();
            QCOMPARE((QList<double>{read.intensity, read.inclination, read.declination}),
                     earthRead);
        }
    }

    // The set index's entry gives a magnetic set another Earth's field as one step. A field no
    // survey can have met leaves OK unoffered and says why; a set of another field is told so
    // and keeps what it has.
    void earthFieldIsEditedFromTheIndex_data() {
        // The optional line in the project gives the set a magnetic field with F = 50000, I = 65
        // and D = -3.5.
        QTest::addColumn<QByteArray>("fieldLine"); // empty: a gravity set
        QTest::addColumn<QStringList>("typed");    // F, I, D
        QTest::addColumn<bool>("offered");
        const QByteArray magnetic("field\tmagnetic\t50000\t65\t-3.5\n");
        QTest::newRow("a southern survey") << magnetic << QStringList{"31000", "-40", "12"} << true;
        QTest::newRow("no intensity") << magnetic << QStringList{"0", "-40", "12"} << false;
        QTest::newRow("words for an inclination")
            << magnetic << QStringList{"31000", "steep", "12"} << false;
        // For a gravity set the action only opens a message box, which the handler below closes.
        QTest::newRow("a gravity set") << QByteArray() << QStringList() << false;
    }
    void earthFieldIsEditedFromTheIndex() {
        QFETCH(QByteArray, fieldLine);
        QFETCH(QStringList, typed);
        QFETCH(bool, offered);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(fixture("obs_line_a.txt"), dir.filePath("line.txt")));
        // The project names its stations file as line.txt, which was copied into the same
        // temporary directory.
        const QString project = testsupport::writeBytes(
            dir.filePath("survey.gravproj"),
            "HEADER\ndisplayunits\t0\t0\t0\t0\noffset\t2\t1\t0\t0\nMASS\n"
            "SphereItem\tBody\ttrue\ttrue\t#ff0000\t400\t100\t0\t-80\t40\n"
            "magnetization\t0.05\t2\t30\t10\n"
            "OBSERVATION SETS\nObservationSet\tLine A north\tline.txt\t0\t0\n" +
                fieldLine + "CROSS SECTIONS\nEND\n");
        window->readProjectFile(project);
        QCOMPARE(window->getObservationSets().size(), size_t(1));
        ObservationSet* set = window->getObservationSets().front();
        window->getObservationSetList()->setCurrentRow(0);
        // The field and modeled values are saved, so a refused edit can be shown to change nothing
        // and an undo to restore everything.
        const EarthField before = set->getEarthField();
        const std::vector<double> modeled = set->getModeledGravities();

        bool okOffered = false;
        onNextModal([&](QWidget* modal) {
            if (typed.isEmpty()) {
                QVERIFY(qobject_cast<QMessageBox*>(modal));
                modal->close();
                return;
            }
            auto* ok = modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            auto* intensity = modal->findChild<QLineEdit*>("intensity");
            // The dialog opens prefilled with the current field, and OK is enabled before any
            // edit.
            QCOMPARE(intensity->text(), QStringLiteral("50000"));
            QVERIFY(ok->isEnabled());
            const char* names[] = {"intensity", "inclination", "declination"};
            for (int i = 0; i < typed.size(); ++i)
                modal->findChild<QLineEdit*>(names[i])->setText(typed.at(i));
            okOffered = ok->isEnabled();
            // The note is shown exactly when OK is not offered, so a field that cannot be taken
            // always comes with a reason.
            QCOMPARE(modal->findChild<QLabel*>("note")->isVisible(), !okOffered);
            okOffered ? ok->click() : static_cast<QDialog*>(modal)->reject();
        });
        // The action is looked up by its text among the set list's actions and triggered as a user
        // would.
        for (QAction* action : window->getObservationSetList()->actions())
            if (action->text() == QLatin1String("Earth's field..."))
                action->trigger();
        QCOMPARE(okOffered, offered);
        QUndoStack* history = window->document()->undoStack();
        // An accepted edit pushes exactly one undo command. A refused one pushes none.
        QCOMPARE(history->count(), offered ? 1 : 0);
        if (!offered) {
            QVERIFY(set->getEarthField() == before);
            QCOMPARE(set->getModeledGravities(), modeled);
            return;
        }
        QVERIFY(set->getEarthField() == (EarthField{31000, -40, 12}));
        QVERIFY(set->getModeledGravities() != modeled);
        QVERIFY(!window->isSaved());
        // Undo restores the old field and the modeled values, and marks the project saved again.
        history->undo();
        QVERIFY(set->getEarthField() == before);
        QCOMPARE(set->getModeledGravities(), modeled);
        QVERIFY(window->isSaved());
    }

    void pathTypeQuestionWithAProject_data() {
        QTest::addColumn<bool>("chooseRelative");
        QTest::newRow("absolute") << false;
        QTest::newRow("relative") << true;
    }
    void pathTypeQuestionWithAProject() {
        QFETCH(bool, chooseRelative);
        QTemporaryDir dir;
        const QString path = dir.filePath("stations.txt");
        QVERIFY(QFile::copy(fixture("obs_line_a.txt"), path));
        const QString previous = QDir::currentPath();
        // Giving the window a project file is what makes the constructor ask for a path type.
        window->setCurrentProjectFile(dir.filePath("survey.gravproj"));

        QString title;
        QStringList radios;
        onNextModal([&](QWidget* question) {
            title = question->windowTitle();
            for (QRadioButton* radio : question->findChildren<QRadioButton*>())
                radios << radio->text() + (radio->isChecked() ? "*" : "");
            if (chooseRelative)
                question->findChildren<QRadioButton*>()[1]->click();
            question->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // Queued inside the first handler, so it catches the units dialog that follows the
            // path question.
            onNextModal(
                [](QWidget* units) { units->findChild<QPushButton*>("okbutton")->click(); });
        });
        ObservationSet set(path, window.get());
        // Puts the working directory back to what it was before the set was built.
        QDir::setCurrent(previous);

        QCOMPARE(title, QStringLiteral("Choose path type"));
        QCOMPARE(radios, QStringList({"Absolute path*", "Relative path"}));
        // A relative choice stores the path relative to the project's directory. Here the file
        // sits next to the project, so only its name remains.
        QCOMPARE(set.getSource(), chooseRelative ? QStringLiteral("stations.txt") : path);
        QVERIFY(set.isInitialized());
        QCOMPARE(set.getNumberOfPoints(), 2); // read from the path as picked
    }

    void millionStationsThroughTheSet() {
        QTemporaryDir dir;
        const QString path = dir.filePath("million.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
            QTextStream out(&file);
            out << "A million stations\n";
            for (int i = 0; i < 1000000; ++i)
                out << i << '\t' << (i % 1000) << "\t0\t" << (i % 5 == 0 ? -999999 : i % 9) << '\n';
        }
        addSphere(*window, Point3D(500, 500, -300), 100, 800);
        long long lines = 0;
        // Lines are only counted, so a million echoed lines are not kept in memory.
        setConsoleSink([&lines](const QString&) { ++lines; });
        QElapsedTimer timer;
        timer.start();
        ObservationSet set(path, 1, 0, window.get());
        const qint64 loadMs = timer.elapsed();
        timer.restart();
        const std::vector<double> sums = set.getSumGravityEffects();
        const qint64 sumMs = timer.elapsed();
        qInfo("loaded 1000000 stations with one item in %lld ms; all sums in %lld ms", loadMs,
              sumMs);
        // 1000002 = the header line + the name line + one echo per station.
        QCOMPARE(lines, 1000002LL);
        verifyConsistent(set, 1);
        QCOMPARE(sums.size(), size_t(1000000));
        // Only loading has a time limit; the sum time is just printed.
        QVERIFY2(loadMs < 60000, "loading must stay linear");
    }
};

// Creates the application object and runs every private slot in turn, with init before each and
// cleanup after it.
QTEST_MAIN(TestObservationSet)
#include "tst_observationset.moc"
