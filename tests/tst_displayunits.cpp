// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/displayunits.h"

#include <QtTest>

class TestDisplayUnits : public QObject {
    Q_OBJECT

private slots:
    // Each test leaves a global unit code set, so resetting all four quantities to code 0 after
    // each test function keeps later tests starting from SI units whatever order they run in.
    void cleanup() {
        setDistanceUnit(0);
        setGravityUnit(0);
        setDensityUnit(0);
        setMassUnit(0);
    }

    // Each row pairs an SI value with its expected display value under one unit code. For example,
    // 0.3048 m shows as 1.0 ft, and 2670 kg/m^3 shows as 2.67 g/cm^3. Codes the module does not
    // recognise (2, -1, 7) pass values through unchanged and give placeholder labels.
    void conversions_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("si");
        QTest::addColumn<double>("display");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("quantity"); // 0 distance, 1 gravity, 2 density, 3 mass
        QTest::newRow("feet") << 1 << 0.3048 << 1.0 << "ft" << 0;
        QTest::newRow("metres") << 0 << 12.5 << 12.5 << "m" << 0;
        QTest::newRow("unknown distance code") << 2 << 12.5 << 12.5 << "DISTANCE" << 0;
        QTest::newRow("milligal") << 1 << 1e-5 << 1.0 << "mGal" << 1;
        QTest::newRow("SI gravity") << 0 << 1e-5 << 1e-5 << "m/s^2" << 1;
        QTest::newRow("unknown gravity code") << -1 << 3.0 << 3.0 << "GRAV" << 1;
        QTest::newRow("g/cm^3") << 1 << 2670.0 << 2.67 << "g/cm^3" << 2;
        QTest::newRow("unknown density code") << 7 << 5.0 << 5.0 << "DENSITY" << 2;
        QTest::newRow("pounds") << 1 << 1.0 << 2.2046226218488 << "lb" << 3;
        QTest::newRow("unknown mass code") << 2 << 5.0 << 5.0 << "mass" << 3;
    }
    void conversions() {
        QFETCH(int, code);
        QFETCH(double, si);
        QFETCH(double, display);
        QFETCH(QString, label);
        QFETCH(int, quantity);
        using Setter = void (*)(int);
        using Conv = double (*)(double);
        using Label = QString (*)();
        // These four parallel tables are indexed by the quantity column, so their order must stay
        // distance, gravity, density, mass.
        const Setter setters[] = {setDistanceUnit, setGravityUnit, setDensityUnit, setMassUnit};
        const Conv to[] = {distanceToDisplay, gravityToDisplay, densityToDisplay, massToDisplay};
        const Conv from[] = {distanceFromDisplay, gravityFromDisplay, densityFromDisplay,
                             massFromDisplay};
        const Label labels[] = {distanceUnitLabel, gravityUnitLabel, densityUnitLabel,
                                massUnitLabel};
        setters[quantity](code);
        // qFuzzyCompare is relative, so a zero value would never compare equal; no row uses zero.
        QVERIFY(qFuzzyCompare(to[quantity](si), display));
        QVERIFY(qFuzzyCompare(from[quantity](display), si));
        QCOMPARE(labels[quantity](), label);
    }

    void poundFactorsAreTheTwoConstants() {
        setMassUnit(1);
        // QCOMPARE on doubles compares fuzzily. These are the pound-to-kilogram factor and its
        // reciprocal.
        QCOMPARE(massFromDisplay(1.0), 0.45359237);
        QCOMPARE(massToDisplay(1.0), 2.2046226218488);
    }

    void scopedUnitRestores() {
        setDistanceUnit(0);
        {
            // The guard switches distances to feet only for this block. 100 ft converts back to
            // 30.48 m.
            ScopedDistanceUnit feet(1);
            QCOMPARE(distanceFromDisplay(100), 30.48);
        }
        // When the guard is destroyed, the code that was set before it (0) is back in the global.
        QCOMPARE(distanceUnit, 0);
    }
};

QTEST_GUILESS_MAIN(TestDisplayUnits)
#include "tst_displayunits.moc"
