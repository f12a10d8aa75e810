// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/effectevaluation.h"
#include "core/kernels/gravitykernels.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/support/console.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

namespace {
// This is used only for the angles of the prism's outline vertices.
constexpr double PI = 3.141592653589793;

// A fixed seed of 11 gives the same stations on every call with the same count. x and y lie in
// [-2000, 2000) and z in [-20, 40).
std::vector<Point3D> stationGrid(int count) {
    std::vector<Point3D> stations;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> across(-2000, 2000), up(-20, 40);
    for (int i = 0; i < count; ++i)
        stations.emplace_back(across(random), across(random), up(random));
    return stations;
}

// The kind string picks the body. "cylinder…" and "prism…" prefixes pick variants. Any other
// string, including "cloud", falls through to the point cloud.
std::unique_ptr<MassItem> makeItem(const QString& kind) {
    if (kind == "sphere") {
        auto s = std::make_unique<SphereItem>(nullptr);
        s->setRadius(150);
        s->setDensity(400);
        s->setPosition(Point3D(100, -50, -600));
        return s;
    }
    if (kind.startsWith("cylinder")) {
        auto c = std::make_unique<CylinderItem>(nullptr);
        c->setRadius(90);
        c->setDensity(-300);
        c->setAzimuth(33);
        c->setPosition(Point3D(-20, 10, -250));
        // Only this exact label gets a finite strike extent. Plain "cylinder" keeps the item's
        // default.
        if (kind == "cylinder 2.75-D")
            c->setStrikeExtent({1200, 400});
        return c;
    }
    if (kind.startsWith("prism")) {
        auto p = std::make_unique<PolygonPrismItem>(nullptr);
        std::vector<Point3D> v;
        // The 40 vertices trace an ellipse with semi-axes 200 and 120, centred at y = -500 and z =
        // 0. The negative angle steps walk it clockwise in the x-y plane.
        for (int k = 0; k < 40; ++k)
            v.emplace_back(200 * std::cos(-2 * PI * k / 40),
                           -500 + 120 * std::sin(-2 * PI * k / 40), 0);
        p->setVertices(v);
        p->setDensity(250);
        p->setAzimuth(-70);
        if (kind == "prism 2.75-D")
            p->setStrikeExtent({900, 300});
        else if (kind == "prism, one end")
            p->setStrikeExtent({StrikeExtent::infinite, 500});
        return p;
    }
    auto c = std::make_unique<CloudItem>(nullptr);
    std::vector<Point3D> points;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> offset(-100, 100);
    // The 3000 points fill a 200 m cube centred at z = -300. The fixed seed 5 keeps the cloud
    // identical between calls.
    for (int k = 0; k < 3000; ++k)
        points.emplace_back(offset(random), offset(random), offset(random) - 300);
    c->setPoints(points);
    c->setPointMass(1e6);
    return c;
}

// Captures the console and the threads it was written from.
struct ConsoleCapture {
    QStringList lines;
    std::vector<std::thread::id> threads;
    ConsoleSink previous;
    // The sink replaced here is kept so the destructor can reinstall it when the capture leaves
    // scope. The lambda appends without locking, so the test relies on every write reaching the
    // sink from one thread.
    ConsoleCapture() {
        previous = setConsoleSink([this](const QString& t) {
            lines << t;
            threads.push_back(std::this_thread::get_id());
        });
    }
    ~ConsoleCapture() { setConsoleSink(previous); }
};
} // namespace

class TestEffectEvaluation : public QObject {
    Q_OBJECT

private slots:
    // Every thread count gives the very same bits as evaluating station by station.
    void identicalForEveryThreadCount_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("stations");
        // Each kind runs twice. One run uses 2001 stations. The other uses only 3 stations, fewer
        // than the larger thread counts.
        for (const char* kind : {"sphere", "cylinder", "cylinder 2.75-D", "prism", "prism 2.75-D",
                                 "prism, one end", "cloud"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, many stations").arg(kind)))
                << QString(kind) << 2001;
            QTest::newRow(qPrintable(QStringLiteral("%1, three stations").arg(kind)))
                << QString(kind) << 3;
        }
    }
    void identicalForEveryThreadCount() {
        QFETCH(QString, kind);
        QFETCH(int, stations);
        const auto item = makeItem(kind);
        const std::vector<Point3D> grid = stationGrid(stations);
        std::vector<double> expected;
        // The reference is computed serially, one station at a time, on the test thread.
        for (const Point3D& s : grid)
            expected.push_back(item->getGravityEffect(s.x, s.y, s.z));
        for (int threads : {0, 1, 2, 3, 8}) {
            // memcmp demands bit-for-bit equality, which is stricter than a fuzzy QCOMPARE.
            const std::vector<double> effects = evaluateGravityEffects(*item, grid, threads);
            QCOMPARE(effects.size(), expected.size());
            QVERIFY2(
                std::memcmp(effects.data(), expected.data(), expected.size() * sizeof(double)) == 0,
                qPrintable(QString::number(threads)));
        }
    }

    // Empty input is checked both with the default thread count and with two threads.
    void noStationsGiveNoEffects() {
        const auto item = makeItem("cloud");
        QVERIFY(evaluateGravityEffects(*item, {}).empty());
        QVERIFY(evaluateGravityEffects(*item, {}, 2).empty());
    }

    // Critical edge terms found on worker threads are written afterwards by the caller,
    // one line per term.
    void criticalTermsAreLoggedByTheCaller() {
        double z = 999.0 * std::sqrt(std::exp(2.0) - 1.0);
        std::vector<Point3D> edge;
        // The loop nudges z by one ulp per attempt and stops at the first two-vertex edge that
        // makes gravityEffectAt report a critical term at the origin. It gives up after 100000
        // attempts.
        for (int i = 0; i < 100000 && edge.empty(); ++i) {
            const std::vector<Point3D> v{Point3D(-999, 0, 0), Point3D(-999, -z, 0)};
            PolygonPrismItem probe(nullptr);
            probe.setVertices(v);
            int critical = 0;
            probe.gravityEffectAt(0, 0, 0, &critical);
            if (critical > 0)
                edge = v;
            z = std::nextafter(z, (i % 2) ? 1e9 : 0.0);
        }
        // The rest of the test depends on the search having found such an edge.
        QVERIFY(!edge.empty());
        PolygonPrismItem prism(nullptr);
        prism.setVertices(edge);
        // The name is checked later, because it ends the logged line.
        prism.setName(QStringLiteral("sill"));
        // Stations 1 and 3 sit where the critical term arises.
        const std::vector<Point3D> stations{Point3D(5, 0, 0), Point3D(0, 0, 0), Point3D(7, 0, 0),
                                            Point3D(0, 123, 0)};
        // The capture is installed before the evaluation, so lines written during it are recorded.
        // The previous sink returns at the end of the test.
        ConsoleCapture console;
        const std::vector<double> effects = evaluateGravityEffects(prism, stations, 2);
        const QString line = QStringLiteral("PolygonPrism line sum, critical error. sill");
        // There is exactly one line for each of the two critical stations, even though two threads
        // evaluated them.
        QCOMPARE(console.lines, (QStringList{line, line}));
        // Every captured write came from the calling thread, not from a worker.
        for (std::thread::id id : console.threads)
            QVERIFY(id == std::this_thread::get_id());
        // Both stations on the critical spot yield the same effect.
        QCOMPARE(effects[1], effects[3]);
    }
};

QTEST_GUILESS_MAIN(TestEffectEvaluation)
#include "tst_effectevaluation.moc"
