// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/gravitykernels.h"
#include "core/model/massitemobserver.h"
#include "core/model/sphereitem.h"
#include "tests/testsupport.h"

#include <QtTest>

#include <cmath>

namespace {
// Expected values are built from this G, so the 1e-12 relative tolerance holds only if the sphere
// uses the same constant.
constexpr double G = 6.67408e-11;
constexpr double PI = 3.141592653589793;

using testsupport::CountingObserver;
} // namespace

class TestSphereItem : public QObject {
    Q_OBJECT

private slots:
    // The position is left at its default, and the rows treat the centre as the origin, so
    // stationZ is the height above the centre.
    void effect_data() {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("density");
        QTest::addColumn<double>("stationZ");
        QTest::addColumn<double>("expected");
        // 1000 m sphere of 1000 kg/m^3 whose centre is 2000 m below the station: ~7 mGal.
        const double volume = 4.0 / 3.0 * PI * 1e9;
        QTest::newRow("outside, far above")
            << 1000.0 << 1000.0 << 2000.0 << G * volume * 1000 * 2000 / 8e9;
        QTest::newRow("on the surface uses the outside formula")
            << 1000.0 << 1000.0 << 1000.0 << G * 4.0 / 3.0 * PI * 1000 * 1000;
        QTest::newRow("inside grows linearly")
            << 1000.0 << 1000.0 << 500.0 << G * 500 * 4 / 3 * PI * 1000;
        QTest::newRow("at the centre") << 1000.0 << 1000.0 << 0.0 << 0.0;
        QTest::newRow("below the centre is negative")
            << 1000.0 << 1000.0 << -2000.0 << -G * volume * 1000 * 2000 / 8e9;
        QTest::newRow("zero density") << 1000.0 << 0.0 << 3000.0 << 0.0;
        QTest::newRow("radius zero at its centre") << 0.0 << 1000.0 << 0.0 << 0.0;
    }
    void effect() {
        QFETCH(double, radius);
        QFETCH(double, density);
        QFETCH(double, stationZ);
        QFETCH(double, expected);
        SphereItem sphere(nullptr);
        sphere.setRadius(radius);
        sphere.setDensity(density);
        const double g = sphere.getGravityEffect(0, 0, stationZ);
        QVERIFY(std::isfinite(g));
        // The tolerance is relative, 1e-12, plus 1e-300, so rows that expect zero need g to be
        // zero or all but zero.
        QVERIFY2(std::fabs(g - expected) <= 1e-12 * std::fabs(expected) + 1e-300,
                 qPrintable(QString::number(g, 'g', 17)));
    }

    void sevenMilligal() {
        SphereItem sphere(nullptr);
        sphere.setRadius(1000);
        sphere.setDensity(1000);
        sphere.setPosition(Point3D(0, 0, -2000));
        // 6.99e-5 m/s² × 1e7 rounds to 699, a check to three digits; 1 mGal is 1e-5 m/s², hence
        // about 7 mGal.
        QCOMPARE(qRound(sphere.getGravityEffect(0, 0, 0) * 1e7), 699); // 6.99e-5 m/s^2
    }

    void negativeRadiusIsStoredAsItsMagnitude() {
        SphereItem sphere(nullptr);
        sphere.setRadius(-5);
        QCOMPARE(sphere.getRadius(), 5.0);
        // 4/3·π·5³ ≈ 523.6; the radius of −5 counts as 5.
        QCOMPARE(sphere.getVolume(), ((1.3333333333333333 * PI) * 5.0) * 5.0 * 5.0);
    }

    // Five geometry and state setters count as changes, name and colour as renames, each even when
    // it writes the value already there.
    void everyMutatorNotifiesEvenWithoutChange() {
        CountingObserver observer;
        SphereItem sphere(&observer);
        sphere.setRadius(0);
        sphere.setPosition(Point3D());
        sphere.setDensity(0);
        sphere.setActive(true);
        sphere.setVisible(true);
        QCOMPARE(observer.changed, 5);
        sphere.setName(QString());
        sphere.setColor(QColor(170, 170, 170));
        QCOMPARE(observer.renamed, 2);
    }

    // The clone keeps name and type, and changing its radius leaves the original at 3.
    void cloneIsIndependent() {
        CountingObserver observer;
        SphereItem sphere(&observer);
        sphere.setName(QStringLiteral("ore"));
        sphere.setRadius(3);
        const int before = observer.changed + observer.renamed;
        std::unique_ptr<SphereItem> copy(sphere.clone());
        QCOMPARE(observer.changed + observer.renamed, before); // copying tells nobody
        QCOMPARE(copy->getName(), QStringLiteral("ore"));
        QCOMPARE(copy->getTypeName(), QStringLiteral("SphereItem"));
        copy->setRadius(7);
        QCOMPARE(sphere.getRadius(), 3.0);
    }
};

QTEST_GUILESS_MAIN(TestSphereItem)
#include "tst_sphereitem.moc"
