// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "core/observations/resultsformatter.h"

#include <QtTest>

namespace {
// Restores the four display units a test changes.
struct UnitsGuard {
    // Captures the units in force when the guard is built, so it must be declared before the test
    // changes them; the destructor restores both even when a failed QCOMPARE returns early.
    int g = gravityUnit, d = distanceUnit;
    ~UnitsGuard() {
        setGravityUnit(g);
        setDistanceUnit(d);
    }
};

// The expected rows print these coordinates without exponents, so 1234567 stays 1234567 in metres
// and becomes 4050416.66667 in feet.
const std::vector<Point3D> kPoints{{0, 0, 0}, {100, -2.5, 1234567}, {0.1, 0.2, 0.3}};
// The first entry is NODATA_VALUE, so the first row shows the nodata text in the emp column
// instead of a converted number.
const std::vector<double> kEmpirical{NODATA_VALUE, 4.2e-6, -1e-5};
const std::vector<double> kModeled{1e-5, 1.23456789012345e-5, 0};
} // namespace

class TestResultsFormatter : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<int>("gravity");
        QTest::addColumn<int>("distance");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("nodata");
        QTest::addColumn<QString>("expected");
        // In mGal each m/s^2 value is multiplied by 1e5: 4.2e-6 gives 0.42, and
        // 1.23456789012345e-5 gives 1.23456789012, cut to twelve significant digits.
        QTest::newRow("defaults: tab, -999999, m and mGal")
            << 1 << 0 << "\t"
            << "-999999"
            << "Gravity results for \"Line A\"\n"
               "Length unit: m\n"
               "Acceleration unit: mGal\n"
               "Nodata value: -999999\n"
               "x\ty\tz\temp\tmod\n"
               "0\t0\t0\t-999999\t1\n"
               "100\t-2.5\t1234567\t0.42\t1.23456789012\n"
               "0.1\t0.2\t0.3\t-1\t0\n";
        // Delimiter and nodata text are inserted verbatim, so empty strings run the fields of each
        // line together.
        QTest::newRow("Other: empty gives no delimiter, empty nodata")
            << 1 << 0 << ""
            << ""
            << "Gravity results for \"Line A\"\n"
               "Length unit: m\n"
               "Acceleration unit: mGal\n"
               "Nodata value: \n"
               "xyzempmod\n"
               "0001\n"
               "100-2.512345670.421.23456789012\n"
               "0.10.20.3-10\n";
        // Gravity unit 0 keeps m/s^2, which prints small values with exponents such as 1e-05;
        // distance unit 1 divides metres by 0.3048, so 100 becomes 328.083989501; "%1" must appear
        // literally, not be treated as a placeholder.
        QTest::newRow("feet and SI gravity, longer delimiter, nodata with a placeholder")
            << 0 << 1 << " ; "
            << "%1"
            << "Gravity results for \"Line A\"\n"
               "Length unit: ft\n"
               "Acceleration unit: m/s^2\n"
               "Nodata value: %1\n"
               "x ; y ; z ; emp ; mod\n"
               "0 ; 0 ; 0 ; %1 ; 1e-05\n"
               "328.083989501 ; -8.20209973753 ; 4050416.66667 ; 4.2e-06 ; 1.23456789012e-05\n"
               "0.328083989501 ; 0.656167979003 ; 0.984251968504 ; -1e-05 ; 0\n";
    }
    void text() {
        QFETCH(int, gravity);
        QFETCH(int, distance);
        QFETCH(QString, delimiter);
        QFETCH(QString, nodata);
        QFETCH(QString, expected);
        UnitsGuard guard;
        setGravityUnit(gravity);
        setDistanceUnit(distance);
        QCOMPARE(ResultsFormatter::format(QStringLiteral("Gravity results for \"Line A\""),
                                          delimiter, nodata, kPoints, kEmpirical, kModeled),
                 expected);
    }

    // With no points only the four header lines and the column heading remain, each ending in a
    // newline; a null title leaves the first line empty.
    void emptySetGivesTheHeaderLinesAlone() {
        UnitsGuard guard;
        setGravityUnit(1);
        setDistanceUnit(0);
        QCOMPARE(ResultsFormatter::format(QString(), QStringLiteral(","), QStringLiteral("NA"), {},
                                          {}, {}),
                 QStringLiteral("\nLength unit: m\nAcceleration unit: mGal\nNodata value: NA\n"
                                "x,y,z,emp,mod\n"));
    }
};

QTEST_GUILESS_MAIN(TestResultsFormatter)
#include "tst_resultsformatter.moc"
