// SPDX-License-Identifier: GPL-3.0-or-later

// The misfit of a model against one set's measurements: the figures and their one-line text.
#include "core/model/displayunits.h"
#include "core/observations/misfit.h"
#include "core/observations/offsettype.h"
#include "core/support/recentprojects.h"

#include <QDir>
#include <QtTest>

#include <cmath>

namespace {
// Saves the global gravity unit when built and sets it back when destroyed, so a failing QCOMPARE,
// which returns early, still leaves the next test with the unit it found.
struct GravityUnitGuard {
    int saved = gravityUnit;
    ~GravityUnitGuard() { setGravityUnit(saved); }
};

// The marker for a station without a measured value, in both the measured list and the results.
constexpr double N = NODATA_VALUE;
// Negative numbers in the misfit text use this minus sign character, not an ASCII hyphen.
const QString kMinus = QString(QChar(0x2212));
} // namespace

// Declares std::vector<double> as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<double>)

class TestMisfit : public QObject {
    Q_OBJECT

private slots:
    void figures_data() {
        QTest::addColumn<std::vector<double>>("measured");
        QTest::addColumn<std::vector<double>>("modeled");
        QTest::addColumn<int>("stations");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("maxAbs");
        // Residuals are measured minus modeled: 2−1=1, 0−3=−3, 5−3=2. Mean 0, rms √(14/3), largest
        // size 3.
        QTest::newRow("residuals 1, -3, 2")
            << std::vector<double>{2, 0, 5} << std::vector<double>{1, 3, 3} << 3 << 0.0
            << std::sqrt(14.0 / 3) << 3.0;
        // A station without a measured value is no residual, not a residual of 999999.
        QTest::newRow("no-data stations are left out")
            << std::vector<double>{N, 4, N} << std::vector<double>{1, 1, 1} << 1 << 3.0 << 3.0
            << 3.0;
        // With nothing measured, the figures are all zero and count no stations.
        QTest::newRow("no measured value at all")
            << std::vector<double>{N, N} << std::vector<double>{1, 2} << 0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("empty set")
            << std::vector<double>{} << std::vector<double>{} << 0 << 0.0 << 0.0 << 0.0;
        // Only index 0 has a pair, giving residual 1−0=1.
        QTest::newRow("modeled list shorter: only the pairs count")
            << std::vector<double>{1, 2, 3} << std::vector<double>{0} << 1 << 1.0 << 1.0 << 1.0;
        // −2−0=−2 and 0−1=−1: mean −1.5, rms √(5/2), and max 2, the size of −2.
        QTest::newRow("negative residuals: max is of the size")
            << std::vector<double>{-2, 0} << std::vector<double>{0, 1} << 2 << -1.5
            << std::sqrt(2.5) << 2.0;
    }
    void figures() {
        QFETCH(std::vector<double>, measured);
        QFETCH(std::vector<double>, modeled);
        QFETCH(int, stations);
        QFETCH(double, mean);
        QFETCH(double, rms);
        QFETCH(double, maxAbs);
        const Misfit m = misfitOf(measured, modeled);
        QCOMPARE(m.stations, stations);
        // A tolerance rather than equality, since sums and square roots are not exact.
        QVERIFY(std::fabs(m.mean - mean) < 1e-12);
        QVERIFY(std::fabs(m.rms - rms) < 1e-12);
        QVERIFY(std::fabs(m.maxAbs - maxAbs) < 1e-12);
    }

    void residualsPerStation() {
        // One entry per measured value: 2−1=1, no data stays no data, 5−6=−1, and 7 has no modeled
        // value, so it gives no data.
        const std::vector<double> r = residualsOf({2, N, 5, 7}, {1, 1, 6});
        QCOMPARE(r, (std::vector<double>{1, N, -1, N}));
    }

    void text_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("maxAbs");
        QTest::addColumn<int>("stations");
        QTest::addColumn<QString>("expected");
        // Unit 1 is mGal, with 1 mGal = 1e-5 m/s^2. The largest value, 2.1e-5, is 2.10 mGal; two
        // decimals give it three digits, and the same two decimals serve rms 0.82 and mean −0.03.
        QTest::newRow("mGal, three digits of the largest")
            << 1 << -3e-7 << 8.2e-6 << 2.1e-5 << 301
            << QStringLiteral("RMS 0.82 mGal · mean ") + kMinus +
                   QStringLiteral("0.03 · max 2.10 · 301 stations");
        QTest::newRow("a mean that rounds to zero has no sign")
            << 1 << -9e-21 << 1.4183e-5 << 2.76e-5 << 293
            << QStringLiteral("RMS 1.42 mGal · mean 0.00 · max 2.76 · 293 stations");
        // Unit 0 is m/s^2. 2.76e-5 needs seven decimals for three digits, 0.0000276, and rms and
        // mean use the same seven.
        QTest::newRow("m/s^2: as many decimals as the size needs")
            << 0 << 1e-7 << 1.4183e-5 << 2.76e-5 << 2
            << QStringLiteral("RMS 0.0000142 m/s^2 · mean 0.0000001 · max 0.0000276 · 2 stations");
        // 3.456e-3 m/s^2 is 345.6 mGal, which already has three digits, so it is rounded to 346
        // and no decimals are shown. One station is written without the plural s.
        QTest::newRow("large residuals lose the decimals")
            << 1 << 1.2e-3 << 1.5e-3 << 3.456e-3 << 1
            << QStringLiteral("RMS 150 mGal · mean 120 · max 346 · 1 station");
        QTest::newRow("perfect fit") << 1 << 0.0 << 0.0 << 0.0 << 5
                                     << QStringLiteral("RMS 0.00 mGal · mean 0.00 · max 0.00 · "
                                                       "5 stations");
        // Zero stations replace the figures with this sentence.
        QTest::newRow("nothing measured")
            << 1 << 0.0 << 0.0 << 0.0 << 0
            << QStringLiteral("No measured values to compare with the model");
    }
    void text() {
        QFETCH(int, unit);
        QFETCH(double, mean);
        QFETCH(double, rms);
        QFETCH(double, maxAbs);
        QFETCH(int, stations);
        QFETCH(QString, expected);
        GravityUnitGuard guard;
        // The guard is built first, so the unit set here is undone when the test ends.
        setGravityUnit(unit);
        Misfit m;
        m.stations = stations;
        m.mean = mean;
        m.rms = rms;
        m.maxAbs = maxAbs;
        QCOMPARE(misfitText(m), expected);
    }

    // File > Open Recent: most recent first, once each, at most eight.
    void recentProjects_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("after");
        const QString a = QStringLiteral("/p/a.gravproj");
        const QString b = QStringLiteral("/p/b.gravproj");
        const QString c = QStringLiteral("/p/c.gravproj");
        QTest::newRow("first project") << QStringList{} << a << QStringList{a};
        QTest::newRow("newest goes first") << QStringList{a, b} << c << QStringList{c, a, b};
        QTest::newRow("reopened moves up, not twice")
            << QStringList{a, b, c} << c << QStringList{c, a, b};
        // Paths are compared after normalising: /p/x/../b is b, which moves to the front instead
        // of being added.
        QTest::newRow("the same file by another path is one entry")
            << QStringList{a, b} << QStringLiteral("/p/x/../b.gravproj") << QStringList{b, a};
        QStringList full;
        for (int i = 0; i < 8; ++i)
            full << QStringLiteral("/p/%1.gravproj").arg(i);
        // The newly opened a goes first, followed by the seven newest of the eight; /p/7 falls
        // off.
        QStringList expected = QStringList{a} + full.mid(0, 7);
        QTest::newRow("the ninth pushes out the oldest") << full << a << expected;
    }
    void recentProjects() {
        QFETCH(QStringList, before);
        QFETCH(QString, opened);
        QFETCH(QStringList, after);
        QCOMPARE(RecentProjects::withOpened(before, opened), after);
    }

    void recentProjectRemoved() {
        const QStringList list{QStringLiteral("/p/a.gravproj"), QStringLiteral("/p/b.gravproj")};
        // /p/./a names the same file as /p/a, so it is removed.
        QCOMPARE(RecentProjects::without(list, QStringLiteral("/p/./a.gravproj")),
                 QStringList{QStringLiteral("/p/b.gravproj")});
    }
};

// A console application is enough: nothing here paints.
QTEST_GUILESS_MAIN(TestMisfit)
#include "tst_misfit.moc"
