// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/fieldevaluation.h"
#include "core/kernels/gradientkernels.h"
#include "tests/fieldtestbodies.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace fieldtestbodies;
// Registers Point3D with Qt's meta-type system so that QTest data columns can hold it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(Point3D)

namespace {
// The sphere's closed form is built with this constant and checked at a relative tolerance of
// 1e-13. The GMT comparison also divides by it to move the kernel's result onto GMT's constant.
constexpr double G = 6.67408e-11;
// Passed to every fieldEffect and fieldEffectColumn call in this file. Only the gravity and
// gradient kinds are evaluated here.
const EarthField noField;

// Goes through the shared field entry point rather than a body method. The single-station result
// is therefore the same one that fieldEffectColumn is checked against bit for bit.
double tzz(const MassItem& body, const Point3D& st) {
    return fieldEffect(body, FieldKind::gradient, noField, st.x, st.y, st.z);
}

// -d gz / dz by a central difference of the gravity kernels, the independent route to Tzz.
double differencedGravity(const MassItem& body, const Point3D& st, double step) {
    // Samples gz a step above and a step below the station. Subtracting above from below gives the
    // minus sign. With step 0.05 the difference is divided by 0.1. A central difference like this
    // has an error that shrinks with the square of the step.
    const double above = body.getGravityEffect(st.x, st.y, st.z + step);
    const double below = body.getGravityEffect(st.x, st.y, st.z - step);
    return (below - above) / (2 * step);
}

// Returns 0 for an empty vector. Callers use it as the scale of absolute tolerances, so stations
// where the field is near zero are not held to an unreachable relative bound.
double largestMagnitude(const std::vector<double>& values) {
    double m = 0.0;
    for (double v : values)
        m = std::max(m, std::fabs(v));
    return m;
}
} // namespace

// QtTest runs each slot once per row that its _data companion adds, with the columns read back by
// QFETCH.
class TestGradientKernels : public QObject {
    Q_OBJECT

private slots:
    void sphereMatchesItsClosedForm_data();
    void sphereMatchesItsClosedForm();
    void everyKindIsTheDerivativeOfItsGravity_data();
    void everyKindIsTheDerivativeOfItsGravity();
    void finiteStrikeTendsToTwoDimensions_data();
    void finiteStrikeTendsToTwoDimensions();
    void gravityRoutesToTheGravityKernels_data();
    void gravityRoutesToTheGravityKernels();
    void columnEqualsSingleStations_data();
    void columnEqualsSingleStations();
    void insideTraceIsMinusFourPi();
    void polygonsMatchGmtTalwani2d_data();
    void polygonsMatchGmtTalwani2d();
};

// The rows cover both signs of Tzz: a station straight over the centre is positive. Stations level
// with the centre (dz = 0) have 2 dz^2 - dx^2 - dy^2 < 0.
void TestGradientKernels::sphereMatchesItsClosedForm_data() {
    QTest::addColumn<Point3D>("station");
    QTest::newRow("straight above") << Point3D(60, -40, 0);
    QTest::newRow("beside, negative lobe") << Point3D(900, -40, -320);
    QTest::newRow("oblique airborne") << Point3D(-410, 230, 350);
    QTest::newRow("on the surface's level, off to the side") << Point3D(60, 70, -320);
}

// Tzz = G m (2 dz^2 - dx^2 - dy^2) / r^5: positive straight above a denser sphere.
void TestGradientKernels::sphereMatchesItsClosedForm() {
    QFETCH(Point3D, station);
    const auto body = makeBody("sphere", 2500);
    const auto* sphere = static_cast<const SphereItem*>(body.get());
    // The offsets put the fixture sphere's centre at (60, -40, -320). For the first row dx = dy =
    // 0 and dz = 320, so expected reduces to 2 G m / 320^3.
    const double dx = station.x - 60, dy = station.y + 40, dz = station.z + 320;
    const double r2 = dx * dx + dy * dy + dz * dz;
    // 2500 is the same density given to makeBody, so mass is the body's own.
    const double mass = sphere->getVolume() * 2500;
    const double expected =
        G * mass * (2 * dz * dz - dx * dx - dy * dy) / (r2 * r2 * std::sqrt(r2));
    const double got = tzz(*body, station);
    // The bound is relative to the expected value. Printing with 17 significant digits shows every
    // differing bit on failure.
    QVERIFY2(std::fabs(got - expected) <= 1e-13 * std::fabs(expected),
             qPrintable(QString("%1 vs %2").arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    // The sign is only asserted for the station exactly over the centre. Other rows rely on the
    // value comparison alone.
    if (dx == 0 && dy == 0)
        QVERIFY(got > 0);
}

// Every kind is tried once on the ground (height 0) and once airborne (250). Each row name joins
// the kind and the level.
void TestGradientKernels::everyKindIsTheDerivativeOfItsGravity_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("height");
    for (const char* kind : {"sphere", "cylinder", "cylinder2.5", "cylinder2.75", "prism",
                             "prism2.5", "prism2.75", "cloud"}) {
        QTest::newRow(qPrintable(QString("%1, ground").arg(kind))) << QString(kind) << 0.0;
        QTest::newRow(qPrintable(QString("%1, airborne").arg(kind))) << QString(kind) << 250.0;
    }
}

// The gradient kernels and the gravity kernels are derived apart; the vertical derivative of
// the one must be the other for every kind, sign included.
void TestGradientKernels::everyKindIsTheDerivativeOfItsGravity() {
    QFETCH(QString, kind);
    QFETCH(double, height);
    const auto body = makeBody(kind);
    const std::vector<Point3D> stations = stationLine(height);
    std::vector<double> got, expected;
    for (const Point3D& st : stations) {
        got.push_back(tzz(*body, st));
        // A step of 0.05 along z is small enough for the difference to reach 1e-6 of the largest
        // value on the line.
        expected.push_back(differencedGravity(*body, st, 0.05));
    }
    // A single scale for the whole line makes the bound absolute. Stations where Tzz crosses zero
    // are compared with the same tolerance as the peak.
    const double scale = largestMagnitude(expected);
    // Without this, a body with no field at all would pass trivially, since both sides would be
    // near zero.
    QVERIFY(scale > 1e-10);
    for (std::size_t i = 0; i < stations.size(); ++i)
        QVERIFY2(std::fabs(got[i] - expected[i]) <= 1e-6 * scale,
                 qPrintable(QString("station %1: %2 vs %3 (scale %4)")
                                .arg(i)
                                .arg(got[i], 0, 'g', 12)
                                .arg(expected[i], 0, 'g', 12)
                                .arg(scale)));
}

// Airborne is only tried for the prism. The cylinder row checks the ground only.
void TestGradientKernels::finiteStrikeTendsToTwoDimensions_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("height");
    QTest::newRow("prism, ground") << "prism" << 0.0;
    QTest::newRow("prism, airborne") << "prism" << 300.0;
    QTest::newRow("cylinder, ground") << "cylinder" << 0.0;
}

// Ever longer bodies approach the two-dimensional kernel as (section / length)^2.
void TestGradientKernels::finiteStrikeTendsToTwoDimensions() {
    QFETCH(QString, kind);
    QFETCH(double, height);
    // twoD never gets a strike extent, so it keeps the body's default. The GMT test below uses
    // that default for its 2-D case. finite is given a new extent on each pass.
    const auto twoD = makeBody(kind);
    const auto finite = makeBody(kind);
    const std::vector<Point3D> stations = stationLine(height, 9);
    // Starting at HUGE_VAL lets the first length pass the monotonic check whatever its error.
    double previous = HUGE_VAL;
    for (double length : {1e4, 1e5, 1e6}) {
        // The prism gets an uneven extent (0.7 of the length behind). This also exercises the
        // asymmetric case. The cylinder's extent is symmetric.
        if (auto prism = dynamic_cast<PolygonPrismItem*>(finite.get()))
            prism->setStrikeExtent(StrikeExtent{length, length * 0.7});
        else
            static_cast<CylinderItem*>(finite.get())->setStrikeExtent(StrikeExtent{length, length});
        double worst = 0.0, scale = 0.0;
        for (const Point3D& st : stations) {
            const double a = tzz(*twoD, st), b = tzz(*finite, st);
            worst = std::max(worst, std::fabs(a - b));
            scale = std::max(scale, std::fabs(a));
        }
        // The bound falls with the square of the ratio. At length 1e4 the ratio is 1 and the bound
        // is 1e-2 of the scale. At 1e5 it is 1e-4, and at 1e6 it is 1e-6. The 1e-12 term leaves
        // room for rounding once the finite body is almost 2-D.
        const double ratio = 1e4 / length;
        QVERIFY2(worst <= 1e-2 * scale * ratio * ratio + 1e-12 * scale,
                 qPrintable(QString("length %1: %2 of %3").arg(length).arg(worst).arg(scale)));
        // The error must never grow as the body gets longer.
        QVERIFY(worst <= previous);
        previous = worst;
    }
}

void TestGradientKernels::gravityRoutesToTheGravityKernels_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"sphere", "cylinder2.75", "prism", "prism2.5", "cloud"})
        QTest::newRow(kind) << QString(kind);
}

// gz through the field entry points is getGravityEffect to the bit, one station or a column.
void TestGradientKernels::gravityRoutesToTheGravityKernels() {
    QFETCH(QString, kind);
    const auto body = makeBody(kind);
    // The stations are split into three coordinate arrays because fieldEffectColumn takes separate
    // x, y and z pointers plus a count.
    const std::vector<Point3D> stations = stationLine(120.0, 21);
    std::vector<double> x, y, z;
    for (const Point3D& st : stations) {
        x.push_back(st.x);
        y.push_back(st.y);
        z.push_back(st.z);
    }
    // The output is preallocated to the station count. fieldEffectColumn writes into it through a
    // raw pointer.
    std::vector<double> column(stations.size());
    fieldEffectColumn(*body, FieldKind::gravity, noField, x.data(), y.data(), z.data(),
                      stations.size(), column.data());
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const double g = body->getGravityEffect(x[i], y[i], z[i]);
        // QCOMPARE on doubles is a fuzzy comparison. The memcmp below demands identical bits from
        // the column path, including the sign of a zero result.
        QCOMPARE(fieldEffect(*body, FieldKind::gravity, noField, x[i], y[i], z[i]), g);
        QVERIFY(std::memcmp(&column[i], &g, sizeof g) == 0);
    }
}

void TestGradientKernels::columnEqualsSingleStations_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"sphere", "cylinder", "cylinder2.75", "prism", "prism2.75", "cloud"})
        QTest::newRow(kind) << QString(kind);
}

void TestGradientKernels::columnEqualsSingleStations() {
    QFETCH(QString, kind);
    const auto body = makeBody(kind);
    // These stations sit at -20, below the level used by the other line tests.
    const std::vector<Point3D> stations = stationLine(-20.0, 37);
    std::vector<double> x, y, z;
    for (const Point3D& st : stations) {
        x.push_back(st.x);
        y.push_back(st.y);
        z.push_back(st.z);
    }
    std::vector<double> column(stations.size());
    fieldEffectColumn(*body, FieldKind::gradient, noField, x.data(), y.data(), z.data(),
                      stations.size(), column.data());
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const double one = tzz(*body, stations[i]);
        // Bitwise equality requires the column path to round exactly as the one-station path does,
        // not just to agree closely.
        QVERIFY2(std::memcmp(&column[i], &one, sizeof one) == 0,
                 qPrintable(QString("station %1: %2 vs %3").arg(i).arg(column[i]).arg(one)));
    }
}

// Poisson's equation: inside the body the tensor's trace is -4 pi, outside 0; the end faces
// of a finite prism carry the difference.
void TestGradientKernels::insideTraceIsMinusFourPi() {
    const std::vector<Point3D> corners = pentagon();
    const double pi = 3.141592653589793;
    // The sum of the Hessian's diagonal is the Laplacian of the potential. Comparing it with -4 pi
    // (no G, no density) means the Hessian is per unit of both.
    const auto trace = [](const PotentialHessian& t) { return t.t11 + t.t22 + t.t33; };
    // The last two arguments are the extents along strike. 30 lies between -300 and 400, so the
    // station is inside the body. Moving to 500 (next call) puts it past the 400 end. Moving x to
    // 400 (the call after) takes it out of the cross-section.
    const PotentialHessian inside =
        finitePrismHessian(0.0, -200.0, 30.0, corners.data(), corners.size(), 400, 300);
    QVERIFY(std::fabs(trace(inside) + 4 * pi) < 1e-12);
    const PotentialHessian beyondEnd =
        finitePrismHessian(0.0, -200.0, 500.0, corners.data(), corners.size(), 400, 300);
    QVERIFY(std::fabs(trace(beyondEnd)) < 1e-12);
    const PotentialHessian outside =
        finitePrismHessian(400.0, -200.0, 30.0, corners.data(), corners.size(), 400, 300);
    QVERIFY(std::fabs(trace(outside)) < 1e-12);
    // The 2-D polygon kernel at the same inside point must also give -4 pi, since it has no end
    // faces.
    QVERIFY(std::fabs(trace(polygonHessian(0.0, -200.0, corners.data(), corners.size())) + 4 * pi) <
            1e-12);
}

void TestGradientKernels::polygonsMatchGmtTalwani2d_data() {
    QTest::addColumn<double>("ahead");
    QTest::addColumn<double>("behind");
    // HUGE_VAL in ahead marks the 2-D case: the test checks ahead with std::isinf and never sets a
    // strike extent then.
    QTest::newRow("2-D") << HUGE_VAL << HUGE_VAL;
    QTest::newRow("2.5-D") << 800.0 << 800.0;
    QTest::newRow("2.75-D") << 1500.0 << 350.0;
}

// GMT's talwani2d: -Fv gives Tzz in Eotvos for 2-D bodies; a finite strike it knows for the
// free-air anomaly only, so there Tzz is its anomaly differenced between two levels. GMT's G
// is 6.6743e-11; its values are rescaled to ours.
void TestGradientKernels::polygonsMatchGmtTalwani2d() {
    QFETCH(double, ahead);
    QFETCH(double, behind);
    // The test is skipped rather than failed when no gmt executable is on the search path.
    const QString gmt = QStandardPaths::findExecutable("gmt");
    if (gmt.isEmpty())
        QSKIP("GMT is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<Point3D> corners = pentagon();
    const double density = 2100.0, depthOfAxis = 40.0;
    QFile model(dir.filePath("model.txt"));
    QVERIFY(model.open(QIODevice::WriteOnly | QIODevice::Text));
    // The model file holds one polygon: a ">" header, then x and depth per vertex. Depth is
    // positive down, so a vertex at y = -50 with the axis at depth 40 is written as 90.
    QByteArray text = ">\n";
    for (const Point3D& c : corners)
        text += QByteArray::number(c.x, 'g', 17) + " " +
                QByteArray::number(depthOfAxis - c.y, 'g', 17) + "\n";
    model.write(text);
    model.close();
    const bool twoD = std::isinf(ahead);
    // The 1 m level step for differencing GMT's anomaly in the finite-strike cases.
    const double step = 1.0;
    // Runs talwani2d on the model for the profile xs at one observation level. It returns the
    // second column of each output line. Lines with fewer than two fields, such as the trailing
    // empty one, are skipped. %.17g keeps every digit of GMT's output.
    const auto runGmt = [&](double level, const QString& xs) {
        QStringList args{"talwani2d", model.fileName(), "-D" + QString::number(density), "-T" + xs,
                         "--FORMAT_FLOAT_OUT=%.17g"};
        if (twoD)
            args << "-Fv"
                 << "-Z" + QString::number(level, 'g', 17);
        else
            args << "-Z" + QString::number(level, 'g', 17) + "/" + QString::number(-behind) + "/" +
                        QString::number(ahead);
        QProcess process;
        process.start(gmt, args);
        // The run is given up to 60 seconds. A process that fails to produce output leaves values
        // short, which the size check below catches.
        process.waitForFinished(60000);
        std::vector<double> values;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2)
                values.push_back(fields[1].toDouble());
        }
        return values;
    };
    const QString xs = "-1500/1500/125";
    const double level = -150.0; // 150 m above the axis point, depth positive down
    std::vector<double> reference;
    if (twoD) {
        for (double v : runGmt(level, xs))
            reference.push_back(v * 1e-9);
    } else {
        // Depth grows downward, so level - step is the higher level. down minus up over 2 m is the
        // anomaly's rate with depth, which is -dgz/dz. The factor 1e-5 turns mGal into m/s^2.
        const std::vector<double> up = runGmt(level - step, xs);
        const std::vector<double> down = runGmt(level + step, xs);
        QCOMPARE(up.size(), down.size());
        for (std::size_t i = 0; i < up.size(); ++i)
            reference.push_back((down[i] - up[i]) * 1e-5 / (2 * step));
    }
    // -1500 to 1500 in steps of 125 gives 3000 / 125 + 1 = 25 stations.
    QCOMPARE(reference.size(), std::size_t(25));

    PolygonPrismItem prism(nullptr);
    prism.setVertices(corners);
    // The prism is lowered by depthOfAxis so that its vertices match the depths written to the
    // model file.
    prism.setPosition(Point3D(0, 0, -depthOfAxis));
    prism.setDensity(density);
    if (!twoD)
        prism.setStrikeExtent(StrikeExtent{ahead, behind});
    const double gmtG = 6.6743e-11;
    const double scale = largestMagnitude(reference);
    for (std::size_t i = 0; i < reference.size(); ++i) {
        // Rebuilds the x of GMT's i-th output station from the same -T range instead of reading it
        // back.
        const double x = -1500.0 + 125.0 * static_cast<double>(i);
        // The station is at z = 150, that is depth -150 (level). Multiplying by gmtG / G expresses
        // the kernel's value with GMT's constant.
        const double got = tzz(prism, Point3D(x, 0, -level)) * gmtG / G;
        // The differenced reference inherits the error of a 1 m central difference, so it gets a
        // looser bound than GMT's direct Tzz.
        const double tolerance = twoD ? 1e-9 * scale : 1e-5 * scale;
        QVERIFY2(std::fabs(got - reference[i]) <= tolerance,
                 qPrintable(QString("x %1: %2 vs GMT %3")
                                .arg(x)
                                .arg(got, 0, 'g', 12)
                                .arg(reference[i], 0, 'g', 12)));
    }
}

QTEST_GUILESS_MAIN(TestGradientKernels)
#include "tst_gradientkernels.moc"
