// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/gravitykernels.h"
#include "core/model/cylinderitem.h"
#include "core/model/massitemobserver.h"
#include "core/model/polygonprismitem.h"
#include "core/support/console.h"
#include "tests/testsupport.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

// Qt Test suite that checks the gravity of a two-dimensional polygonal prism against independent
// results: a distant line mass, the limit of a circular cylinder, and a midpoint sum over the
// cross section. It also covers sign reversal with vertex order, degenerate or too-short outlines,
// stations on the outline, reporting of critical terms, and vertex editing with its change
// notifications. Vertices are given as Point3D(across-strike offset, vertical coordinate, 0), and
// stations as (x, y, height). The metatype registration lets QTest data columns carry whole vertex
// lists.
Q_DECLARE_METATYPE(std::vector<Point3D>)

namespace {
constexpr double G = 6.67408e-11;
constexpr double PI = 3.141592653589793;

using testsupport::CountingObserver;

// Relative comparison against the reference b; the 1e-300 floor only lets an exact or
// denormal-sized result pass when b is 0, so callers use an absolute check for zero expectations
// instead.
bool close(double a, double b, double relative) {
    return std::fabs(a - b) <= relative * std::fabs(b) + 1e-300;
}

// The 2 m square centred 100 m below the axis point, clockwise as seen along the strike.
std::vector<Point3D> smallSquare() {
    // Area 4 m², so at density 1000 it weighs 4000 kg per metre of strike, which the line-mass
    // tests rely on.
    return {Point3D(-1, -101, 0), Point3D(-1, -99, 0), Point3D(1, -99, 0), Point3D(1, -101, 0)};
}

// Regular polygon inscribed in a circle of radius r about (0, centreZ), clockwise.
std::vector<Point3D> regularPolygon(int corners, double r, double centreZ) {
    std::vector<Point3D> v;
    for (int k = 0; k < corners; ++k) {
        // The angle decreases with k, so for 4 corners k = 1 gives (0, centreZ - r): the walk goes
        // from the right point down to the bottom, which is clockwise with the vertical axis up.
        const double a = -2 * PI * k / corners;
        v.emplace_back(r * std::cos(a), centreZ + r * std::sin(a), 0.0);
    }
    return v;
}

// Builds a prism with no observer, so edits made by the tests notify nobody.
std::unique_ptr<PolygonPrismItem> prism(const std::vector<Point3D>& vertices,
                                        double density = 1000.0) {
    auto p = std::make_unique<PolygonPrismItem>(nullptr);
    p->setVertices(vertices);
    p->setDensity(density);
    return p;
}

using testsupport::ConsoleCapture;

// A vertical edge whose term is exactly -999: x1 = -999 and ln(r2 / r1) == 1.
std::vector<Point3D> criticalEdge() {
    // With r1 = 999 at the top and r2 = sqrt(999² + z²) at the bottom, this z makes r2 = 999·e, so
    // ln(r2 / r1) is 1 in exact arithmetic; rounding may spoil that, hence the search below.
    double z = 999.0 * std::sqrt(std::exp(2.0) - 1.0);
    for (int i = 0; i < 100000; ++i) {
        const std::vector<Point3D> v{Point3D(-999, 0, 0), Point3D(-999, -z, 0)};
        int critical = 0;
        // Probes the edge term with the station at the origin and stops once the kernel flags a
        // critical term.
        polygonEdgeSum(0, 0, v.data(), v.size(), PI, &critical);
        if (critical > 0)
            return v;
        // Steps z by one representable value, alternating direction, to land on a value whose
        // rounded term hits the critical case.
        z = std::nextafter(z, (i % 2) ? 1e9 : 0.0);
    }
    // An empty result makes the calling test fail its non-empty check rather than run on a
    // non-critical edge.
    return {};
}
} // namespace

class TestPolygonPrismItem : public QObject {
    Q_OBJECT

private slots:
    void smallSquareIsALineMass() {
        auto square = prism(smallSquare());
        // 2 G λ / r with λ = 4000 kg/m and r = 100 m gives about 5.34e-9 m/s², the value checked
        // again below.
        const double lineMass = 2 * G * 4000 * 100 / (100.0 * 100.0);
        const double g = square->getGravityEffect(0, 0, 0);
        QVERIFY2(close(g, lineMass, 1e-6), qPrintable(QString::number(g, 'g', 17)));
        QCOMPARE(qRound(g * 1e11), 534); // 5.34e-9 m/s^2

        std::vector<Point3D> reversed = smallSquare();
        std::reverse(reversed.begin(), reversed.end());
        // Exact equality: reversing the corners must negate the result bit for bit, not merely
        // approximately.
        QCOMPARE(prism(reversed)->getGravityEffect(0, 0, 0), -g);
    }

    // Stations all round a small far body see the field of a line mass of the same area.
    void farSquareIsALineMass_data() {
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("h");
        QTest::newRow("above") << 0.0 << 0.0;
        QTest::newRow("up right") << 300.0 << 50.0;
        QTest::newRow("level left") << -500.0 << -100.0;
        QTest::newRow("level right") << 500.0 << -100.0;
        QTest::newRow("below left") << -200.0 << -900.0;
    }
    void farSquareIsALineMass() {
        QFETCH(double, s);
        QFETCH(double, h);
        auto square = prism(smallSquare());
        // The square's centre is at height -100, so dz is the station's height above it; for the
        // level rows h = -100 gives dz = 0 and an expected value of exactly 0.
        const double dz = h + 100;
        const double expected = 2 * G * 1000 * 4 * dz / (s * s + dz * dz);
        const double g = square->getGravityEffect(s, 0, h);
        // A zero reference defeats the relative check, so level stations are held to a small
        // absolute bound instead.
        if (expected == 0.0)
            QVERIFY(std::fabs(g) < 1e-22);
        else
            QVERIFY2(close(g, expected, 1e-5), qPrintable(QString::number(g, 'g', 17)));
    }

    // A regular polygon of many corners converges on the circular cylinder, inside and
    // outside, on every side (which exercises the 2 pi branch corrections).
    void regularPolygonApproachesCylinder_data() {
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("h");
        QTest::newRow("far above") << 0.0 << 400.0;
        QTest::newRow("beside near centre level, right") << 250.0 << -290.0;
        QTest::newRow("beside near centre level, left") << -250.0 << -310.0;
        QTest::newRow("below left") << -150.0 << -500.0;
        QTest::newRow("inside above the centre") << 20.0 << -250.0;
        QTest::newRow("inside, left of centre") << -60.0 << -295.0;
        QTest::newRow("inside below the centre") << -10.0 << -370.0;
    }
    void regularPolygonApproachesCylinder() {
        QFETCH(double, s);
        QFETCH(double, h);
        const double radius = 100, centreZ = -300, density = 2000;
        CylinderItem cylinder(nullptr);
        cylinder.setPosition(Point3D(0, 0, centreZ));
        cylinder.setRadius(radius);
        cylinder.setDensity(density);
        // The cylinder's own result is the reference that every refinement of the polygon is
        // measured against.
        const double expected = cylinder.getGravityEffect(s, 0, h);
        double previousError = 1e300;
        // Corner counts grow fourfold each step, so the chord error should fall at every step.
        for (int corners : {8, 32, 128, 512, 2048}) {
            auto polygon = prism(regularPolygon(corners, radius, centreZ), density);
            const double g = polygon->getGravityEffect(s, 0, h);
            const double error = std::fabs(g - expected) / std::fabs(expected);
            // Until rounding noise is reached, each refinement must do better.
            QVERIFY2(error < previousError || error < 1e-13,
                     qPrintable(QStringLiteral("%1 corners: %2").arg(corners).arg(error)));
            previousError = error;
        }
        // After 2048 corners the polygon must agree with the cylinder to better than 1e-5.
        QVERIFY2(previousError < 1e-5, qPrintable(QString::number(previousError)));
    }

    void orientationFlipsTheSign() {
        std::vector<Point3D> v = regularPolygon(7, 50, -120);
        // Moving one corner breaks the symmetry, so a sign error cannot hide behind a value that
        // is zero for reasons of symmetry.
        v[2].x += 13; // not symmetric
        auto clockwise = prism(v);
        std::reverse(v.begin(), v.end());
        auto counter = prism(v);
        // Stations above, beside at the body's level (edges cross the station's level on
        // either side) and inside it.
        for (const Point3D& st : {Point3D(-300, 0, 10), Point3D(40, 0, 10), Point3D(-300, 0, -115),
                                  Point3D(400, 0, -128), Point3D(5, 0, -125)}) {
            const double g = clockwise->getGravityEffect(st.x, st.y, st.z);
            // A zero result would make the sign comparison meaningless.
            QVERIFY(g != 0.0);
            QVERIFY2(close(counter->getGravityEffect(st.x, st.y, st.z), -g, 1e-12),
                     qPrintable(QStringLiteral("%1 %2").arg(st.x).arg(st.z)));
        }
    }

    // A rectangle beside the station, once to the right (larger along-line distance) and
    // once mirrored to the left, against a plain midpoint sum of line masses over its cross
    // section: 2 G rho dA (z_station - z) / r^2 each. Only a mirror test would pass a kernel
    // that got both sides wrong the same way.
    void handednessAgainstAnIndependentSum_data() {
        QTest::addColumn<double>("left"); // horizontal extent of the rectangle, metres
        QTest::addColumn<double>("right");
        QTest::newRow("to the right of the station") << 200.0 << 300.0;
        QTest::newRow("mirrored to the left") << -300.0 << -200.0;
        QTest::newRow("straddling, off centre") << -40.0 << 120.0;
    }
    void handednessAgainstAnIndependentSum() {
        QFETCH(double, left);
        QFETCH(double, right);
        const double top = -20, bottom = -70, density = 2500;
        // Clockwise seen along the strike: top edge left to right, then down and back.
        auto body = prism({Point3D(left, top, 0), Point3D(right, top, 0), Point3D(right, bottom, 0),
                           Point3D(left, bottom, 0)},
                          density);
        // Confirms the corners as written count as clockwise, the orientation the expected sign
        // below assumes.
        QVERIFY(!body->isCounterClockwise());
        const double sx = 0, sz = 0;
        const int nx = 800, nz = 400;
        // For the first row this gives dx = 100/800 = 0.125 m and dz = 50/400 = 0.125 m, so each
        // cell is a line mass of 0.015625 m² cross section.
        const double dx = (right - left) / nx, dz = (top - bottom) / nz;
        double sum = 0;
        for (int i = 0; i < nx; ++i) {
            for (int k = 0; k < nz; ++k) {
                const double x = left + (i + 0.5) * dx, z = bottom + (k + 0.5) * dz;
                // rz is the station height minus the cell height; the body lies below the station,
                // so every term is positive.
                const double rx = x - sx, rz = sz - z;
                // Even in the straddling row rx can reach 0, but rz stays at least 20 m, so no
                // term divides by zero.
                sum += rz / (rx * rx + rz * rz);
            }
        }
        const double expected = 2 * G * density * sum * dx * dz;
        QVERIFY(expected > 0);
        const double g = body->getGravityEffect(sx, 0, sz);
        QVERIFY2(close(g, expected, 1e-4),
                 qPrintable(QStringLiteral("%1 %2").arg(g).arg(expected)));
        // The same corners the other way round: the kept arithmetic gives the opposite sign.
        std::vector<Point3D> reversed = body->getVertices();
        std::reverse(reversed.begin(), reversed.end());
        auto counter = prism(reversed, density);
        QVERIFY(counter->isCounterClockwise());
        QVERIFY(close(counter->getGravityEffect(sx, 0, sz), -expected, 1e-4));
    }

    void orientation_data() {
        QTest::addColumn<std::vector<Point3D>>("corners");
        QTest::addColumn<bool>("counterClockwise");
        QTest::addColumn<bool>("reversedCounterClockwise");
        std::vector<Point3D> polygon = regularPolygon(7, 50, -120);
        QTest::newRow("clockwise heptagon") << polygon << false << true;
        std::reverse(polygon.begin(), polygon.end());
        QTest::newRow("counter-clockwise heptagon") << polygon << true << false;
        QTest::newRow("clockwise square") << smallSquare() << false << true;
        // Two corners, three collinear corners and an empty list enclose no area, so neither they
        // nor their reversal count as counter-clockwise.
        QTest::newRow("two corners")
            << std::vector<Point3D>{Point3D(0, 0, 0), Point3D(1, -1, 0)} << false << false;
        QTest::newRow("on one line")
            << std::vector<Point3D>{Point3D(0, 0, 0), Point3D(1, -1, 0), Point3D(2, -2, 0)} << false
            << false;
        QTest::newRow("none") << std::vector<Point3D>{} << false << false;
    }
    void orientation() {
        QFETCH(std::vector<Point3D>, corners);
        QFETCH(bool, counterClockwise);
        QFETCH(bool, reversedCounterClockwise);
        // The static check must agree with the item's own answer for the same corners.
        QCOMPARE(PolygonPrismItem::runsCounterClockwise(corners), counterClockwise);
        CountingObserver observer;
        PolygonPrismItem item(&observer);
        item.setVertices(corners);
        QCOMPARE(item.isCounterClockwise(), counterClockwise);
        item.reverseVertices();
        // One notification from setVertices and one from reverseVertices.
        QCOMPARE(observer.changed, 2);
        QCOMPARE(item.isCounterClockwise(), reversedCounterClockwise);
        std::reverse(corners.begin(), corners.end());
        // reverseVertices must reverse the stored order itself, not just flip the reported
        // orientation.
        QCOMPARE(item.getVertices(), corners);
    }

    void shiftAlongStrikeChangesNothing_data() {
        QTest::addColumn<double>("azimuth");
        QTest::newRow("north") << 0.0;
        QTest::newRow("east") << 90.0;
        QTest::newRow("oblique") << 30.0;
        QTest::newRow("negative") << -135.0;
    }
    void shiftAlongStrikeChangesNothing() {
        QFETCH(double, azimuth);
        auto p = prism(regularPolygon(5, 40, -90));
        // A non-zero position and a station offset from it make sure the strike axis passes
        // through the item's position rather than the origin.
        p->setPosition(Point3D(500, 700, 10));
        p->setAzimuth(azimuth);
        // Azimuth in degrees turned to radians; (sin t, cos t) is then the strike direction in x
        // and y, so azimuth 0 points along +y.
        const double t = azimuth / 180 * PI;
        const double g0 = p->getGravityEffect(530, 720, 20);
        QVERIFY(g0 != 0.0);
        // Shifts up to 3 km either way along the strike must leave an infinitely long prism's
        // effect unchanged.
        for (double shift : {-2000.0, 0.5, 3000.0})
            QVERIFY(
                close(p->getGravityEffect(530 + shift * std::sin(t), 720 + shift * std::cos(t), 20),
                      g0, 1e-9));
    }

    void azimuthPlus180Mirrors() {
        // Three corners, to be mirrored below.
        std::vector<Point3D> v{Point3D(-10, -50, 0), Point3D(30, -40, 0), Point3D(5, -90, 0)};
        // clockwise: (-10,-50) -> (30,-40) -> (5,-90)
        auto original = prism(v);
        original->setAzimuth(200);
        std::vector<Point3D> mirrored;
        // Negating x mirrors the cross section, and walking the corners backwards keeps the
        // mirrored outline clockwise.
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            mirrored.emplace_back(-it->x, it->y, 0.0);
        auto mirror = prism(mirrored);
        // 20 degrees is 200 minus 180: reversing the strike direction mirrors the across-strike
        // axis, so the two set-ups must give the same field.
        mirror->setAzimuth(20);
        for (double x : {-100.0, 0.0, 15.0, 80.0})
            QVERIFY(close(original->getGravityEffect(x, 7, 0), mirror->getGravityEffect(x, 7, 0),
                          1e-9));
    }

    void tooFewVerticesGiveZero_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void tooFewVerticesGiveZero() {
        QFETCH(int, count);
        const std::vector<Point3D> all{Point3D(-3, -20, 0), Point3D(8, -30, 0)};
        // Takes the first count corners of a two-corner list, covering 0, 1 and 2 vertices.
        auto p = prism(std::vector<Point3D>(all.begin(), all.begin() + count));
        QCOMPARE(p->getGravityEffect(1, 2, 3), 0.0);
    }

    // A station on a corner or on an edge gets a finite value that matches its
    // surroundings: the skipped terms tend to 0 there.
    void stationOnTheOutline_data() {
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("ds");
        QTest::addColumn<double>("dh");
        // Each row pairs a station on the outline with a second station displaced by about 1e-7 m,
        // which must differ from it by less than 1e-5 relative.
        QTest::newRow("on a corner") << 1.0 << -99.0 << 1e-7 << 1e-7;
        QTest::newRow("on the top edge") << 0.25 << -99.0 << 0.0 << 1e-7;
        QTest::newRow("on a vertical edge") << -1.0 << -100.5 << -1e-7 << 0.0;
        // (5, -95) is the midpoint of the triangle's hypotenuse from (0, -100) to (10, -90).
        QTest::newRow("on the slanted edge") << 5.0 << -95.0 << 1e-7 << -1e-7;
    }
    void stationOnTheOutline() {
        QFETCH(double, s);
        QFETCH(double, h);
        QFETCH(double, ds);
        QFETCH(double, dh);
        // The square plus a triangle whose hypotenuse runs from (0,-100) to (10,-90).
        const std::vector<Point3D> shape =
            QTest::currentDataTag() == QByteArray("on the slanted edge")
                ? std::vector<Point3D>{Point3D(0, -100, 0), Point3D(10, -90, 0),
                                       Point3D(10, -100, 0)}
                : smallSquare();
        auto p = prism(shape);
        // Captures console output so the test can check that no critical term is reported for
        // these stations.
        ConsoleCapture console;
        const double on = p->getGravityEffect(s, 0, h);
        const double near = p->getGravityEffect(s + ds, 0, h + dh);
        QVERIFY(std::isfinite(on));
        QVERIFY2(std::fabs(on - near) < 1e-5 * std::fabs(near),
                 qPrintable(QStringLiteral("%1 vs %2").arg(on).arg(near)));
        QVERIFY(console.lines.isEmpty());
    }

    void bothEdgesAtACornerVanish() {
        // Station on the shared corner of a two-vertex polygon: both edges are skipped.
        const std::vector<Point3D> v{Point3D(0, 0, 0), Point3D(5, -7, 0)};
        // Starts at -1 so the check below proves the kernel wrote the count instead of leaving it
        // untouched.
        int critical = -1;
        // With two vertices the edges run 0→1 and 1→0, and the station sits on vertex 0 shared by
        // both, so both terms are dropped and the sum is 0.
        QCOMPARE(polygonEdgeSum(0, 0, v.data(), v.size(), PI, &critical), 0.0);
        QCOMPARE(critical, 0);
    }

    void criticalTermIsReportedOncePerTerm() {
        const std::vector<Point3D> v = criticalEdge();
        QVERIFY(!v.empty());
        auto p = prism(v);
        p->setName(QStringLiteral("dyke"));
        ConsoleCapture console;
        const double g = p->getGravityEffect(0, 0, 0);
        QVERIFY(std::isfinite(g));
        // getGravityEffect reports the critical term once on the console, ending with the item's
        // name.
        QCOMPARE(console.lines,
                 QStringList{QStringLiteral("PolygonPrism line sum, critical error. dyke")});
        int critical = 0;
        // gravityEffectAt returns the same value and hands back the count of critical terms
        // instead of printing.
        QCOMPARE(p->gravityEffectAt(0, 0, 0, &critical), g);
        QCOMPARE(critical, 1);
        QCOMPARE(console.lines.size(), 1); // the quiet variant writes nothing
    }

    void vertexEditsAndNotifications() {
        CountingObserver observer;
        PolygonPrismItem p(&observer);
        QCOMPARE(p.getTypeName(), QStringLiteral("PolygonPrismItem"));
        p.setVertices({Point3D(0, 0, 0), Point3D(1, 1, 0), Point3D(2, 0, 0)});
        // Indexes 7 and -1 are out of range, as are removeVertex(3) on three corners and
        // insertVertexAfter(5); the list keeps its size but each call still notifies.
        p.setVertex(7, 9, 9);
        p.setVertex(-1, 9, 9);
        p.removeVertex(3);
        p.insertVertexAfter(5, 9, 9);
        QCOMPARE(observer.changed, 5); // ignored indexes still notify
        QCOMPARE(p.getVertices().size(), size_t(3));
        p.setVertex(1, 4, -6);
        QCOMPARE(p.getVertices()[1], Point3D(4, -6, 0));
        // Inserting after index 2, the last corner, appends the new corner at the end.
        p.insertVertexAfter(2, 7, 8);
        QCOMPARE(p.getVertices().back(), Point3D(7, 8, 0));
        // Removing the first corner moves the one edited to (4, -6) to the front.
        p.removeVertex(0);
        QCOMPARE(p.getVertices().front(), Point3D(4, -6, 0));

        // The clone keeps the original's observer, yet its vertices and azimuth are separate, as
        // the checks below show.
        std::unique_ptr<PolygonPrismItem> copy(p.clone());
        const int before = observer.changed;
        copy->setVertex(0, 100, 100);
        copy->setAzimuth(45);
        QCOMPARE(p.getVertices().front(), Point3D(4, -6, 0));
        QCOMPARE(p.getAzimuth(), 0.0);
        QCOMPARE(observer.changed, before + 2); // the clone reports to the same window
    }
};

// Runs every private slot as a test; each slot ending in _data supplies the rows for the slot of
// the same name without that suffix.
QTEST_GUILESS_MAIN(TestPolygonPrismItem)
#include "tst_polygonprismitem.moc"
