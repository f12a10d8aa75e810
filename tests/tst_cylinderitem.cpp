// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/cylinderitem.h"
#include "core/model/massitemobserver.h"
#include "tests/testsupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {
// Gravitational constant in m^3 kg^-1 s^-2, so every expected value below is an acceleration in
// m/s^2.
constexpr double G = 6.67408e-11;
constexpr double PI = 3.141592653589793;

using testsupport::CountingObserver;

// Relative test against b; with b == 0 it becomes |a| <= 1e-300, so an expected zero accepts only
// a result that is zero or vanishingly small.
bool close(double a, double b, double relative) {
    return std::fabs(a - b) <= relative * std::fabs(b) + 1e-300;
}
} // namespace

class TestCylinderItem : public QObject {
    Q_OBJECT

private slots:
    // Station straight above (or below) the axis through the origin, axis along +y.
    void effect_data() {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("density");
        QTest::addColumn<double>("stationZ");
        QTest::addColumn<double>("expected");
        // Outside the cylinder the effect is 2 pi G rho R^2 / r; R^2 * 1000 / 1e6 equals R^2 /
        // 1000 here, about 2.10e-6 m/s^2, the 0.21 mGal of the row name.
        QTest::newRow("0.21 mGal at 1000 m above a 100 m cylinder")
            << 100.0 << 500.0 << 1000.0 << 2 * G * PI * 100 * 100 * 1000 * 500 / 1e6;
        QTest::newRow("below the axis is negative")
            << 100.0 << 500.0 << -1000.0 << -2 * G * PI * 100 * 100 * 1000 * 500 / 1e6;
        // At r = R the outside form 2 pi G rho R^2 / R and the inside form 2 pi G rho r both give
        // 2 pi G rho R.
        QTest::newRow("on the surface, both formulas agree")
            << 100.0 << 500.0 << 100.0 << 2 * G * PI * 100 * 500;
        // Inside the cross-section the effect is 2 pi G rho r, here with r = 40 m.
        QTest::newRow("inside grows linearly") << 100.0 << 500.0 << 40.0 << 2 * G * PI * 40 * 500;
        QTest::newRow("on the axis") << 100.0 << 500.0 << 0.0 << 0.0;
        // Radius and distance both zero: the result must be a finite 0, which the isfinite check
        // in effect() enforces.
        QTest::newRow("radius 0 on its axis is 0, not 0/0") << 0.0 << 500.0 << 0.0 << 0.0;
        // The expected value equals the +100 row, so the sign of the radius has no effect on the
        // result.
        QTest::newRow("negative radius acts like its magnitude")
            << -100.0 << 500.0 << 1000.0 << 2 * G * PI * 100 * 100 * 1000 * 500 / 1e6;
    }
    void effect() {
        QFETCH(double, radius);
        QFETCH(double, density);
        QFETCH(double, stationZ);
        QFETCH(double, expected);
        CylinderItem cylinder(nullptr);
        cylinder.setRadius(radius);
        cylinder.setDensity(density);
        const double g = cylinder.getGravityEffect(0, 0, stationZ);
        // Checked first so that a NaN from 0/0 fails here rather than as a mismatched number.
        QVERIFY(std::isfinite(g));
        QVERIFY2(close(g, expected, 1e-12), qPrintable(QString::number(g, 'g', 17)));
    }

    void twentyOneHundredthsOfAMilligal() {
        CylinderItem cylinder(nullptr);
        cylinder.setRadius(100);
        cylinder.setDensity(500);
        cylinder.setPosition(Point3D(0, 0, -1000));
        // m/s^2 times 1e5 gives mGal and times 100 hundredths of a mGal: 2.097e-6 becomes 20.97,
        // which rounds to 21.
        QCOMPARE(qRound(cylinder.getGravityEffect(0, 0, 0) * 1e5 * 100), 21); // 0.21 mGal
    }

    // Only the distance from the axis counts: a shift along the azimuth changes nothing,
    // a shift across it does.
    void alongAxisInvariance_data() {
        QTest::addColumn<double>("azimuth");
        QTest::newRow("north") << 0.0;
        QTest::newRow("east") << 90.0;
        QTest::newRow("oblique") << 37.0;
        QTest::newRow("beyond a full turn") << 400.0;
    }
    void alongAxisInvariance() {
        QFETCH(double, azimuth);
        CylinderItem cylinder(nullptr);
        cylinder.setPosition(Point3D(120, -40, -300));
        cylinder.setRadius(80);
        cylinder.setDensity(2670);
        cylinder.setAzimuth(azimuth);
        // (sin t, cos t) is the unit step along the axis, so azimuth 0 runs along +y and 90 along
        // +x.
        const double t = azimuth / 180 * PI;
        const double g0 = cylinder.getGravityEffect(10, 20, 5);
        // Shifts of up to 100 km along the axis must leave the effect unchanged to 1e-9, so the
        // cylinder here acts as unbounded along its axis.
        for (double shift : {-5000.0, -1.0, 250.0, 1e5}) {
            const double g =
                cylinder.getGravityEffect(10 + shift * std::sin(t), 20 + shift * std::cos(t), 5);
            QVERIFY2(close(g, g0, 1e-9), qPrintable(QString::number(shift)));
        }
        // (cos t, -sin t) is perpendicular to the axis, so this 100 m step changes the distance
        // from the axis and must change the effect by more than 0.1 %.
        const double across =
            cylinder.getGravityEffect(10 + 100 * std::cos(t), 20 - 100 * std::sin(t), 5);
        QVERIFY(!close(across, g0, 1e-3));
    }

    void azimuthIsStoredUnnormalised() {
        CylinderItem cylinder(nullptr);
        cylinder.setAzimuth(90);
        QCOMPARE(cylinder.getAzimuth(), 90.0);
        QCOMPARE(cylinder.getAzimuthRadians(), 90.0 / 180 * PI);
        cylinder.setAzimuth(400);
        QCOMPARE(cylinder.getAzimuth(), 400.0);
        cylinder.setRadius(50);
        cylinder.setDensity(1000);
        // 400 and 40 degrees differ by exactly one turn, so the effects at the same station must
        // agree to 1e-12.
        const double g400 = cylinder.getGravityEffect(70, 30, 100);
        cylinder.setAzimuth(40);
        QVERIFY(close(cylinder.getGravityEffect(70, 30, 100), g400, 1e-12));
    }

    void everyMutatorNotifiesAndCloneIsIndependent() {
        CountingObserver observer;
        CylinderItem cylinder(&observer);
        QCOMPARE(cylinder.getTypeName(), QStringLiteral("CylinderItem"));
        cylinder.setPosition(Point3D(1, 2, 3));
        cylinder.setAzimuth(0);
        cylinder.setRadius(-4);
        QCOMPARE(cylinder.getRadius(), -4.0); // stored as given
        // Three setter calls give three notifications; the type-name query sends none.
        QCOMPARE(observer.changed, 3);
        // The clone is owned by the unique_ptr; cloning sends no notification, so the count stays
        // at 3.
        std::unique_ptr<CylinderItem> copy(cylinder.clone());
        QCOMPARE(observer.changed, 3);
        QCOMPARE(copy->getPosition(), Point3D(1, 2, 3));
        QCOMPARE(copy->getRadius(), -4.0);
        // Changing the copy leaves the original's azimuth at 0, so the copy holds its own state.
        copy->setAzimuth(30);
        QCOMPARE(cylinder.getAzimuth(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestCylinderItem)
#include "tst_cylinderitem.moc"
