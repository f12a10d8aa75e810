// SPDX-License-Identifier: GPL-3.0-or-later

// Pixel and tick arithmetic of cross sections, without any widget.
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "core/section/axisticks.h"
#include "core/section/polylinethinner.h"
#include "core/section/profilemapping.h"
#include "core/section/sectiongeometry.h"
#include "gui/crosssection/picturefile.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Quiet NaN for the data rows: each row that uses it expects the code under test to refuse the
// value or still give a finite result, never to pass the NaN on.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positive infinity, used like kNaN where a factor, interval or coordinate is unusable.
const double kInf = std::numeric_limits<double>::infinity();

// Distance from p to the segment a-b.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    // Projects p onto the line through a and b and clamps the parameter t to 0..1, so the nearest
    // point stays on the segment. Example: a (0,0), b (10,0), p (15,3) gives t = 150/100 = 1.5,
    // clamped to 1, nearest (10,0), distance hypot(5,3) ≈ 5.83. When a equals b, length2 is 0 and
    // t falls back to 0, so the distance is to a and nothing is divided by zero.
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t =
        length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Polylines along x with n points, in a few shapes a profile takes.
std::vector<QPointF> shapedPolyline(const QString& shape, int n) {
    std::vector<QPointF> points;
    // A fixed seed makes the "noisy" shape the same on every run, so its mostKept bound and its
    // thinning rows stay reproducible.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-3, 3);
    for (int i = 0; i < n; ++i) {
        // x runs from 100 up to just below 500 because i/n stays under 1. That spans 400 pixel
        // columns: 400 points give one per column, 1600 give four and 4000 give ten.
        const double x = 100 + 400.0 * i / n;
        double y = 150;
        // Names not matched here, such as "flat", keep y at 150 and give a straight line. "smooth"
        // is a dip of depth 80 centred at x 300 with half-width 30 (900 = 30²): y is 70 at x 300
        // and 110 at x 330.
        if (shape == "smooth")
            y = 150 - 80 / (1 + (x - 300) * (x - 300) / 900);
        else if (shape == "noisy")
            y = 150 + noise(random);
        else if (shape == "steps")
            y = 150 + 20 * std::floor(x / 37);
        else if (shape == "spike")
            y = i == n / 2 ? 20 : 150;
        points.emplace_back(x, y);
    }
    // Replaces whatever the loop built, whatever n is. x goes 0, 10, 20, 12, 5, so the line turns
    // back and re-enters columns it has already passed.
    if (shape == "back and forth") // out along a line and back part of the way
        points = {{0, 0}, {10, 10}, {20, 20}, {12, 12}, {5, 5}};
    return points;
}

// Sets only the two end points; every other SectionGeometry field keeps the value the type gives
// it by default.
SectionGeometry line(double x1, double y1, double x2, double y2) {
    SectionGeometry g;
    g.x1 = x1;
    g.y1 = y1;
    g.x2 = x2;
    g.y2 = y2;
    return g;
}

// A scene 620 pixels wide with the usual margins shows 500 pixels for 0..100 m: 5 px per m.
SectionGeometry fivePixelsPerMetre() {
    // The pixel tests expect s 0 at x 100 and s 100 at x 600, so 100 m of range fill 500 pixels of
    // the 620 wide scene.
    SectionGeometry g = line(0, 0, 100, 0);
    g.xmin = 0;
    g.xmax = 100;
    g.sceneWidth = 620;
    return g;
}

// Exact equality is tried first, so equal infinities and two zeros pass. Otherwise the difference
// may be at most 1e-12 of |b|, so a b of zero needs an exact match, and NaN never matches.
bool sameDouble(double a, double b) {
    return a == b || std::fabs(a - b) <= 1e-12 * std::fabs(b);
}

} // namespace

// Calls the free section, tick, label, file name and thinning functions and the SectionGeometry
// and ProfileMapping methods directly on plain values, without creating a window.
class TestSectionMaths : public QObject {
    Q_OBJECT

private slots:
    // Several rows switch the global distance unit (xTickInterval sets it per row). Resetting both
    // units after every test keeps a unit chosen in one row from changing the results of later
    // tests.
    void cleanup() {
        setDistanceUnit(0);
        setGravityUnit(0);
    }

    void alongLineDistance_data() {
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("y1");
        QTest::addColumn<double>("x2");
        QTest::addColumn<double>("y2");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("expected");
        // A point on the line, 30 m from the start, is 30 m along.
        QTest::newRow("on the line") << 0.0 << 0.0 << 100.0 << 0.0 << 30.0 << 0.0 << 30.0;
        // The 5000 m sideways offset is dropped: only the foot of the perpendicular counts.
        QTest::newRow("off the line projects perpendicularly")
            << 0.0 << 0.0 << 100.0 << 0.0 << 30.0 << 5000.0 << 30.0;
        // Distances are signed: a point behind the start gives a negative value instead of being
        // clamped to 0.
        QTest::newRow("before the start is negative")
            << 0.0 << 0.0 << 100.0 << 0.0 << -10.0 << 5.0 << -10.0;
        QTest::newRow("beyond the end exceeds the length")
            << 0.0 << 0.0 << 100.0 << 0.0 << 150.0 << -3.0 << 150.0;
        // A 3-4-5 triangle: the end point (3,4) of a line from the origin is 5 along, the line's
        // length.
        QTest::newRow("diagonal end point is the length")
            << 0.0 << 0.0 << 3.0 << 4.0 << 3.0 << 4.0 << 5.0;
        // Distance is measured from the first end point (100,0), so x 30 lies 70 along.
        QTest::newRow("reversed line") << 100.0 << 0.0 << 0.0 << 0.0 << 30.0 << 0.0 << 70.0;
        // Single precision: 0.1 m is not representable and comes back as the float value.
        QTest::newRow("single precision")
            << 0.0 << 0.0 << 1.0 << 0.0 << 0.1 << 0.0 << static_cast<double>(0.1f);
        // Differences are formed in double before rounding, so large map coordinates keep
        // their small offsets.
        QTest::newRow("large coordinates keep centimetres")
            << 500000.25 << 4000000.0 << 500100.25 << 4000000.0 << 500000.5 << 4000000.0 << 0.25;
        // Coincident end points have no direction; the test expects 0 instead of a NaN from
        // dividing by a zero length.
        QTest::newRow("coincident end points give zero")
            << 5.0 << 5.0 << 5.0 << 5.0 << 10.0 << 10.0 << 0.0;
    }
    void alongLineDistance() {
        QFETCH(double, x1);
        QFETCH(double, y1);
        QFETCH(double, x2);
        QFETCH(double, y2);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, expected);
        // Each row builds a fresh line from its four end point values and measures one point on
        // it.
        const double s = line(x1, y1, x2, y2).alongLineDistance(x, y);
        QCOMPARE(s, expected);
    }

    void pixelMapping_data() {
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("z");
        QTest::addColumn<QPointF>("pixel");
        // realzoffset 8 m lies on the top margin row 25.
        QTest::newRow("start at realzoffset") << 0.0 << 8.0 << QPointF(100, 25);
        // 100 + 5·10 = 150 across; 2 m below realzoffset is 25 + 5·2 = 35 down.
        QTest::newRow("10 m along, 2 m deeper") << 10.0 << 6.0 << QPointF(150, 35);
        QTest::newRow("end of range") << 100.0 << 8.0 << QPointF(600, 25);
        // −4 m gives 100 − 20 = 80, left of the margin; z 10 is 2 m above realzoffset, so 25 − 10
        // = 15, above the top margin row. Points outside the drawing still map linearly.
        QTest::newRow("left of the start") << -4.0 << 10.0 << QPointF(80, 15);
    }
    void pixelMapping() {
        QFETCH(double, s);
        QFETCH(double, z);
        QFETCH(QPointF, pixel);
        // Maps forward, then back with pixelToSection, and expects the section point again within
        // 1e-9.
        const SectionGeometry g = fivePixelsPerMetre();
        QCOMPARE(g.sectionToPixel(s, z), pixel);
        const QPointF back = g.pixelToSection(pixel.x(), pixel.y());
        QVERIFY(std::fabs(back.x() - s) < 1e-9);
        QVERIFY(std::fabs(back.y() - z) < 1e-9);
    }

    void lengths() {
        const SectionGeometry g = fivePixelsPerMetre();
        // At 5 px per m, 5 m is 25 px and 50 px is 10 m; a negative length keeps its sign (−4 m is
        // −20 px).
        QCOMPARE(g.lengthToPixels(5.0), 25.0);
        QCOMPARE(g.pixelsToLength(50.0), 10.0);
        QCOMPARE(g.lengthToPixels(-4.0), -20.0);
    }

    // Coincident end points, an empty x range, a window narrower than its margins and NaN
    // stored values: the mapping stays finite where its inputs are finite and never divides
    // by zero.
    void degenerateGeometry_data() {
        QTest::addColumn<double>("xmin");
        QTest::addColumn<double>("xmax");
        QTest::addColumn<int>("sceneWidth");
        // xmin equals xmax, so the shown span is zero.
        QTest::newRow("empty x range") << 0.0 << 0.0 << 620;
        QTest::newRow("reversed x range") << 10.0 << 0.0 << 620;
        // The NaN sits in the stored range, not in the point being mapped.
        QTest::newRow("NaN x range") << 0.0 << kNaN << 620;
        // 50 px is less than the 100 px left margin alone.
        QTest::newRow("scene narrower than the margins") << 0.0 << 100.0 << 50;
        QTest::newRow("zero width scene") << 0.0 << 100.0 << 0;
    }
    void degenerateGeometry() {
        QFETCH(double, xmin);
        QFETCH(double, xmax);
        QFETCH(int, sceneWidth);
        // Coincident end points in every row, combined with each row's broken range or scene
        // width.
        SectionGeometry g = line(3, 3, 3, 3);
        g.xmin = xmin;
        g.xmax = xmax;
        g.sceneWidth = sceneWidth;
        const double s = g.alongLineDistance(10, 20);
        QVERIFY(std::isfinite(s));
        const QPointF p = g.sectionToPixel(s, -5);
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        const QPointF back = g.pixelToSection(p.x(), p.y());
        QVERIFY(std::isfinite(back.x()) && std::isfinite(back.y()));
        // Both scale factors must be finite and also positive, so that a length is never drawn
        // mirrored or collapsed to nothing.
        QVERIFY(std::isfinite(g.lengthToPixels(1)) && g.lengthToPixels(1) > 0);
        QVERIFY(std::isfinite(g.pixelsToLength(1)) && g.pixelsToLength(1) > 0);
    }

    void xTickInterval_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("xmin");
        QTest::addColumn<double>("xmax");
        QTest::addColumn<double>("interval");
        // 0..1000 m with an interval of 100 gives 11 ticks.
        QTest::newRow("1000 m in metres") << 0 << 0.0 << 1000.0 << 100.0;
        // The interval comes back in metres: 304.8 m is 1000 ft, a round number in the unit being
        // shown.
        QTest::newRow("1000 m in feet is 1000 ft") << 1 << 0.0 << 1000.0 << 304.8;
        QTest::newRow("150 m") << 0 << 0.0 << 150.0 << 10.0;
        // The decade rule gives 100 m (two ticks); stepped down, 50 m gives four.
        QTest::newRow("182 m: a decade up, stepped down to 50") << 0 << 0.0 << 182.0 << 50.0;
        // 106.68 m is 350 ft; the expected 30.48 m is 100 ft, which gives the four ticks 0, 100,
        // 200 and 300 ft.
        QTest::newRow("350 ft in feet: 100 ft, four ticks") << 1 << 0.0 << 106.68 << 30.48;
        QTest::newRow("one metre") << 0 << 0.0 << 1.0 << 0.1;
        // An empty, a reversed and a NaN range each give the 0.1 m interval of a one metre range.
        QTest::newRow("empty range counts as one metre") << 0 << 5.0 << 5.0 << 0.1;
        QTest::newRow("reversed range counts as one metre") << 0 << 5.0 << 1.0 << 0.1;
        QTest::newRow("NaN range counts as one metre") << 0 << kNaN << kNaN << 0.1;
    }
    void xTickInterval() {
        QFETCH(int, unit);
        QFETCH(double, xmin);
        QFETCH(double, xmax);
        QFETCH(double, interval);
        // Sets the global unit for this row; cleanup sets it back to metres.
        setDistanceUnit(unit);
        const double got = xTickIntervalFor(xmin, xmax);
        // On failure the value is printed with 17 significant digits, enough to tell any two
        // doubles apart.
        QVERIFY2(sameDouble(got, interval), qPrintable(QString::number(got, 'g', 17)));
    }

    // Between 2 and 19 ticks for any sensible range, and never more than the cap.
    void xTickValues_data() {
        QTest::addColumn<double>("xmin");
        QTest::addColumn<double>("xmax");
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("count");
        // The end is included: 0, 100, …, 1000 makes 11 ticks.
        QTest::newRow("0..1000 every 100") << 0.0 << 1000.0 << 100.0 << 11;
        // Only 0 and 100 fit in 0..182, two ticks; this is the case the readable interval steps
        // down from.
        QTest::newRow("0..182 every 100") << 0.0 << 182.0 << 100.0 << 2;
        QTest::newRow("zero interval") << 0.0 << 10.0 << 0.0 << 0;
        QTest::newRow("negative interval") << 0.0 << 10.0 << -1.0 << 0;
        QTest::newRow("NaN interval") << 0.0 << 10.0 << kNaN << 0;
        // 10 / 1e-12 would be 1e13 ticks; the row expects maxAxisTicks + 1 values instead.
        QTest::newRow("tiny interval is capped") << 0.0 << 10.0 << 1e-12 << maxAxisTicks + 1;
    }
    void xTickValues() {
        QFETCH(double, xmin);
        QFETCH(double, xmax);
        QFETCH(double, interval);
        QFETCH(int, count);
        const std::vector<double> ticks = ::xTickValues(xmin, xmax, interval);
        QCOMPARE(static_cast<int>(ticks.size()), count);
        // Ticks start at xmin itself, not at a multiple of the interval.
        if (count > 0)
            QCOMPARE(ticks.front(), xmin);
    }

    void automaticYInterval_data() {
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("interval");
        // Values are in m/s², where 1 mGal is 1e-5 m/s².
        QTest::newRow("1 mGal range ticks every 0.1 mGal") << 1e-5 << 1e-6;
        QTest::newRow("5 mGal range ticks every mGal") << 5e-5 << 1e-5;
        // 16 mGal at 1 mGal steps is 16 intervals and still allowed; the next row, 17 mGal, goes
        // up to 10 mGal steps.
        QTest::newRow("16 mGal range still every mGal") << 16e-5 << 1e-5;
        QTest::newRow("17 mGal range every 10 mGal") << 17e-5 << 1e-4;
    }
    void automaticYInterval() {
        QFETCH(double, range);
        QFETCH(double, interval);
        // Each range starts at 2e-4 instead of 0, so it lies away from zero.
        const double got = automaticYTickInterval(2e-4, 2e-4 + range);
        QVERIFY2(sameDouble(got, interval), qPrintable(QString::number(got, 'g', 17)));
        // With the chosen interval every row has at most 17 intervals across its range.
        QVERIFY(range / got <= 17.0);
    }

    void yTicksAtAnchorMultiples_data() {
        QTest::addColumn<double>("ylow");
        QTest::addColumn<double>("yhigh");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<double>("interval");
        // Expected ticks are written in units of 1e-5 to keep the rows short and are scaled back
        // for the comparison.
        QTest::addColumn<QVector<double>>("ticks"); // in units of 1e-5
        QTest::newRow("0..10 mGal at 1 every 2")
            << 0.0 << 1e-4 << 1e-5 << 2e-5 << QVector<double>{1, 3, 5, 7, 9};
        QTest::newRow("range edges are inclusive")
            << 0.0 << 4e-5 << 0.0 << 2e-5 << QVector<double>{0, 2, 4};
        // The anchor 50 lies above the range, yet its multiples reach down to −2, 0 and 2.
        QTest::newRow("anchor above the range")
            << -3e-5 << 3e-5 << 50e-5 << 2e-5 << QVector<double>{-2, 0, 2};
        // With anchor 0 and step 4, only −8 and −4 fall in −9..−1.
        QTest::newRow("negative range") << -9e-5 << -1e-5 << 0.0 << 4e-5 << QVector<double>{-8, -4};
    }
    void yTicksAtAnchorMultiples() {
        QFETCH(double, ylow);
        QFETCH(double, yhigh);
        QFETCH(double, anchor);
        QFETCH(double, interval);
        QFETCH(QVector<double>, ticks);
        const std::vector<double> got = yTickValues(ylow, yhigh, anchor, interval);
        QCOMPARE(static_cast<int>(got.size()), ticks.size());
        // The absolute tolerance 1e-12 is far below the 1e-5 scale of the values, so each tick
        // must be its exact multiple up to rounding.
        for (int i = 0; i < ticks.size(); ++i)
            QVERIFY2(std::fabs(got[static_cast<size_t>(i)] - ticks[i] * 1e-5) < 1e-12,
                     qPrintable(QString::number(got[static_cast<size_t>(i)])));
    }

    // Too few labelled ticks: the interval steps down 5, 2, 1 x 10^k until there are four.
    void readableInterval_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("readable");
        QTest::newRow("enough ticks: kept") << 0.0 << 10.0 << 1.0 << 1.0;
        // At interval 10, 0..18 holds only 0 and 10; at 5 it holds 0, 5, 10 and 15, four ticks.
        QTest::newRow("two ticks: to 5") << 0.0 << 18.0 << 10.0 << 5.0;
        // At 10 no tick lies inside 1..9, at 5 only 5 does, at 2 the ticks 2, 4, 6 and 8 do, so
        // two steps down are taken.
        QTest::newRow("one tick: to 2") << 1.0 << 9.0 << 10.0 << 2.0;
        // 0..10 at 5 gives 0, 5 and 10, three ticks; at 2 it gives six.
        QTest::newRow("from 5 to 2") << 0.0 << 10.0 << 5.0 << 2.0;
        // 0.5..4.5 at 2 gives 2 and 4; at 1 it gives 1, 2, 3 and 4.
        QTest::newRow("from 2 to 1") << 0.5 << 4.5 << 2.0 << 1.0;
        // 8.6e-5..1.05e-4 at 1e-5 holds 9e-5 and 1e-4; at 5e-6 it also holds 9.5e-5 and 1.05e-4,
        // four ticks.
        QTest::newRow("m/s^2 values: 1e-5 to 5e-6") << 8.6e-5 << 1.05e-4 << 1e-5 << 5e-6;
        // 0, 100, 200 and 300 ft are already four ticks, so the interval stays.
        QTest::newRow("ft: across a decade") << 0.0 << 350.0 << 100.0 << 100.0;
        // No multiple of 1 lies in 0.21..0.29; stepping 0.5, 0.2, 0.1, 0.05 ends at 0.02, which
        // gives 0.22, 0.24, 0.26 and 0.28.
        QTest::newRow("no tick in the range at all") << 0.21 << 0.29 << 1.0 << 0.02;
        // An empty range and a zero interval come back unchanged rather than being stepped.
        QTest::newRow("empty range: unchanged") << 3.0 << 3.0 << 1.0 << 1.0;
        QTest::newRow("useless interval: unchanged") << 0.0 << 1.0 << 0.0 << 0.0;
    }
    void readableInterval() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, interval);
        QFETCH(double, readable);
        const double got = readableTickInterval(low, high, interval);
        QVERIFY2(sameDouble(got, readable), qPrintable(QString::number(got, 'g', 17)));
        // The least tick count is checked only for a real range and a positive interval, since the
        // unchanged rows cannot reach it.
        if (high > low && interval > 0)
            QVERIFY(tickCount(low, high, got) >= minReadableTicks);
    }

    // A short axis takes wider steps until its labels stand apart, keeping the least count.
    void spacedInterval_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<int>("minTicks");
        QTest::addColumn<double>("spaced");
        QTest::newRow("room enough: kept") << 0.0 << 10.0 << 1.0 << 400.0 << 4 << 1.0;
        // 10 steps in 100 px is 10 px apart; at 2 the steps are 20 px apart.
        QTest::newRow("crowded: 1 to 2") << 0.0 << 10.0 << 1.0 << 100.0 << 4 << 2.0;
        // Even at 2 the steps are only 8 px apart, but 5 would leave 0, 5 and 10, fewer than four
        // ticks, so the interval stays at 2.
        QTest::newRow("never fewer than four ticks") << 0.0 << 10.0 << 1.0 << 40.0 << 4 << 2.0;
        // 20 steps in 200 px is 10 px apart; at 10 they are 20 px apart with 11 ticks, skipping
        // over 5 to the next decade.
        QTest::newRow("across a decade: 5 to 10") << 0.0 << 100.0 << 5.0 << 200.0 << 4 << 10.0;
        // At 1 the steps are about 5.8 px apart and at 2 about 11.5 px; 5 would keep only 0, below
        // the least count of 3, so 2 is kept with −2, 0 and 2.
        QTest::newRow("residual strip: -2, 0, 2") << -3.04 << 3.04 << 1.0 << 35.0 << 3 << 2.0;
        // With no pixels there is nothing to space, and the interval is returned as given.
        QTest::newRow("no pixels: unchanged") << 0.0 << 10.0 << 1.0 << 0.0 << 4 << 1.0;
    }
    void spacedInterval() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, interval);
        QFETCH(double, pixels);
        QFETCH(int, minTicks);
        QFETCH(double, spaced);
        // Every row passes the same 18.0 pixel argument, so the rows differ only in range,
        // interval, pixels and least tick count.
        const double got = spacedTickInterval(low, high, interval, pixels, 18.0, minTicks);
        QVERIFY2(sameDouble(got, spaced), qPrintable(QString::number(got, 'g', 17)));
    }

    // A scale bar's length: the largest round length that the wanted one still holds.
    void scaleLength_data() {
        QTest::addColumn<double>("wanted");
        QTest::addColumn<double>("length");
        QTest::newRow("a power of ten itself") << 1000.0 << 1000.0;
        // Picks from 1, 2 and 5 times a power of ten: 1999 holds 1000 but not 2000.
        QTest::newRow("just below two") << 1999.0 << 1000.0;
        QTest::newRow("two") << 2000.0 << 2000.0;
        QTest::newRow("between two and five") << 4999.9 << 2000.0;
        QTest::newRow("five") << 5000.0 << 5000.0;
        // 9999 holds 5000 but not 10000, so the next decade is never reached from below.
        QTest::newRow("just below the next decade: five, never ten") << 9999.0 << 5000.0;
        // Works below 1 too: 0.0037 holds 0.002.
        QTest::newRow("below one") << 0.0037 << 0.002;
        QTest::newRow("one below a power of ten, where log10 rounds up")
            << std::nextafter(1000.0, 0.0) << 500.0;
        // Zero, negative, infinite and NaN lengths all give 0, meaning no scale bar.
        QTest::newRow("zero: none") << 0.0 << 0.0;
        QTest::newRow("negative: none") << -50.0 << 0.0;
        QTest::newRow("infinite: none") << HUGE_VAL << 0.0;
        QTest::newRow("undefined: none") << std::nan("") << 0.0;
    }
    void scaleLength() {
        QFETCH(double, wanted);
        QFETCH(double, length);
        const double got = roundScaleLength(wanted);
        QVERIFY2(sameDouble(got, length), qPrintable(QString::number(got, 'g', 17)));
        // The result never exceeds the wanted length, except for the 0 returned when the input is
        // refused.
        QVERIFY(got <= wanted || got == 0.0);
    }

    // Every label of an axis in one format, the shortest that shows the ticks exactly.
    void labelFormat_data() {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("whole numbers")
            << QVector<double>{0, 500, 1000} << 500.0 << QStringList{"0", "500", "1000"};
        QTest::newRow("rounding noise of a unit change")
            << QVector<double>{4.999999999999, 10.000000000002} << 5.0 << QStringList{"5", "10"};
        QTest::newRow("halves share one decimal")
            << QVector<double>{-0.5, 0, 0.5, 1} << 0.5 << QStringList{"-0.5", "0.0", "0.5", "1.0"};
        // The mix the 'g' format gave: 9e-05 beside 0.00013.
        QTest::newRow("m/s^2 ticks in fixed decimals")
            << QVector<double>{9e-5, 1e-4, 1.1e-4, 1.2e-4, 1.3e-4} << 1e-5
            << QStringList{"0.00009", "0.00010", "0.00011", "0.00012", "0.00013"};
        QTest::newRow("far below a millionth: scientific")
            << QVector<double>{2e-8, 4e-8} << 2e-8 << QStringList{"2e-08", "4e-08"};
        QTest::newRow("huge values: scientific")
            << QVector<double>{9.80e7, 9.81e7} << 1e5 << QStringList{"9.80e+07", "9.81e+07"};
        QTest::newRow("a zero tick never shows a sign")
            << QVector<double>{-1e-17, 2} << 2.0 << QStringList{"0", "2"};
    }
    void labelFormat() {
        QFETCH(QVector<double>, values);
        QFETCH(double, interval);
        QFETCH(QStringList, labels);
        const std::vector<double> v(values.begin(), values.end());
        // The format is chosen once from all the values and the interval, then applied to each
        // value, which is what keeps one axis in one format.
        const AxisLabelFormat format = axisLabelFormat(v, interval);
        QStringList got;
        for (double x : v)
            got << axisLabel(x, format);
        QCOMPARE(got, labels);
    }

    // An automatic range is widened on both sides so that no value sits on the frame.
    void paddedRange_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("paddedLow");
        QTest::addColumn<double>("paddedHigh");
        // A span of 10 gets 5 %, 0.5, added on each side.
        QTest::newRow("5 % of the span each side") << 0.0 << 10.0 << -0.5 << 10.5;
        QTest::newRow("reversed range is turned round") << 10.0 << 0.0 << -0.5 << 10.5;
        // Equal values are first widened by 1e-5 on each side to 2e-5..4e-5, then padded 5 % of
        // that 2e-5 span, 1e-6, on each side.
        QTest::newRow("equal values: around the value")
            << 3e-5 << 3e-5 << 2e-5 - 1e-6 << 4e-5 + 1e-6;
    }
    void paddedRange() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, paddedLow);
        QFETCH(double, paddedHigh);
        // Both ends are compared with an absolute tolerance of 1e-12.
        const YRange r = paddedYRange(low, high);
        QVERIFY2(std::fabs(r.low - paddedLow) < 1e-12 && std::fabs(r.high - paddedHigh) < 1e-12,
                 qPrintable(QStringLiteral("%1 %2").arg(r.low).arg(r.high)));
    }

    // Whatever interval arrives (from a project file or the dialog), the graph's interval is
    // positive, gives at most the cap of ticks, and the walk over it ends.
    void usableYInterval_data() {
        QTest::addColumn<double>("ylow");
        QTest::addColumn<double>("yhigh");
        QTest::addColumn<double>("interval");
        // A zero expected value means no particular interval is required, only positive, finite
        // and within the tick cap.
        QTest::addColumn<double>("expected"); // 0: only check the bounds
        QTest::newRow("good interval kept") << 0.0 << 1e-4 << 2e-5 << 2e-5;
        // For 0..1e-4 every unusable interval falls back to 1e-5, ten steps across.
        QTest::newRow("zero") << 0.0 << 1e-4 << 0.0 << 1e-5;
        QTest::newRow("negative") << 0.0 << 1e-4 << -2e-5 << 1e-5;
        QTest::newRow("NaN") << 0.0 << 1e-4 << kNaN << 1e-5;
        QTest::newRow("infinite") << 0.0 << 1e-4 << kInf << 1e-5;
        // 1e-4 / 1e-8 is 10000 ticks, over the cap, so the interval is replaced with 1e-5.
        QTest::newRow("10000 ticks") << 0.0 << 1e-4 << 1e-8 << 1e-5;
        // Near 9.81 adjacent doubles are about 1.8e-15 apart, so adding 1e-20 would not move a
        // tick; the replacement must still let the walk end.
        QTest::newRow("below the rounding of large values") << 9.81 << 9.8101 << 1e-20 << 0.0;
        // 2e300 at a step of 1 would be 2e300 ticks.
        QTest::newRow("huge range") << -1e300 << 1e300 << 1.0 << 0.0;
    }
    void usableYInterval() {
        QFETCH(double, ylow);
        QFETCH(double, yhigh);
        QFETCH(double, interval);
        QFETCH(double, expected);
        const double got = usableYTickInterval(ylow, yhigh, interval);
        QVERIFY(std::isfinite(got) && got > 0);
        if (expected != 0.0)
            QVERIFY2(sameDouble(got, expected), qPrintable(QString::number(got, 'g', 17)));
        // Walks the ticks from anchor 0 with the returned interval: at least one tick, and at most
        // the cap plus one.
        const std::vector<double> ticks = yTickValues(ylow, yhigh, 0.0, got);
        QVERIFY(!ticks.empty());
        QVERIFY(static_cast<int>(ticks.size()) <= maxAxisTicks + 1);
    }

    void yTicksRefuseBadIntervals() {
        // Zero, negative and NaN intervals give no ticks, and so does 1e-30, which would be 1e26
        // ticks over 1e-4.
        for (double interval : {0.0, -1e-5, kNaN, 1e-30})
            QVERIFY(yTickValues(0.0, 1e-4, 0.0, interval).empty());
        // An empty range gives no ticks even with a good interval.
        QVERIFY(yTickValues(1e-4, 1e-4, 0.0, 1e-5).empty());
    }

    void shownYRange_data() {
        QTest::addColumn<double>("ylow");
        QTest::addColumn<double>("yhigh");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("ordinary range kept") << 1e-5 << 3e-5 << 1e-5 << 3e-5;
        QTest::newRow("reversed range turned round") << 3e-5 << 1e-5 << 1e-5 << 3e-5;
        // Equal values of 2e-5 widen by a milligal, 1e-5, on each side.
        QTest::newRow("all values equal widen by a milligal") << 2e-5 << 2e-5 << 1e-5 << 3e-5;
        // At 100 the widening is 1e-4, a millionth of the value, instead of a fixed milligal.
        QTest::newRow("equal large values widen relatively")
            << 100.0 << 100.0 << 100.0 - 1e-4 << 100.0 + 1e-4;
        // With no usable end at all the range is ±1e-5 around zero.
        QTest::newRow("NaN range around zero") << kNaN << kNaN << -1e-5 << 1e-5;
        // One NaN end is treated as equal values at the other end: 2e-5 ± 1e-5.
        QTest::newRow("one NaN end") << 2e-5 << kNaN << 1e-5 << 3e-5;
    }
    void shownYRange() {
        QFETCH(double, ylow);
        QFETCH(double, yhigh);
        QFETCH(double, low);
        QFETCH(double, high);
        const YRange r = ::shownYRange(ylow, yhigh);
        QVERIFY2(std::fabs(r.low - low) < 1e-12 && std::fabs(r.high - high) < 1e-12,
                 qPrintable(QStringLiteral("%1 %2").arg(r.low).arg(r.high)));
    }

    void manualYAxis_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("tick0");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("ylow");
        QTest::addColumn<double>("yhigh");
        QTest::addColumn<double>("ytick0");
        QTest::addColumn<double>("ytickinterval");
        // Current values: 0..5e-5, tick at 0.5e-5, every 1e-5.
        QTest::newRow("all taken") << 0.0 << 1e-4 << 1e-5 << 2e-5 << 0.0 << 1e-4 << 1e-5 << 2e-5;
        QTest::newRow("10000 ticks fall back to the decade rule")
            << 0.0 << 1e-4 << 1e-5 << 1e-8 << 0.0 << 1e-4 << 1e-5 << 1e-5;
        QTest::newRow("reversed range keeps the range, takes the rest")
            << 1e-4 << 0.0 << 2e-5 << 2e-5 << 0.0 << 5e-5 << 2e-5 << 2e-5;
        QTest::newRow("empty range keeps the range")
            << 1e-4 << 1e-4 << 2e-5 << 2e-5 << 0.0 << 5e-5 << 2e-5 << 2e-5;
        QTest::newRow("tick at zero keeps the tick")
            << 0.0 << 1e-4 << 0.0 << 2e-5 << 0.0 << 1e-4 << 0.5e-5 << 2e-5;
        QTest::newRow("zero step") << 0.0 << 1e-4 << 1e-5 << 0.0 << 0.0 << 1e-4 << 1e-5 << 1e-5;
        // A negative step is not taken; the row expects 1e-5, the same as the current step.
        QTest::newRow("negative step refused")
            << 0.0 << 1e-4 << 1e-5 << -2e-5 << 0.0 << 1e-4 << 1e-5 << 1e-5;
        QTest::newRow("NaN everywhere keeps all")
            << kNaN << kNaN << kNaN << kNaN << 0.0 << 5e-5 << 0.5e-5 << 1e-5;
    }
    void manualYAxis() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, tick0);
        QFETCH(double, step);
        // The current axis every row starts from: 0..5e-5, first tick at 0.5e-5, step 1e-5.
        const YAxisValues current{0.0, 5e-5, 0.5e-5, 1e-5};
        const YAxisValues got = applyManualYAxis(current, low, high, tick0, step);
        // ylow, yhigh and ytick0 are compared straight against their columns; only the interval
        // goes through sameDouble.
        QTEST(got.ylow, "ylow");
        QTEST(got.yhigh, "yhigh");
        QTEST(got.ytick0, "ytick0");
        QFETCH(double, ytickinterval);
        QVERIFY2(sameDouble(got.ytickinterval, ytickinterval),
                 qPrintable(QString::number(got.ytickinterval, 'g', 17)));
    }

    void pictureFileName_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        // With no suffix typed, the filter's suffix is appended.
        QTest::newRow("jpg appended") << "/tmp/a"
                                      << "*.jpg"
                                      << "/tmp/a.jpg";
        QTest::newRow("jpg already there") << "/tmp/a.jpg"
                                           << "*.jpg"
                                           << "/tmp/a.jpg";
        // A picture suffix typed in capitals is kept as typed and no second suffix is added.
        QTest::newRow("typed suffix in upper case decides") << "/tmp/a.JPG"
                                                            << "*.jpg"
                                                            << "/tmp/a.JPG";
        QTest::newRow("png appended") << "b"
                                      << "*.png"
                                      << "b.png";
        QTest::newRow("png kept") << "b.png"
                                  << "*.png"
                                  << "b.png";
        // A picture suffix the user typed beats the filter chosen in the dialog.
        QTest::newRow("typed png wins over the jpg filter") << "section1.png"
                                                            << "*.jpg"
                                                            << "section1.png";
        QTest::newRow("typed png wins over the tif filter") << "c.png"
                                                            << "*.tif"
                                                            << "c.png";
        QTest::newRow("typed jpeg") << "c.jpeg"
                                    << "*.png"
                                    << "c.jpeg";
        QTest::newRow("typed TIFF") << "c.TIFF"
                                    << "*.jpg"
                                    << "c.TIFF";
        QTest::newRow("tif kept") << "c.tif"
                                  << "*.tif"
                                  << "c.tif";
        // ".2024" is no picture suffix, so the filter's ".png" is appended after it.
        QTest::newRow("a suffix that is no picture gets the filter's") << "line.2024"
                                                                       << "*.png"
                                                                       << "line.2024.png";
        // A filter outside the supported picture kinds leaves the name untouched.
        QTest::newRow("unknown filter leaves the name") << "d"
                                                        << "*.bmp"
                                                        << "d";
    }
    void pictureFileName() {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        // QTEST compares the result with the "expected" column of the current row.
        QTEST(::pictureFileName(chosen, filter), "expected");
    }

    void clipSegment_data() {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QPointF>("clippedA");
        QTest::addColumn<QPointF>("clippedB");
        QTest::newRow("inside") << QPointF(10, 10) << QPointF(20, 30) << true << QPointF(10, 10)
                                << QPointF(20, 30);
        // A segment reaching 1e12 both ways is cut back to the box edges at x 0 and 100, keeping y
        // 50.
        QTest::newRow("far out on both sides") << QPointF(-1e12, 50) << QPointF(1e12, 50) << true
                                               << QPointF(0, 50) << QPointF(100, 50);
        // Both ends lie left of the box (negative x), so nothing of the segment is visible.
        QTest::newRow("outside") << QPointF(-10, -10) << QPointF(-5, 200) << false << QPointF()
                                 << QPointF();
        // A NaN coordinate makes the segment invisible instead of clipping it to garbage.
        QTest::newRow("NaN") << QPointF(kNaN, 0) << QPointF(10, 10) << false << QPointF()
                             << QPointF();
    }
    void clipSegment() {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(bool, visible);
        // The end points are checked after the call, so a visible segment is expected to have a
        // and b moved onto the 100 by 100 box in place.
        QCOMPARE(::clipSegment(a, b, QRectF(0, 0, 100, 100)), visible);
        if (visible) {
            QTEST(a, "clippedA");
            QTEST(b, "clippedB");
        }
    }

    // Dense curves keep, per pixel column, their entry, lowest, highest and exit points.
    void thinnedPolyline_data() {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::addColumn<QVector<QPointF>>("kept");
        // Four points in at most four per column: nothing is dropped.
        const QVector<QPointF> sparse{{1.5, 2}, {2.5, 3}, {2.7, 1}, {4, 0}};
        QTest::newRow("up to four per column stay") << sparse << sparse;
        // x 10.1 to 10.5 is one column with five points: entry (10.1, 5), lowest (10.2, 1),
        // highest (10.3, 9) and exit (10.5, 6) stay, and (10.4, 4) goes.
        QTest::newRow("dense column")
            << QVector<QPointF>{{9, 0},    {10.1, 5}, {10.2, 1}, {10.3, 9},
                                {10.4, 4}, {10.5, 6}, {11, 2}}
            << QVector<QPointF>{{9, 0}, {10.1, 5}, {10.2, 1}, {10.3, 9}, {10.5, 6}, {11, 2}};
        // Entry 5, highest 9, lowest 1 and exit 6 stay in the order they came; (3.3, 4) goes.
        QTest::newRow("highest before lowest keeps their order")
            << QVector<QPointF>{{3.1, 5}, {3.2, 9}, {3.3, 4}, {3.4, 1}, {3.5, 6}}
            << QVector<QPointF>{{3.1, 5}, {3.2, 9}, {3.4, 1}, {3.5, 6}};
        // Points with a NaN x or an infinite y are dropped before thinning.
        QTest::newRow("points that are not finite are dropped")
            << QVector<QPointF>{{1, 1}, {kNaN, 2}, {2, kInf}, {3, 3}}
            << QVector<QPointF>{{1, 1}, {3, 3}};
    }
    void thinnedPolyline() {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QVector<QPointF>, kept);
        const std::vector<QPointF> got =
            ::thinnedPolyline(std::vector<QPointF>(points.begin(), points.end()));
        QCOMPARE(QVector<QPointF>(got.begin(), got.end()), kept);
    }

    // A curve whose stations stay put is thinned through runs found once; it keeps the very
    // points the point-by-point thinning keeps, ties and columns entered twice included.
    void thinnedByRunsAsPointByPoint_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("points");
        // Four shapes times four sizes, plus one back-and-forth row, give 17 rows.
        for (const char* shape : {"smooth", "noisy", "steps", "spike"})
            for (int n : {3, 400, 1600, 4000}) // 1, 4 and 10 points per column
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(shape).arg(n)))
                    << QString(shape) << n;
        // Its x values turn back, so a column is entered a second time.
        QTest::newRow("back and forth") << "back and forth" << 5;
    }
    void thinnedByRunsAsPointByPoint() {
        QFETCH(QString, shape);
        QFETCH(int, points);
        const std::vector<QPointF> polyline = shapedPolyline(shape, points);
        std::vector<double> xs, ys;
        for (const QPointF& p : polyline) {
            xs.push_back(p.x());
            ys.push_back(p.y());
        }
        std::vector<QPointF> kept;
        // Runs are found once from the x values alone and reused below for the mapped values.
        const std::vector<ColumnRun> runs = columnRunsOf(xs);
        // Thinning through runs must keep exactly the points the point-by-point thinnedPolyline
        // keeps.
        thinColumnRuns(xs, ys, runs, kept);
        QCOMPARE(kept, ::thinnedPolyline(polyline));

        // Chosen on the values before a graph's downward y mapping, the same points: a paint
        // maps only those.
        const AxisScale y{-3.0, 7.0, 350.0, 400.0, true};
        std::vector<double> values(ys.size()), mapped(ys.size());
        for (size_t i = 0; i < ys.size(); ++i) {
            // Turns pixel y into profile values around zero: y 150 becomes 0 and y 70 becomes
            // −0.8.
            values[i] = (ys[i] - 150) * 0.01;
            mapped[i] = y.pixel(values[i]);
        }
        // The second call reuses kept as its output, now for the mapped pixel y.
        thinColumnRuns(xs, mapped, runs, kept);
        std::vector<size_t> stations;
        // The envelope is chosen from the unmapped values, yet must pick the same stations: a
        // downward mapping swaps lowest and highest but leaves the set of extremes unchanged.
        QVERIFY(columnEnvelope(values, runs, NODATA_VALUE, stations));
        std::vector<QPointF> enveloped;
        for (size_t i : stations)
            enveloped.emplace_back(xs[i], y.pixel(values[i]));
        QCOMPARE(enveloped, kept);
        // A missing or undefined value: the caller thins point by point.
        for (double gap : {NODATA_VALUE, kNaN}) {
            // A missing or NaN value at the middle station makes columnEnvelope refuse and leave
            // stations empty.
            std::vector<double> broken = values;
            broken[broken.size() / 2] = gap;
            QVERIFY(!columnEnvelope(broken, runs, NODATA_VALUE, stations));
            QVERIFY(stations.empty());
        }

        // Not finite x: no runs, the caller thins point by point.
        xs[0] = kNaN;
        // One NaN x is enough for columnRunsOf to give no runs at all.
        QVERIFY(columnRunsOf(xs).empty());
    }

    // Straightening keeps points of the polyline in their order, its ends among them, and
    // passes within the tolerance of every point it leaves out; it keeps what sticks out.
    void straightenedPolylineStaysWithinTheTolerance_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("mostKept");
        // "flat" is not a shape shapedPolyline knows, so y stays 150: a straight line that needs
        // only its two ends.
        QTest::newRow("straight line") << "flat" << 1000 << 2;
        QTest::newRow("smooth anomaly") << "smooth" << 4000 << 80;
        // Noise of ±3 against a 0.1 tolerance allows no saving, so up to every point may stay.
        QTest::newRow("noise") << "noisy" << 300 << 300;
        QTest::newRow("steps") << "steps" << 2000 << 60;
        // The spike at the middle point needs the ends, the spike and the points on either side of
        // it: at most five.
        QTest::newRow("one spike") << "spike" << 1001 << 5;
        // From (0,0) out to (20,20) and back to (5,5): the turning point sticks out and is kept,
        // three points.
        QTest::newRow("back and forth") << "back and forth" << 5 << 3;
        // A single point is both front and back of the result.
        QTest::newRow("one point") << "flat" << 1 << 1;
    }
    void straightenedPolylineStaysWithinTheTolerance() {
        QFETCH(QString, shape);
        QFETCH(int, points);
        QFETCH(int, mostKept);
        // Tolerance in the polyline's own units, pixels here.
        const double tolerance = 0.1;
        const std::vector<QPointF> polyline = shapedPolyline(shape, points);
        std::vector<QPointF> kept;
        straightenPolyline(polyline, tolerance, kept);
        QVERIFY2(int(kept.size()) <= mostKept, qPrintable(QString::number(kept.size())));
        QCOMPARE(kept.front(), polyline.front());
        QCOMPARE(kept.back(), polyline.back());
        // Kept points appear in the polyline in the same order; each point left out lies
        // within the tolerance of the segment that replaces it.
        size_t k = 0;
        // Walks the polyline with k pointing at the next kept point; a match advances k, every
        // other point is checked against the kept segment around it.
        for (size_t i = 0; i < polyline.size(); ++i) {
            if (k < kept.size() && polyline[i] == kept[k]) {
                ++k;
                continue;
            }
            // A left-out point must lie between two kept points; one before the first or after the
            // last kept point fails here.
            QVERIFY(k > 0 && k < kept.size());
            const double d = distanceToSegment(polyline[i], kept[k - 1], kept[k]);
            // The 1e-9 slack covers rounding in distanceToSegment only.
            QVERIFY2(d <= tolerance + 1e-9,
                     qPrintable(QStringLiteral("point %1 is %2 px off").arg(i).arg(d)));
        }
        // Every kept point was met in order, so no point was invented or reordered.
        QCOMPARE(k, kept.size());
    }

    // Zoom keeps the section point under the pointer where it was, at any exaggeration, and
    // stays within the span limits however far the wheel is turned.
    void zoomAboutThePointer_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QPointF>("pixel");
        QTest::addColumn<double>("exaggeration");
        QTest::addColumn<double>("span");
        // Factor 1.25 narrows the 100 m span to 80; 0.5 widens it to 200; 4.0 narrows it to 25.
        QTest::newRow("in, mid drawing") << 1.25 << QPointF(350, 200) << 1.0 << 80.0;
        QTest::newRow("out, near the top left") << 0.5 << QPointF(101, 26) << 1.0 << 200.0;
        QTest::newRow("in, exaggerated") << 4.0 << QPointF(580, 410) << 5.0 << 25.0;
        // Any factor too big or too small stops at SectionGeometry's span limits instead of going
        // on.
        QTest::newRow("far in stops at the smallest span")
            << 1e9 << QPointF(300, 300) << 1.0 << SectionGeometry::kMinSpan;
        QTest::newRow("far out stops at the largest span")
            << 1e-12 << QPointF(300, 300) << 2.0 << SectionGeometry::kMaxSpan;
    }
    void zoomAboutThePointer() {
        QFETCH(double, factor);
        QFETCH(QPointF, pixel);
        QFETCH(double, exaggeration);
        QFETCH(double, span);
        SectionGeometry g = fivePixelsPerMetre();
        g.exaggeration = exaggeration;
        // The section point under the pointer before the zoom must map to the same pixel after it,
        // within 1e-6.
        const QPointF under = g.pixelToSection(pixel.x(), pixel.y());
        const SectionGeometry z = g.zoomedAbout(pixel, factor);
        // Span compared with a tolerance relative to the expected span.
        QVERIFY(std::fabs(z.shownSpan() - span) <= 1e-9 * span);
        const QPointF back = z.sectionToPixel(under.x(), under.y());
        QVERIFY2(std::fabs(back.x() - pixel.x()) < 1e-6 && std::fabs(back.y() - pixel.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
        // Nonsense factors leave the view alone.
        for (double bad : {0.0, -2.0, kNaN, kInf}) {
            const SectionGeometry same = g.zoomedAbout(pixel, bad);
            QCOMPARE(same.xmin, g.xmin);
            QCOMPARE(same.xmax, g.xmax);
            QCOMPARE(same.realzoffset, g.realzoffset);
        }
    }

    // A pan carries the drawing with the pointer: what was at p is at p + way afterwards.
    void panCarriesTheDrawing_data() {
        QTest::addColumn<QPointF>("way");
        QTest::addColumn<double>("exaggeration");
        QTest::newRow("right and down") << QPointF(40, 25) << 1.0;
        QTest::newRow("left and up, exaggerated") << QPointF(-13, -70) << 10.0;
    }
    void panCarriesTheDrawing() {
        QFETCH(QPointF, way);
        QFETCH(double, exaggeration);
        SectionGeometry g = fivePixelsPerMetre();
        g.exaggeration = exaggeration;
        // An arbitrary pixel inside the drawing; what lies under it must move by exactly `way`.
        const QPointF p(333, 222);
        const QPointF under = g.pixelToSection(p.x(), p.y());
        const SectionGeometry moved = g.pannedBy(way);
        const QPointF now = moved.sectionToPixel(under.x(), under.y());
        QVERIFY(std::fabs(now.x() - (p + way).x()) < 1e-9);
        QVERIFY(std::fabs(now.y() - (p + way).y()) < 1e-9);
        // Panning moves the view without changing its span.
        QCOMPARE(moved.shownSpan(), g.shownSpan());
    }

    // The fitted view shows the whole box inside the drawing, whichever side limits it.
    void fittedShowsTheWholeBox_data() {
        QTest::addColumn<double>("sLow");
        QTest::addColumn<double>("sHigh");
        QTest::addColumn<double>("zLow");
        QTest::addColumn<double>("zHigh");
        QTest::addColumn<double>("exaggeration");
        QTest::newRow("wide and shallow") << -50.0 << 950.0 << -30.0 << 5.0 << 1.0;
        QTest::newRow("narrow and deep") << 10.0 << 20.0 << -900.0 << 0.0 << 1.0;
        QTest::newRow("deep under exaggeration") << 0.0 << 100.0 << -60.0 << 0.0 << 10.0;
        // A single point is a box of zero size; it must still land in the middle of the drawing.
        QTest::newRow("a single point") << 5.0 << 5.0 << -3.0 << -3.0 << 1.0;
    }
    void fittedShowsTheWholeBox() {
        QFETCH(double, sLow);
        QFETCH(double, sHigh);
        QFETCH(double, zLow);
        QFETCH(double, zHigh);
        QFETCH(double, exaggeration);
        SectionGeometry g = fivePixelsPerMetre();
        g.exaggeration = exaggeration;
        // The last argument to fitted, 4, is the same amount the drawing rectangle below takes off
        // the bottom.
        const int height = 400;
        const SectionGeometry f = g.fitted(sLow, sHigh, zLow, zHigh, height, 4);
        // The drawing area: from the left and top margins, drawingWidth wide, down to 4 px above
        // the bottom of the 400 px view.
        const QRectF drawing(g.leftMargin, g.topMargin, g.drawingWidth(), height - g.topMargin - 4);
        for (const QPointF& corner : {QPointF(sLow, zLow), QPointF(sHigh, zHigh)}) {
            const QPointF p = f.sectionToPixel(corner.x(), corner.y());
            // Corners may touch the drawing edge, with 1e-6 of slack.
            QVERIFY2(drawing.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(p),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        }
        // Centred both ways.
        const QPointF mid = f.sectionToPixel((sLow + sHigh) / 2, (zLow + zHigh) / 2);
        QVERIFY(std::fabs(mid.x() - drawing.center().x()) < 1e-6);
        QVERIFY(std::fabs(mid.y() - drawing.center().y()) < 1e-6);
        // A box that is no box leaves the view alone.
        QCOMPARE(g.fitted(1, 0, 0, 1, height, 4).xmin, g.xmin);
        // A NaN depth is no box either.
        QCOMPARE(g.fitted(0, 1, kNaN, 1, height, 4).realzoffset, g.realzoffset);
    }

    // Width first (a profile with stations): the range across is exactly the one asked for;
    // depth that fits is centred, depth that does not starts at the top.
    void fittedWidthFirst() {
        SectionGeometry g = fivePixelsPerMetre();
        g.exaggeration = 5;
        const int height = 400;
        // With the top margin of 25 this is 400 − 25 − 4 = 371 px of drawing height.
        const double drawn = height - g.topMargin - 4;
        // −10..2 is 12 m; at 5 px per m and exaggeration 5 that is 300 px, which fits in 371, so
        // its middle, z −4, is centred.
        SectionGeometry f = g.fitted(0, 100, -10, 2, height, 4, true);
        QCOMPARE(f.xmin, 0.0);
        QCOMPARE(f.xmax, 100.0);
        QVERIFY(std::fabs(f.sectionToPixel(0, -4).y() - (g.topMargin + drawn / 2)) < 1e-9);
        // −500..2 would need 502 · 25 = 12550 px, so the top, z 2, is placed just below the top
        // margin, within the first tenth of the drawing.
        f = g.fitted(0, 100, -500, 2, height, 4, true);
        QCOMPARE(f.xmax, 100.0);
        const double top = f.sectionToPixel(0, 2).y();
        QVERIFY(top > g.topMargin && top < g.topMargin + 0.1 * drawn);
    }

    // Exaggeration stretches depth only; at 1 the mapping is the plain one, bit for bit.
    void exaggerationStretchesDepthOnly() {
        SectionGeometry g = fivePixelsPerMetre();
        // The mapping at the default exaggeration, kept as the reference for the stretched and
        // refused cases.
        const QPointF plain = g.sectionToPixel(37.3, -12.9);
        const double w = g.drawingWidth(), d = g.shownSpan();
        // Height above realzoffset goes up the screen at w/d pixels per metre, 5 here.
        QCOMPARE(plain.y(), g.topMargin - (-12.9 - g.realzoffset) * (w / d));
        // At the default exaggeration depth and length use the same scale.
        QCOMPARE(g.depthToPixels(3.0), g.lengthToPixels(3.0));
        g.exaggeration = 5;
        const QPointF stretched = g.sectionToPixel(37.3, -12.9);
        QCOMPARE(stretched.x(), plain.x());
        // Only the distance below the top margin is scaled by 5; x stays exactly as before.
        QVERIFY(std::fabs((stretched.y() - g.topMargin) - 5 * (plain.y() - g.topMargin)) < 1e-9);
        // 3 m · 5 px per m · 5 = 75 px.
        QCOMPARE(g.depthToPixels(3.0), 75.0);
        QCOMPARE(g.pixelsToDepth(75.0), 3.0);
        const QPointF back = g.pixelToSection(stretched.x(), stretched.y());
        QVERIFY(std::fabs(back.x() - 37.3) < 1e-9 && std::fabs(back.y() + 12.9) < 1e-9);
        // Zero, negative and NaN exaggeration must give the plain mapping exactly, not
        // approximately.
        for (double bad : {0.0, -1.0, kNaN}) { // unusable factors draw true scale
            g.exaggeration = bad;
            QCOMPARE(g.sectionToPixel(37.3, -12.9), plain);
        }
    }

    void profileMappingDegenerate() {
        // Both ranges are empty: xmin equals xmax and ylow equals yhigh.
        ProfileMapping m;
        m.width = 400;
        m.height = 200;
        m.xmin = m.xmax = 3.0;
        m.ylow = m.yhigh = 2e-5;
        const QPointF p = m.valueToPixel(3.0, 2e-5);
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        // The single x value maps to x 100, a finite pixel.
        QCOMPARE(p.x(), 100.0);
        // An equal y range is centred on its value.
        QCOMPARE(p.y(), 25 + (200 - 25 - 30) / 2.0);
        // Mapping back gives the y value again within 1e-15.
        const QPointF back = m.pixelToValue(p.x(), p.y());
        QVERIFY(std::fabs(back.y() - 2e-5) < 1e-15);
    }
};

// Builds the program's main(), which runs every private slot, each _data slot first supplying its
// rows.
QTEST_MAIN(TestSectionMaths)
#include "tst_sectionmaths.moc"
