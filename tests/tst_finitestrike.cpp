// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/effectevaluation.h"
#include "core/kernels/finitestrikekernels.h"
#include "core/kernels/gravitykernels.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/point3d.h"
#include "core/model/polygonprismitem.h"
#include "core/model/strikeextent.h"
#include "tests/testsupport.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {
constexpr double G = 6.67408e-11;
constexpr double PI = 3.141592653589793;
constexpr double inf = std::numeric_limits<double>::infinity();

// Antiderivative of z / r^3 over x, y and z (Nagy 1966; Nagy, Papp & Benedek 2000), worked in
// long double so that the reference is far more precise than the 1e-10 it is held to.
long double nagyPrimitive(long double x, long double y, long double z) {
    const long double r = std::sqrt(x * x + y * y + z * z);
    return x * std::log(y + r) + y * std::log(x + r) - z * std::atan(x * y / (z * r));
}

// Vertical attraction of the box x1..x2, y1..y2, z1..z2 (depth down, station at the origin).
double nagyBox(double x1, double x2, double y1, double y2, double z1, double z2, double density) {
    const long double xs[] = {x1, x2}, ys[] = {y1, y2}, zs[] = {z1, z2};
    long double sum = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const int sign = ((i + j + k) % 2 == 1) ? -1 : 1;
                sum += sign * nagyPrimitive(xs[i], ys[j], zs[k]);
            }
    return static_cast<double>(G * density * sum);
}

// A body in the frame of a prism with azimuth 0 and its axis point at the origin: x across
// (right), heights up; the station at (s, along, h).
struct Station {
    double s, along, h;
};

// Box of the rectangle left..right, bottom..top (heights) between the strike limits.
double nagyRectangle(const Station& st, double left, double right, double bottom, double top,
                     double ahead, double behind, double density) {
    return nagyBox(left - st.s, right - st.s, -behind - st.along, ahead - st.along, st.h - top,
                   st.h - bottom, density);
}

// A section given as its horizontal extent at each height, summed as thin boxes whose widths
// keep each strip's exact area. Converges as (strip height)^2.
using Extent = std::function<void(double height, double& left, double& right)>;
using StripArea = std::function<double(double bottom, double top)>;
double nagyStrips(const Station& st, const Extent& extent, const StripArea& area, double bottom,
                  double top, int strips, double ahead, double behind, double density) {
    double sum = 0;
    const double dz = (top - bottom) / strips;
    for (int k = 0; k < strips; ++k) {
        const double b = bottom + k * dz, t = b + dz;
        double left = 0, right = 0;
        extent(0.5 * (b + t), left, right);
        const double centre = 0.5 * (left + right);
        const double half = 0.5 * area(b, t) / dz;
        sum += nagyRectangle(st, centre - half, centre + half, b, t, ahead, behind, density);
    }
    return sum;
}

// Clockwise rectangle, as the prism expects its corners.
std::vector<Point3D> rectangle(double left, double right, double bottom, double top) {
    return {Point3D(left, bottom, 0), Point3D(left, top, 0), Point3D(right, top, 0),
            Point3D(right, bottom, 0)};
}

double prism(const std::vector<Point3D>& v, const Station& st, double ahead, double behind,
             double density = 1000.0) {
    return finitePrismGravity(st.s, st.h, st.along, v.data(), v.size(), ahead, behind, density, G,
                              PI, nullptr);
}

double prism2D(const std::vector<Point3D>& v, const Station& st, double density = 1000.0) {
    return 2 * G * density * polygonEdgeSum(st.s, st.h, v.data(), v.size(), PI, nullptr);
}

double relative(double a, double b) {
    return std::fabs(a - b) / std::fabs(b);
}

// A basin with sloping walls: 1800 m wide at the top (300 m below the axis point), 600 m wide
// at its floor 1500 m below.
std::vector<Point3D> basin() {
    return {Point3D(-900, -300, 0), Point3D(900, -300, 0), Point3D(300, -1500, 0),
            Point3D(-300, -1500, 0)};
}
} // namespace

class TestFiniteStrike : public QObject {
    Q_OBJECT

private slots:
    // The reference itself must be right before it judges anything: far away the box is a
    // point mass.
    void nagyReferenceIsAPointMassFarAway() {
        const double g = nagyBox(-5, 5, -5, 5, 995, 1005, 2000);
        QVERIFY(relative(g, G * 2000 * 1000 / (1000.0 * 1000.0)) < 1e-4);
    }

    void rectangularPrismMatchesNagy_data() {
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("along");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        QTest::newRow("above the middle, 2.5-D") << 37.0 << 0.0 << 0.0 << 1500.0 << 1500.0;
        QTest::newRow("above, 2.75-D") << 37.0 << 210.0 << 15.0 << 1200.0 << 400.0;
        QTest::newRow("beside at body level") << 950.0 << -120.0 << -460.0 << 1200.0 << 400.0;
        QTest::newRow("beside and above") << -1410.0 << 300.0 << 80.0 << 1200.0 << 400.0;
        QTest::newRow("beyond the far end") << 90.0 << 1750.0 << 10.0 << 1200.0 << 400.0;
        QTest::newRow("beyond the near end, at body level")
            << -60.0 << -910.0 << -610.0 << 1200.0 << 400.0;
        QTest::newRow("over the end face") << 120.0 << 1200.0 << 0.0 << 1200.0 << 400.0;
        QTest::newRow("below the body") << 20.0 << 50.0 << -2100.0 << 1200.0 << 400.0;
        QTest::newRow("short body, one side zero") << 37.0 << 25.0 << 0.0 << 0.0 << 350.0;
    }
    void rectangularPrismMatchesNagy() {
        QFETCH(double, s);
        QFETCH(double, along);
        QFETCH(double, h);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        const Station st{s, along, h};
        const double expected = nagyRectangle(st, -300, 500, -700, -200, ahead, behind, 2670);
        const double got = prism(rectangle(-300, 500, -700, -200), st, ahead, behind, 2670);
        QVERIFY2(
            relative(got, expected) < 1e-10,
            qPrintable(QStringLiteral("%1 vs %2").arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }

    // Sloping edges: against thin Nagy boxes that fill the basin strip by strip.
    void slopingWallsMatchThinBoxes_data() {
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("along");
        QTest::addColumn<double>("h");
        QTest::newRow("above the centre") << 0.0 << 0.0 << 0.0;
        QTest::newRow("above a wall, off centre") << 620.0 << 700.0 << 0.0;
        QTest::newRow("beyond the end") << -250.0 << 2600.0 << 0.0;
        QTest::newRow("beside at body level") << 1500.0 << 0.0 << -800.0;
    }
    void slopingWallsMatchThinBoxes() {
        QFETCH(double, s);
        QFETCH(double, along);
        QFETCH(double, h);
        const Station st{s, along, h};
        // Width grows linearly with height, so the mid-height width gives each strip's area.
        const Extent walls = [](double height, double& left, double& right) {
            const double half = 300 + 600 * (height + 1500) / 1200;
            left = -half;
            right = half;
        };
        const StripArea area = [&walls](double bottom, double top) {
            double left = 0, right = 0;
            walls(0.5 * (bottom + top), left, right);
            return (right - left) * (top - bottom);
        };
        const double expected = nagyStrips(st, walls, area, -1500, -300, 1200, 2000, 1500, -400);
        const double got = prism(basin(), st, 2000, 1500, -400);
        QVERIFY2(relative(got, expected) < 2e-6,
                 qPrintable(QStringLiteral("%1 vs %2").arg(got).arg(expected)));
    }

    // Growing lengths close in on the 2-D value from below, by roughly (distance / length)^2.
    void convergesToTwoDimensions() {
        const Station st{150, 0, 0};
        const double g2 = prism2D(basin(), st);
        double previousGap = inf;
        for (double length : {3e3, 1e4, 1e5, 1e6, 1e7}) {
            const double gap = (g2 - prism(basin(), st, length, length)) / g2;
            QVERIFY(gap > 0);
            QVERIFY2(gap < std::pow(1800 / length, 2), qPrintable(QString::number(length)));
            QVERIFY(gap < previousGap);
            previousGap = gap;
        }
        QVERIFY(previousGap < 1e-7);
    }

    // One infinite side takes the 2-D edge sum for that end: it must join the finite values
    // continuously and land half-way between the finite body's ends.
    void infiniteSideJoinsFiniteLengths() {
        const Station st{-200, 130, 25};
        const double half = prism(basin(), st, inf, 800);
        QVERIFY(relative(half, prism(basin(), st, 1e8, 800)) < 1e-9);
        QVERIFY(relative(prism(basin(), st, 800, inf), prism(basin(), st, 800, 1e8)) < 1e-9);
        const Station onEnd{-200, 0, 25};
        QVERIFY(relative(prism(basin(), onEnd, inf, 0), 0.5 * prism2D(basin(), onEnd)) < 1e-12);
    }

    // Both sides infinite must be today's 2-D value to the last bit, -999 counting included.
    void bothInfiniteIsTheTwoDimensionalKernel() {
        const std::vector<Point3D> v = basin();
        for (const Station& st :
             {Station{0, 0, 0}, Station{1234.5, -77, 12}, Station{300, 5, -300}}) {
            int finiteCount = -1, planeCount = -1;
            const double finite = finitePrismGravity(st.s, st.h, st.along, v.data(), v.size(), inf,
                                                     inf, 2670, G, PI, &finiteCount);
            const double plane =
                2 * G * 2670 * polygonEdgeSum(st.s, st.h, v.data(), v.size(), PI, &planeCount);
            QCOMPARE(finite, plane);
            QCOMPARE(finiteCount, planeCount);
        }
    }

    void swappingLengthsMirrorsAlongStrike_data() {
        QTest::addColumn<double>("along");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        QTest::newRow("2.75-D") << 340.0 << 1200.0 << 400.0;
        QTest::newRow("beyond an end") << 1900.0 << 1200.0 << 400.0;
        QTest::newRow("one side infinite") << -250.0 << inf << 600.0;
    }
    void swappingLengthsMirrorsAlongStrike() {
        QFETCH(double, along);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        const double there = prism(basin(), {170, along, 20}, ahead, behind);
        const double mirrored = prism(basin(), {170, -along, 20}, behind, ahead);
        QVERIFY(relative(mirrored, there) < 1e-13);
        const double c = finiteCylinderGravity(170, along, 520, 0, 90, ahead, behind, 500, G, PI);
        const double cm = finiteCylinderGravity(170, -along, 520, 0, 90, behind, ahead, 500, G, PI);
        QVERIFY(relative(cm, c) < 1e-13);
    }

    // Turning the corners round turns the sign, as for the 2-D prism.
    void counterClockwiseFlipsTheSign() {
        std::vector<Point3D> v = basin();
        const Station st{80, 300, 10};
        const double clockwise = prism(v, st, 1200, 400);
        std::reverse(v.begin(), v.end());
        QVERIFY(clockwise > 0);
        QVERIFY(relative(-prism(v, st, 1200, 400), clockwise) < 1e-13);
    }

    // Corners and edges through the station's strike line, and zero-length edges, must give
    // finite numbers that fit their neighbours.
    void degenerateGeometryStaysFinite() {
        const std::vector<Point3D> v{Point3D(0, 0, 0), Point3D(0, 0, 0), Point3D(400, 0, 0),
                                     Point3D(400, -300, 0), Point3D(0, -300, 0)};
        const Station onCorner{0, 100, 0};
        const double g = prism(v, onCorner, 1000, 500);
        QVERIFY(std::isfinite(g));
        const double near = prism(v, {-1e-7, 100, 1e-7}, 1000, 500);
        QVERIFY(relative(g, near) < 1e-6);
        QVERIFY(std::isfinite(prism(v, {200, 100, 0}, 1000, 500)));
        QCOMPARE(prism(v, {200, 100, 0}, 0, 0), 0.0);
    }

    // The finite cylinder is a finite line mass. Against a true finite cylinder (thin Nagy
    // boxes filling the disc) the gap is the disc's quadrupole at the two end faces,
    // G lambda dz (3 R^2 / 8) [y / r^5] between the ends, which the line leaves out: small
    // far from the ends, a few per cent just beyond one. Adding that term back must close the
    // gap, which shows the line mass itself is exact.
    void cylinderAgainstThinBoxes_data() {
        QTest::addColumn<double>("along");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("lineMassGap");
        QTest::newRow("above the middle") << 0.0 << 0.0 << 2e-4;
        QTest::newRow("beside, off the middle") << 500.0 << 700.0 << 1e-3;
        QTest::newRow("above the end") << 1500.0 << 0.0 << 2e-5;
        QTest::newRow("beyond the end") << 2000.0 << 150.0 << 0.025;
    }
    void cylinderAgainstThinBoxes() {
        QFETCH(double, along);
        QFETCH(double, s);
        QFETCH(double, lineMassGap);
        const double R = 120, depth = 400, density = 350, length = 1500;
        const Extent disc = [R, depth](double height, double& left, double& right) {
            const double t = height + depth;
            right = std::sqrt(std::max(0.0, R * R - t * t));
            left = -right;
        };
        // Area of the disc between two heights: the integral of the chord's width.
        const StripArea area = [R, depth](double bottom, double top) {
            const auto primitive = [R](double t) {
                t = std::clamp(t, -R, R);
                return t * std::sqrt(R * R - t * t) + R * R * std::asin(t / R);
            };
            return primitive(top + depth) - primitive(bottom + depth);
        };
        const Station st{s, along, 0};
        const double boxes =
            nagyStrips(st, disc, area, -depth - R, -depth + R, 2000, length, length, density);
        const double lineMass =
            finiteCylinderGravity(s, along, depth, 0, R, length, length, density, G, PI);
        QVERIFY2(relative(lineMass, boxes) < lineMassGap,
                 qPrintable(QString::number(relative(lineMass, boxes))));

        const auto endTerm = [&](double y) {
            return y / std::pow(s * s + depth * depth + y * y, 2.5);
        };
        const double quadrupole = G * PI * R * R * density * depth * 3 * R * R / 8 *
                                  (endTerm(length - along) - endTerm(-length - along));
        QVERIFY2(relative(lineMass + quadrupole, boxes) < 0.02 * relative(lineMass, boxes) + 1e-6,
                 qPrintable(QString::number(relative(lineMass + quadrupole, boxes))));
    }

    void cylinderFarFromEndsIsTheInfiniteCylinder() {
        for (double length : {1e5, 1e7}) {
            const double finite =
                finiteCylinderGravity(30, 40, 500, 0.3, 100, length, length, 400, G, PI);
            const double infinite = cylinderGravity(30, 40, 500, 0.3, 100, 400, G, PI);
            QVERIFY(infinite - finite > 0);
            QVERIFY(relative(finite, infinite) < std::pow(500 / length, 2));
        }
        for (double dz : {500.0, 60.0, 0.0}) {
            QCOMPARE(finiteCylinderGravity(30, 40, dz, 0.3, 100, inf, inf, 400, G, PI),
                     cylinderGravity(30, 40, dz, 0.3, 100, 400, G, PI));
        }
    }

    // Inside the radius only the core counts, so the value is continuous at the surface and
    // zero on the axis, like the infinite cylinder's.
    void cylinderInsideIsContinuous() {
        const double R = 100;
        const double justOutside = finiteCylinderGravity(0, 300, R, 0, R, 500, 200, 400, G, PI);
        const double justInside =
            finiteCylinderGravity(0, 300, std::nextafter(R, 0.0), 0, R, 500, 200, 400, G, PI);
        QVERIFY(relative(justInside, justOutside) < 1e-12);
        QCOMPARE(finiteCylinderGravity(0, 300, 0, 0, R, 500, 200, 400, G, PI), 0.0);
        QCOMPARE(finiteCylinderGravity(0, 300, 0, 0, 0, 500, 200, 400, G, PI), 0.0);
        // Beyond both ends on the axis line: still exactly 0, never 0/0.
        QCOMPARE(finiteCylinderGravity(0, 900, 0, 0, 0, 500, 200, 400, G, PI), 0.0);
    }

    // The items map a station into the body frame: "ahead" runs along the azimuth from the
    // axis point, the section's right is the observer's right looking that way.
    void prismItemInTheBodyFrame_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        // Azimuth 90: strike along +x, the observer's right is -y.
        QTest::newRow("over the middle") << 1000.0 + 100 << 2000.0 - 40 << 60.0;
        QTest::newRow("beyond the far end, ahead") << 1000.0 + 1350 << 2000.0 + 200 << 60.0;
        QTest::newRow("beyond the near end, behind") << 1000.0 - 650 << 2000.0 + 200 << 60.0;
    }
    void prismItemInTheBodyFrame() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        PolygonPrismItem item(nullptr);
        item.setPosition({1000, 2000, 50});
        item.setAzimuth(90);
        item.setDensity(-350);
        item.setVertices(rectangle(-300, 500, -700, -200));
        item.setStrikeExtent({1200, 400});
        const Station st{-(y - 2000), x - 1000, z - 50};
        const double expected = nagyRectangle(st, -300, 500, -700, -200, 1200, 400, -350);
        QVERIFY(relative(item.getGravityEffect(x, y, z), expected) < 1e-10);
    }

    void cylinderItemInTheBodyFrame() {
        CylinderItem item(nullptr);
        item.setPosition({1000, 2000, -400});
        item.setAzimuth(90);
        item.setDensity(500);
        item.setRadius(80);
        item.setStrikeExtent({1200, 400});
        for (double along : {-650.0, 100.0, 1350.0}) {
            const double expected =
                finiteCylinderGravity(70, along, 400, 0, 80, 1200, 400, 500, G, PI);
            QVERIFY(relative(item.getGravityEffect(1000 + along, 2000 - 70, 0), expected) < 1e-12);
        }
    }

    // Back to infinite on both sides, an item computes exactly what it computed before any
    // strike length existed; the duplicate carries the lengths.
    void infiniteAgainIsTodaysValueAndDuplicatesKeepLengths() {
        PolygonPrismItem prismItem(nullptr);
        prismItem.setPosition({10, 20, 0});
        prismItem.setAzimuth(33);
        prismItem.setDensity(400);
        prismItem.setVertices(basin());
        CylinderItem cylinderItem(nullptr);
        cylinderItem.setPosition({10, 20, -300});
        cylinderItem.setAzimuth(33);
        cylinderItem.setDensity(400);
        cylinderItem.setRadius(90);
        const double prismBefore = prismItem.getGravityEffect(123, -45, 6);
        const double cylinderBefore = cylinderItem.getGravityEffect(123, -45, 6);

        prismItem.setStrikeExtent({1500, 1500});
        cylinderItem.setStrikeExtent({inf, 250});
        QVERIFY(prismItem.getGravityEffect(123, -45, 6) < prismBefore);
        QVERIFY(cylinderItem.getGravityEffect(123, -45, 6) < cylinderBefore);
        std::unique_ptr<PolygonPrismItem> prismCopy(prismItem.clone());
        std::unique_ptr<CylinderItem> cylinderCopy(cylinderItem.clone());
        QCOMPARE(prismCopy->getStrikeExtent(), StrikeExtent({1500, 1500}));
        QCOMPARE(cylinderCopy->getStrikeExtent(), StrikeExtent({inf, 250}));

        prismItem.setStrikeExtent(StrikeExtent());
        cylinderItem.setStrikeExtent(StrikeExtent());
        QCOMPARE(prismItem.getGravityEffect(123, -45, 6), prismBefore);
        QCOMPARE(cylinderItem.getGravityEffect(123, -45, 6), cylinderBefore);
    }

    void settingLengthsNotifies() {
        testsupport::CountingObserver observer;
        PolygonPrismItem prismItem(&observer);
        CylinderItem cylinderItem(&observer);
        const int before = observer.changed;
        prismItem.setStrikeExtent({1, 2});
        cylinderItem.setStrikeExtent({3, 4});
        QCOMPARE(observer.changed, before + 2);
    }

    void labels_data() {
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("label");
        QTest::newRow("2-D") << inf << inf << 0 << QString();
        QTest::newRow("2.5-D") << 1500.0 << 1500.0 << 0 << QStringLiteral("2.5-D, \u00b11 500 m");
        QTest::newRow("2.75-D") << 1200.0 << 400.0 << 0
                                << QStringLiteral("2.75-D, +1 200 / \u2212400 m");
        QTest::newRow("one side infinite")
            << inf << 12345678.4 << 0 << QStringLiteral("2.75-D, +\u221e / \u221212 345 678 m");
        QTest::newRow("short, in feet")
            << 15.24 << 0.0 << 1 << QStringLiteral("2.75-D, +50 / \u22120 ft");
    }
    void labels() {
        QFETCH(double, ahead);
        QFETCH(double, behind);
        QFETCH(int, unit);
        QFETCH(QString, label);
        ScopedDistanceUnit scoped(unit);
        QCOMPARE(strikeExtentLabel({ahead, behind}), label);
    }

    // A whole set goes through the same closed form as one station, for every split over
    // threads; a finite body must never fall back to the 2-D lanes.
    void setsEvaluateTheFiniteBodies() {
        std::vector<Point3D> at;
        for (int i = 0; i < 300; ++i)
            at.emplace_back(-3000 + 20 * i, 400 - 3 * i, 5);
        PolygonPrismItem prismItem(nullptr);
        prismItem.setAzimuth(20);
        prismItem.setDensity(-300);
        prismItem.setVertices(basin());
        prismItem.setStrikeExtent({1500, 700});
        CylinderItem cylinderItem(nullptr);
        cylinderItem.setPosition({500, 0, -600});
        cylinderItem.setAzimuth(20);
        cylinderItem.setDensity(300);
        cylinderItem.setRadius(200);
        cylinderItem.setStrikeExtent({StrikeExtent::infinite, 300});
        for (const MassItem* item : {static_cast<const MassItem*>(&prismItem),
                                     static_cast<const MassItem*>(&cylinderItem)}) {
            for (int threads : {1, 3}) {
                const std::vector<double> g = evaluateGravityEffects(*item, at, threads);
                for (std::size_t i = 0; i < at.size(); ++i)
                    QCOMPARE(g[i], item->getGravityEffect(at[i].x, at[i].y, at[i].z));
            }
        }
        const Station first{std::cos(20 * PI / 180) * -3000 - 400 * std::sin(20 * PI / 180),
                            std::sin(20 * PI / 180) * -3000 + 400 * std::cos(20 * PI / 180), 5};
        QVERIFY(relative(evaluateGravityEffects(prismItem, at, 1).front(),
                         prism(basin(), first, 1500, 700, -300)) < 1e-12);
    }

    // An undo snapshot holds the strike lengths: putting an older one back restores them.
    void snapshotsCarryTheLengths() {
        PolygonPrismItem prismItem(nullptr);
        CylinderItem cylinderItem(nullptr);
        for (MassItem* item :
             {static_cast<MassItem*>(&prismItem), static_cast<MassItem*>(&cylinderItem)}) {
            const MassItemState infinite = item->state();
            if (auto* p = dynamic_cast<PolygonPrismItem*>(item))
                p->setStrikeExtent({1200, 400});
            else
                dynamic_cast<CylinderItem*>(item)->setStrikeExtent({1200, 400});
            const MassItemState finite = item->state();
            QVERIFY(finite != infinite);
            QVERIFY(item->setState(infinite));
            QVERIFY(item->state() == infinite);
            QVERIFY(item->setState(finite));
            QVERIFY(item->state() == finite);
        }
        QCOMPARE(prismItem.getStrikeExtent(), StrikeExtent({1200, 400}));
        QCOMPARE(cylinderItem.getStrikeExtent(), StrikeExtent({1200, 400}));
    }
};

QTEST_APPLESS_MAIN(TestFiniteStrike)
#include "tst_finitestrike.moc"
