// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/fieldevaluation.h"
#include "core/kernels/finitestrikekernels.h"
#include "core/kernels/gradientkernels.h"
#include "core/kernels/gravitykernels.h"
#include "core/kernels/kernellanes.h"
#include "fieldtestbodies.h"

#include <QtTest>

#include <quadmath.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {
constexpr double PI = 3.141592653589793;
constexpr double G = 6.67408e-11;

// True when `value` is the double nearest to `exact` (either one at an exact tie).
bool nearest(double value, __float128 exact) {
    const __float128 here = fabsq(exact - value);
    return here <= fabsq(exact - std::nextafter(value, HUGE_VAL)) &&
           here <= fabsq(exact - std::nextafter(value, -HUGE_VAL));
}

double ulpsApart(double a, double b) {
    if (a == b)
        return 0.0;
    return std::fabs(a - b) / (std::nextafter(std::fabs(a), HUGE_VAL) - std::fabs(a));
}

// A survey line across the bodies below plus the awkward spots: prism corners and edge
// points, a sphere's centre and surface, a cylinder's axis, a cloud point itself.
std::vector<Point3D> awkwardStations() {
    std::vector<Point3D> s{
        {-100, 0, -200}, {100, 0, -200}, {100, 0, -400},  // prism corners
        {0, 0, -200},    {100, 0, -300}, {-100, 0, -250}, // on a top and two side edges
        {-75, 0, -325},  {25, 0, -375},  {0, 0, -300},    // on sloping edges, inside
        {-400, 0, -200}, {400, 0, -400}, {-400, 0, -350}, // level with corners
        {0, 0, -500},    {0, 0, -450},   {0, 0, 0},       // sphere centre, on its surface
        {30, -7, -250},  {10, 0, -100},  {1e6, 0, 1e6},   // cloud points, a far station
    };
    std::mt19937 random(17);
    std::uniform_real_distribution<double> across(-3000, 3000), up(-600, 50);
    for (int i = 0; i < 52; ++i)
        s.emplace_back(across(random), 0.25 * across(random), up(random));
    return s;
}

// A prism with a horizontal top, vertical sides and two sloping edges below.
const std::vector<Point3D> prismCorners{
    {-100, -200, 0}, {100, -200, 0}, {100, -400, 0}, {-50, -350, 0}, {-100, -300, 0}};

std::vector<Point3D> cloudPoints() {
    std::vector<Point3D> p{{30, -7, -250}, {10, 0, -100}, {0, 0, 0}};
    std::mt19937 random(23);
    std::uniform_real_distribution<double> offset(-80, 80);
    for (int k = 0; k < 300; ++k)
        p.emplace_back(offset(random), offset(random), offset(random) - 300);
    return p;
}

// The awkward spots of a body ending along its strike (azimuth 0, axis point at the origin, so
// x is across the strike and y along it): prism corners, edges and the inside of the section
// on each end plane, just inside and beyond the ends, the cylinder's axis at an end, and the
// survey line above.
std::vector<Point3D> strikeEndStations(double ahead, double behind) {
    std::vector<Point3D> s = awkwardStations();
    for (double end : {ahead, -behind}) {
        if (std::isinf(end))
            continue;
        const double beyond = end + (end < 0 ? -1 : 1) * 700;
        for (double y : {end, std::nextafter(end, 0.0), beyond, 3 * end}) {
            s.insert(s.end(), {{-100, y, -200},
                               {100, y, -400},
                               {0, y, -200},
                               {-75, y, -325},
                               {0, y, -300},
                               {0, y, 0},
                               {-400, y, -200},
                               {0, y, -500},
                               {40, y, -500},
                               {0, y, -470}});
        }
    }
    return s;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

QString stationValues(std::size_t i, const Point3D& station, double got, double expected) {
    return QStringLiteral("station %1 (%2, %3, %4): %5 vs %6")
        .arg(i)
        .arg(station.x)
        .arg(station.y, 0, 'g', 17)
        .arg(station.z)
        .arg(got, 0, 'g', 17)
        .arg(expected, 0, 'g', 17);
}

// The first station whose value differs in any bit, for the failure message.
QString firstDifference(const std::vector<double>& got, const std::vector<double>& expected,
                        const std::vector<Point3D>& stations) {
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0)
            return stationValues(i, stations[i], got[i], expected[i]);
    return QString();
}

// A total field dipping north-east and a magnetisation off its direction, as remanence
// added to the induced part makes it, in a body's frame; or the vertical gradient.
TensorProjection fieldProjection(const QString& field, double scale) {
    TensorProjection p;
    p.scale = scale;
    p.verticalOnly = field == "gradient";
    const double f[3] = {0.31, 0.52, -0.795}, m[3] = {1.7, -0.45, -2.2};
    std::copy(f, f + 3, p.f);
    std::copy(m, m + 3, p.m);
    return p;
}

struct Scalar {
    static std::vector<double> sphere(const std::vector<Point3D>& st, const Point3D& c,
                                      double radius) {
        std::vector<double> g;
        const double volume = ((1.3333333333333333 * PI) * radius) * radius * radius;
        for (const Point3D& p : st)
            g.push_back(sphereGravity(p.x - c.x, p.y - c.y, p.z - c.z, radius, volume, 500, G, PI));
        return g;
    }
};
} // namespace

class TestKernelLanes : public QObject {
    Q_OBJECT

private slots:
    // The cube of a distance is the double nearest to x^1.5 over squared distances from 10 um
    // to 10^10 m, checked in 113-bit arithmetic, and never more than 1 ulp from pow.
    void powThreeHalvesIsCorrectlyRounded() {
        std::mt19937_64 random(1);
        std::uniform_real_distribution<double> exponent(-10.0, 20.0);
        int misroundedByPow = 0;
        const int samples = 1000000;
        for (int i = 0; i < samples; ++i) {
            const double x = std::pow(10.0, exponent(random));
            const double y = powThreeHalves(x);
            const __float128 q = x;
            if (!nearest(y, q * sqrtq(q)))
                QFAIL(qPrintable(QStringLiteral("misrounded at %1").arg(x, 0, 'g', 17)));
            const double byPow = std::pow(x, 1.5);
            QVERIFY2(ulpsApart(y, byPow) <= 1.0, qPrintable(QString::number(x, 'g', 17)));
            misroundedByPow += y != byPow;
        }
        qInfo("pow(x, 1.5) differs from the correctly rounded value for %d of %d inputs",
              misroundedByPow, samples);
    }

    void powThreeHalvesEdgeValues_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("one") << 1.0 << 1.0;
        QTest::newRow("exact square") << 9e6 << 2.7e10;
        // 262143^3 needs 54 bits: an exact tie, rounded to the even neighbour.
        QTest::newRow("tie") << 262143.0 * 262143.0
                             << static_cast<double>(static_cast<__float128>(262143.0) * 262143.0 *
                                                    262143.0);
        QTest::newRow("overflow") << 1e300 << static_cast<double>(HUGE_VAL);
        QTest::newRow("infinity") << static_cast<double>(HUGE_VAL) << static_cast<double>(HUGE_VAL);
    }
    void powThreeHalvesEdgeValues() {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(powThreeHalves(x), expected);
    }

    // Sphere, cylinder and cloud lanes give the scalar kernels' very bits on every instruction
    // set the machine runs, for any station count (full and partial blocks).
    void bitIdenticalToScalarKernels_data() {
        QTest::addColumn<int>("count");
        for (int count : {1, 3, 16, 17, 67})
            QTest::newRow(qPrintable(QStringLiteral("%1 stations").arg(count))) << count;
    }
    void bitIdenticalToScalarKernels() {
        QFETCH(int, count);
        std::vector<Point3D> stations = awkwardStations();
        stations.resize(static_cast<std::size_t>(count));
        const Point3D centre(0, 0, -500);
        const std::vector<double> sphere = Scalar::sphere(stations, centre, 50);
        std::vector<double> cylinder, cloud;
        const double azimuth = 33.0 / 180 * PI;
        const std::vector<Point3D> points = cloudPoints();
        for (const Point3D& p : stations) {
            cylinder.push_back(cylinderGravity(p.x - centre.x, p.y - centre.y, p.z - centre.z,
                                               azimuth, 60, -300, G, PI));
            cloud.push_back(pointCloudGravity(p.x, p.y, p.z, points.data(), points.size(), 1e6, G));
        }
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            std::vector<double> g(stations.size());
            lanes->sphere(stations.data(), g.size(), centre, 50,
                          ((1.3333333333333333 * PI) * 50) * 50 * 50, 500, G, PI, g.data());
            QVERIFY2(sameBits(g, sphere), lanes->name);
            lanes->cylinder(stations.data(), g.size(), centre, std::sin(azimuth), std::cos(azimuth),
                            60, -300, G, PI, g.data());
            QVERIFY2(sameBits(g, cylinder), lanes->name);
            lanes->cloud(stations.data(), g.size(), Point3D(), points.data(), points.size(), 1e6, G,
                         g.data());
            QVERIFY2(sameBits(g, cloud), lanes->name);
        }
    }

    // Prism lanes use SLEEF's arctangent and logarithm: within 1e-12 of the scalar kernel on
    // every instruction set, also at corners, on edges and level with corners, with the same
    // count of -999 terms.
    void prismWithinToleranceOfScalarKernel_data() {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("density");
        QTest::newRow("along north") << 0.0 << 250.0;
        QTest::newRow("oblique, negative density") << 37.5 << -400.0;
    }
    void prismWithinToleranceOfScalarKernel() {
        QFETCH(double, azimuth);
        QFETCH(double, density);
        const std::vector<Point3D> stations = awkwardStations();
        const double radians = azimuth / 180 * PI;
        const double scale = 2 * G * density;
        std::vector<double> expected;
        std::vector<int> expectedCritical;
        for (const Point3D& st : stations) {
            const double s = std::cos(radians) * st.x - st.y * std::sin(radians);
            int critical = 0;
            expected.push_back(scale * polygonEdgeSum(s, st.z, prismCorners.data(),
                                                      prismCorners.size(), PI, &critical));
            expectedCritical.push_back(critical);
        }
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            std::vector<double> g(stations.size());
            std::vector<int> critical(stations.size(), -1);
            lanes->prism(stations.data(), g.size(), Point3D(), std::sin(radians), std::cos(radians),
                         prismCorners.data(), prismCorners.size(), PI, scale, g.data(),
                         critical.data());
            for (std::size_t i = 0; i < g.size(); ++i) {
                const QString where = QStringLiteral("%1, station %2: %3 vs %4")
                                          .arg(lanes->name)
                                          .arg(i)
                                          .arg(g[i], 0, 'g', 17)
                                          .arg(expected[i], 0, 'g', 17);
                QVERIFY2(std::fabs(g[i] - expected[i]) <= 1e-12 * std::fabs(expected[i]),
                         qPrintable(where));
                QCOMPARE(critical[i], expectedCritical[i]);
            }
        }
    }

    // Bodies of finite strike length in lanes on every instruction set: the prism as the scalar
    // closed form to the bit while both ends are finite, within 1e-12 with an infinite side and
    // with the same -999 counts there; the cylinder's line mass to the very bit. The edge terms
    // of a distant station cancel to a few digits, so the far station shows any difference in
    // the functions' last bits a thousandfold.
    void finiteBodiesAgreeWithScalarKernels_data() {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        const double inf = HUGE_VAL;
        QTest::newRow("2.75-D along north") << 0.0 << 1200.0 << 400.0;
        QTest::newRow("2.5-D along north") << 0.0 << 500.0 << 500.0;
        QTest::newRow("one side of zero length") << 0.0 << 0.0 << 800.0;
        QTest::newRow("oblique, infinite ahead") << 37.5 << inf << 300.0;
        QTest::newRow("oblique, infinite behind") << -120.0 << 2000.0 << inf;
        QTest::newRow("both infinite") << 15.0 << inf << inf;
    }
    void finiteBodiesAgreeWithScalarKernels() {
        QFETCH(double, azimuth);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        const std::vector<Point3D> stations = strikeEndStations(ahead, behind);
        const bool bothFinite = std::isfinite(ahead) && std::isfinite(behind);
        const double radians = azimuth / 180 * PI;
        const double sinA = std::sin(radians), cosA = std::cos(radians);
        const Point3D axis(0, 0, -500);
        std::vector<double> prism, cylinder;
        std::vector<int> prismCritical;
        for (const Point3D& st : stations) {
            int critical = 0;
            prism.push_back(finitePrismGravity(
                cosA * st.x - st.y * sinA, st.z, sinA * st.x + cosA * st.y, prismCorners.data(),
                prismCorners.size(), ahead, behind, -350, G, PI, &critical));
            prismCritical.push_back(critical);
            cylinder.push_back(finiteCylinderGravity(st.x - axis.x, st.y - axis.y, st.z - axis.z,
                                                     radians, 40, ahead, behind, 420, G, PI));
        }
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            std::vector<double> g(stations.size());
            std::vector<int> critical(stations.size(), -1);
            lanes->finitePrism(stations.data(), g.size(), Point3D(), sinA, cosA,
                               prismCorners.data(), prismCorners.size(), ahead, behind, -350, G, PI,
                               g.data(), critical.data());
            for (std::size_t i = 0; i < g.size(); ++i) {
                const QString where =
                    QString(lanes->name) + ", " + stationValues(i, stations[i], g[i], prism[i]);
                // Both ends finite: SLEEF's arcsinh and arctangent on both sides, the same
                // bits. An infinite side adds the two-dimensional edge sum, whose logarithm and
                // arctangent are the C library's in the scalar kernel.
                if (bothFinite)
                    QVERIFY2(g[i] == prism[i], qPrintable(where));
                else
                    QVERIFY2(std::fabs(g[i] - prism[i]) <= 1e-12 * std::fabs(prism[i]),
                             qPrintable(where));
                QCOMPARE(critical[i], prismCritical[i]);
            }
            lanes->finiteCylinder(stations.data(), g.size(), axis, sinA, cosA, 40, ahead, behind,
                                  420, G, PI, g.data());
            QVERIFY2(std::memcmp(g.data(), cylinder.data(), g.size() * sizeof(double)) == 0,
                     lanes->name);
        }
    }

    // Every body's tensor projected to the vertical gradient or the total-field anomaly (a
    // magnetisation off the field's direction, as remanence gives): lanes equal the scalar
    // forms to the bit on every instruction set, on a prism's corners, edges and face planes,
    // at a sphere's centre and surface, on a cloud point, on a cylinder's axis, inside the
    // bodies, on their end planes and beyond, with sides of zero or infinite length, over
    // station counts that leave a partial block.
    void bodyFieldsEqualScalarForms_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        const double inf = HUGE_VAL;
        for (const char* field : {"gradient", "magnetic"}) {
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name, field)));
            };
            row("prism, 2.75-D along north") << "prism" << field << 0.0 << 1200.0 << 400.0;
            row("prism, 2.5-D oblique") << "prism" << field << 37.5 << 500.0 << 500.0;
            row("prism, one side of zero length") << "prism" << field << 0.0 << 0.0 << 800.0;
            row("prism, oblique, infinite ahead") << "prism" << field << 37.5 << inf << 300.0;
            row("prism, oblique, infinite behind") << "prism" << field << -120.0 << 2000.0 << inf;
            row("prism, both infinite") << "prism" << field << 15.0 << inf << inf;
            row("sphere") << "sphere" << field << 0.0 << inf << inf;
            row("cloud") << "cloud" << field << 0.0 << inf << inf;
            row("cylinder, infinite") << "cylinder" << field << 15.0 << inf << inf;
            row("cylinder, 2.75-D oblique") << "cylinder" << field << 37.5 << 1200.0 << 400.0;
            row("cylinder, one side of zero length") << "cylinder" << field << 0.0 << 0.0 << 800.0;
            row("cylinder, infinite behind") << "cylinder" << field << -120.0 << 2000.0 << inf;
        }
    }
    void bodyFieldsEqualScalarForms() {
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(double, azimuth);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        const std::vector<Point3D> stations = strikeEndStations(ahead, behind);
        const double radians = azimuth / 180 * PI;
        const double sinA = std::sin(radians), cosA = std::cos(radians);
        TensorProjection projection = fieldProjection(field, field == "gradient" ? G * 300 : 1e-7);
        if (kind == "cloud" && field == "magnetic")
            projection.outer = 2.5e3;
        // The prism's corners sit on the awkward stations; the other bodies' centre below them.
        const Point3D centre = kind == "prism" ? Point3D() : Point3D(0, 0, -500);
        const double radius = 50, volume = ((1.3333333333333333 * PI) * 50) * 50 * 50;
        const std::vector<Point3D> points = cloudPoints();
        std::vector<double> expected;
        for (const Point3D& st : stations) {
            const double dx = st.x - centre.x, dy = st.y - centre.y, dz = st.z - centre.z;
            PotentialHessian t;
            if (kind == "prism")
                t = finitePrismHessian(cosA * dx - dy * sinA, dz, sinA * dx + cosA * dy,
                                       prismCorners.data(), prismCorners.size(), ahead, behind);
            else if (kind == "sphere")
                t = sphereHessian(dx, dy, dz, radius, volume, PI);
            else if (kind == "cloud")
                t = pointCloudHessian(st.x, st.y, st.z, points.data(), points.size());
            else
                t = finiteCylinderHessian(cosA * dx - dy * sinA, dz, sinA * dx + cosA * dy, radius,
                                          ahead, behind, PI);
            expected.push_back(project(t, projection));
        }
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            std::vector<double> got(stations.size());
            if (kind == "prism")
                lanes->finitePrismField(stations.data(), got.size(), centre, sinA, cosA,
                                        prismCorners.data(), prismCorners.size(), ahead, behind,
                                        projection, got.data());
            else if (kind == "sphere")
                lanes->sphereField(stations.data(), got.size(), centre, radius, volume, PI,
                                   projection, got.data());
            else if (kind == "cloud")
                lanes->cloudField(stations.data(), got.size(), Point3D(), points.data(),
                                  points.size(), projection, got.data());
            else
                lanes->finiteCylinderField(stations.data(), got.size(), centre, sinA, cosA, radius,
                                           ahead, behind, PI, projection, got.data());
            QVERIFY2(sameBits(got, expected), qPrintable(QString(lanes->name) + ", " +
                                                         firstDifference(got, expected, stations)));
        }
    }

    // A column of every body's gradient and anomaly is the same to the bit whatever the
    // number of threads, and equals each station's own value.
    void fieldColumnsAgreeForAnyThreadCount_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("field");
        for (const char* kind :
             {"sphere", "cylinder", "cylinder2.75", "prism", "prism2.5", "prism2.75", "cloud"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 gradient").arg(kind)))
                << QString(kind) << static_cast<int>(FieldKind::gradient);
            QTest::newRow(qPrintable(QStringLiteral("%1 anomaly").arg(kind)))
                << QString(kind) << static_cast<int>(FieldKind::magnetic);
        }
    }
    void fieldColumnsAgreeForAnyThreadCount() {
        QFETCH(QString, kind);
        QFETCH(int, field);
        const auto body = fieldtestbodies::makeBody(kind);
        Magnetization m;
        m.susceptibility = 0.04;
        m.remanentIntensity = 0.7;
        m.remanentInclination = -35;
        m.remanentDeclination = 120;
        m.volumePerPoint = 2e3;
        body->setMagnetization(m);
        const EarthField earth{48000, 62, -7};
        std::vector<Point3D> stations = fieldtestbodies::stationLine(12.0, 101);
        // At and about the body's reference point: a sphere's or cloud's centre, a cylinder's
        // axis, a prism's axis point above its section; 200 m below that, inside a prism.
        const Point3D c = body->getPosition();
        for (double offset : {0.0, 30.0, -65.0, 110.0})
            stations.emplace_back(c.x + offset, c.y - offset, c.z + 0.5 * offset);
        stations.emplace_back(c.x, c.y, c.z - 200);
        std::vector<double> x, y, z;
        for (const Point3D& st : stations) {
            x.push_back(st.x);
            y.push_back(st.y);
            z.push_back(st.z);
        }
        const auto kindOfField = static_cast<FieldKind>(field);
        std::vector<double> single;
        for (const Point3D& st : stations)
            single.push_back(fieldEffect(*body, kindOfField, earth, st.x, st.y, st.z));
        for (int threads : {1, 2, 3, 4}) {
            std::vector<double> column(stations.size());
            fieldEffectColumn(*body, kindOfField, earth, x.data(), y.data(), z.data(),
                              stations.size(), column.data(), threads);
            QVERIFY2(sameBits(column, single),
                     qPrintable(QStringLiteral("%1 threads, ").arg(threads) +
                                firstDifference(column, single, stations)));
        }
    }

    // An edge term of exactly -999 is counted, on every instruction set; the edge is found
    // with each set's own logarithm.
    void prismCountsCriticalTerms() {
        for (const KernelLanes* lanes : supportedKernelLanes()) {
            double z = 999.0 * std::sqrt(std::exp(2.0) - 1.0);
            int critical = 0;
            for (int i = 0; i < 100000 && critical == 0; ++i) {
                const std::vector<Point3D> v{Point3D(-999, 0, 0), Point3D(-999, -z, 0)};
                const Point3D stations[2] = {Point3D(0, 0, 0), Point3D(0, 0, 0)};
                double g[2];
                int counts[2] = {0, 0};
                lanes->prism(stations, 2, Point3D(), 0, 1, v.data(), v.size(), PI, 1, g, counts);
                critical = counts[1];
                QCOMPARE(counts[0], counts[1]);
                z = std::nextafter(z, (i % 2) ? 1e9 : 0.0);
            }
            QVERIFY2(critical == 1, lanes->name);
        }
    }

    // The machine picks the widest set it runs; every x86-64 runs the SSE2 one.
    void widestSupportedSetIsChosen() {
        const std::vector<const KernelLanes*> supported = supportedKernelLanes();
        QVERIFY(!supported.empty());
        QCOMPARE(QString(supported.front()->name), QStringLiteral("sse2"));
        QCOMPARE(&kernelLanes(), supported.back());
        qInfo("kernel lanes: %s", kernelLanes().name);
    }
};

QTEST_GUILESS_MAIN(TestKernelLanes)
#include "tst_kernellanes.moc"
