// SPDX-License-Identifier: GPL-3.0-or-later

// The profile graph widget: mapping, nearest points, drawing rules and the hover read-out.
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "gui/crosssection/profilecolors.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/crosssection/residualstrip.h"
#include "gui/crosssection/stemimage.h"
#include "gui/observations/observationset.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kModeled = ProfileColors::modeled();
const QColor kMeasured = ProfileColors::measured();
const QColor kReadoutFill(253, 255, 211);

// A graph of 520 x 255 pixels: the plot area runs from x 100 to 500 and from y 25 to 225,
// so 0..100 m are 4 px per metre and 0..1e-4 m/s^2 are 2 px per 1e-6 m/s^2.
void setUpGraph(ProfileGraph& graph) {
    graph.resize(520, 255);
    graph.setXRange(0, 100);
    graph.setYRange(0, 1e-4);
    graph.setYTick0(0);
    graph.setYTickInterval(3e-5);
}

// Curves are drawn antialiased: a pixel counts as the curve's when it is close to its colour.
bool like(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           40;
}

bool rowSegmentHas(const QImage& image, int y, int x0, int x1, const QColor& color) {
    for (int x = x0; x <= x1; ++x)
        if (like(image.pixelColor(x, y), color))
            return true;
    return false;
}

bool columnSegmentHas(const QImage& image, int x, int y0, int y1, const QColor& color) {
    for (int y = y0; y <= y1; ++y)
        if (like(image.pixelColor(x, y), color))
            return true;
    return false;
}

// The read-out box with its outline, found by its fill colour (one pixel inside the outline).
QRect readoutBox(const QImage& overlay) {
    QRect fill;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            if (overlay.pixelColor(x, y) == kReadoutFill)
                fill |= QRect(x, y, 1, 1);
    return fill.adjusted(-1, -1, 1, 1);
}

// A line of 1 500 stations with noisy measured values, a modeled curve, the ghost of a drag's
// press, a pinned curve and an anchor: every layer of the graph has something to draw.
struct GraphState {
    std::vector<double> xs, modeled, measured, ghost, pinned;
    double xmin = 0, xmax = 1500, ylow = -4e-5, yhigh = 9e-5, yTick0 = 0, yTickInterval = 2e-5;
    bool automatic = false;
    int anchor = 700;

    GraphState() {
        for (int i = 0; i < 1500; ++i) {
            const double x = i;
            xs.push_back(x);
            modeled.push_back(8e-5 / (1 + (x - 600) * (x - 600) / 4e4));
            measured.push_back(i % 97 == 0 ? NODATA_VALUE
                                           : modeled.back() + 6e-6 * std::sin(i * 1.7));
            pinned.push_back(0.8 * modeled.back());
        }
        ghost = modeled;
    }

    // One mouse-move step of a drag: the modeled curve moves 15 m along the line.
    void dragStep() {
        for (std::size_t i = 0; i < xs.size(); ++i)
            modeled[i] = 8e-5 / (1 + (xs[i] - 615) * (xs[i] - 615) / 4e4);
    }

    void applyTo(ProfileGraph& graph) const {
        graph.setModeledData(xs, modeled);
        graph.setEmpiricalData(measured);
        graph.setXRange(xmin, xmax);
        graph.setAutomaticYAxis(automatic);
        graph.setYRange(ylow, yhigh);
        graph.setYTick0(yTick0);
        graph.setYTickInterval(yTickInterval);
        graph.setAnchorStation(anchor);
        if (ghost.empty())
            graph.clearGhostCurve();
        else
            graph.setGhostCurve(ghost);
        if (pinned.empty())
            graph.clearPinnedCurve();
        else
            graph.setPinnedCurve(pinned);
    }
};

// The picture a graph that has never painted before shows for the same state and size.
QImage freshPicture(const GraphState& state, QSize size) {
    ProfileGraph graph;
    graph.resize(size);
    state.applyTo(graph);
    return graph.grab().toImage();
}

bool isDark(const QColor& c) {
    return c.red() < 100 && c.green() < 100 && c.blue() < 100;
}

} // namespace

class TestProfileGraph : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Stations 0, 25, 50, 75, 100 m along x; the middle one has no empirical value.
    std::unique_ptr<ObservationSet> fiveStations() {
        const QString path = dir.filePath(QStringLiteral("five.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return nullptr;
        file.write("Five\n0\t0\t0\t2e-5\n25\t0\t0\t2e-5\n50\t0\t0\t-999999\n"
                   "75\t0\t0\t6e-5\n100\t0\t0\t6e-5\n");
        file.close();
        return std::make_unique<ObservationSet>(path, 0, 0, nullptr);
    }

    static void plotFive(ProfileGraph& graph) {
        graph.setModeledData({0, 25, 50, 75, 100}, {9e-5, 9e-5, 9e-5, 9e-5, 9e-5});
        graph.setEmpiricalData({2e-5, 2e-5, NODATA_VALUE, 6e-5, 6e-5});
    }

private slots:
    void cleanup() {
        setDistanceUnit(0);
        setGravityUnit(0);
    }

    void mapping_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("g");
        QTest::addColumn<QPointF>("pixel");
        QTest::newRow("origin at the bottom left") << 0.0 << 0.0 << QPointF(100, 225);
        QTest::newRow("top right") << 100.0 << 1e-4 << QPointF(500, 25);
        QTest::newRow("middle") << 50.0 << 5e-5 << QPointF(300, 125);
        QTest::newRow("above the range lies in the top margin") << 0.0 << 1.1e-4 << QPointF(100, 5);
    }
    void mapping() {
        QFETCH(double, x);
        QFETCH(double, g);
        QFETCH(QPointF, pixel);
        ProfileGraph graph;
        setUpGraph(graph);
        const QPointF p = graph.valueToPixel(x, g);
        QVERIFY(std::fabs(p.x() - pixel.x()) < 1e-9 && std::fabs(p.y() - pixel.y()) < 1e-9);
        const QPointF back = graph.pixelToValue(pixel.x(), pixel.y());
        QVERIFY(std::fabs(back.x() - x) < 1e-9 && std::fabs(back.y() - g) < 1e-15);
    }

    void nearestEmpiricalPoint_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("index");
        // Empirical marks: station 0 (100,185), 1 (200,185), 3 (400,105), 4 (500,105).
        QTest::newRow("on station 0") << QPoint(100, 185) << 0.0 << 0;
        QTest::newRow("station after the gap keeps its index") << QPoint(400, 105) << 0.0 << 3;
        QTest::newRow("5 px from station 4") << QPoint(497, 109) << 5.0 << 4;
        QTest::newRow("gap between equal neighbours: the first wins")
            << QPoint(300, 145) << std::hypot(100.0, 40.0) << 1;
        QTest::newRow("equal distances: the first wins") << QPoint(150, 185) << 50.0 << 0;
    }
    void nearestEmpiricalPoint() {
        QFETCH(QPoint, pointer);
        QFETCH(double, distance);
        QFETCH(int, index);
        const auto set = fiveStations();
        QVERIFY(set && set->getNumberOfPoints() == 5);
        ProfileGraph graph;
        setUpGraph(graph);
        plotFive(graph);
        graph.setObservationSet(set.get());
        int found = -7;
        const double d = graph.nearestEmpiricalPoint(pointer.x(), pointer.y(), found);
        QVERIFY2(std::fabs(d - distance) < 1e-6, qPrintable(QString::number(d)));
        QCOMPARE(found, index);
    }

    void nearestPointWithoutData() {
        ProfileGraph graph;
        setUpGraph(graph);
        int index = 42;
        QCOMPARE(graph.nearestEmpiricalPoint(10, 10, index), 1e7);
        QCOMPARE(index, 42); // left as it was without a set
        QCOMPARE(graph.nearestModeledPoint(10, 10, index), 1e8);
        QCOMPARE(index, 0);
        const auto set = fiveStations();
        graph.setObservationSet(set.get());
        index = 42;
        QCOMPARE(graph.nearestEmpiricalPoint(10, 10, index), 1e8);
        QCOMPARE(index, 0);
    }

    void nearestModeledPoint() {
        ProfileGraph graph;
        setUpGraph(graph);
        graph.setModeledData({0, 50, 100}, {5e-5, 5e-5, 5e-5});
        int index = -1;
        QCOMPARE(graph.nearestModeledPoint(300, 128, index), 3.0);
        QCOMPARE(index, 1);
        QCOMPARE(graph.nearestModeledPoint(200, 125, index), 100.0);
        QCOMPARE(index, 0);
    }

    // Measured values are marks only (no line joins them, none where a station has no
    // value); the modeled values are a line in another colour, without marks.
    void measuredMarksAndModeledLine() {
        const auto set = fiveStations();
        ProfileGraph graph;
        setUpGraph(graph);
        plotFive(graph);
        const QImage image = graph.grab().toImage();
        QVERIFY(like(image.pixelColor(200, 185), kMeasured));
        QVERIFY(like(image.pixelColor(400, 105), kMeasured));
        QVERIFY(like(image.pixelColor(402, 107), kMeasured)); // 5 x 5 marks
        QVERIFY(!columnSegmentHas(image, 300, 135, 155, kMeasured));
        QCOMPARE(image.pixelColor(300, 145), QColor(Qt::white));
        QVERIFY(rowSegmentHas(image, 45, 210, 290, kModeled));
        QVERIFY(like(image.pixelColor(300, 45), kModeled));
    }

    // Ten stations per pixel column, entering and leaving each column at the middle value
    // and swinging up and down inside it: every column shows the whole swing, as the chain
    // of segments does.
    void denseCurveFillsEachColumn() {
        ProfileGraph graph;
        setUpGraph(graph);
        std::vector<double> xs;
        std::vector<double> values;
        for (int i = 0; i <= 4000; ++i) {
            xs.push_back(i * 0.025);
            values.push_back(i % 10 == 3 ? 8e-5 : i % 10 == 6 ? 2e-5 : 5e-5);
        }
        graph.setModeledData(xs, values);
        const QImage image = graph.grab().toImage();
        for (int x : {150, 250, 333, 480}) {
            QVERIFY(columnSegmentHas(image, x, 94, 97, kModeled));
            QVERIFY(columnSegmentHas(image, x, 154, 157, kModeled));
            QVERIFY(!columnSegmentHas(image, x, 30, 60, kModeled));
        }
    }

    // A curve with a value at every station is drawn through the few stations that shape each
    // pixel column, found once per change of the values; it paints what the point-by-point
    // thinning of a curve with a gap paints (here a gap at a last station beyond the others),
    // and a new set of values on the same stations is followed at the next paint.
    void envelopedCurveDrawsAsThinnedPointByPoint() {
        std::mt19937 random(17);
        std::uniform_real_distribution<double> noise(-1e-5, 1e-5);
        std::vector<double> xs, before, after;
        for (int i = 0; i < 30000; ++i) {
            xs.push_back(100.0 * i / 29999);
            before.push_back(5e-5 + 3e-5 * std::sin(i / 900.0) + noise(random));
            after.push_back(4e-5 + 2e-5 * std::cos(i / 1300.0) + noise(random));
        }
        const auto picture = [&](const std::vector<double>& values, bool gap) {
            ProfileGraph graph;
            setUpGraph(graph);
            std::vector<double> x = xs, v = values;
            if (gap) {
                x.push_back(150.0);
                v.push_back(NODATA_VALUE);
            }
            graph.setModeledData(x, v);
            return graph.grab().toImage();
        };
        QCOMPARE(picture(before, false), picture(before, true));

        ProfileGraph dragged;
        setUpGraph(dragged);
        dragged.setModeledData(xs, before);
        dragged.grab();
        dragged.setModeledData(xs, after);
        QCOMPARE(dragged.grab().toImage(), picture(after, true));
    }

    // A curve over thousands of stations is drawn with the same pen as one over a few: a
    // sloping straight line of 4 000 stations paints the very pixels its two ends alone
    // paint, not a heavier line, and a dashed curve keeps its dashes instead of restarting
    // them at every station.
    void denseCurvesDrawLikeSparseOnes_data() {
        QTest::addColumn<QString>("curve");
        QTest::newRow("modeled") << "modeled";
        QTest::newRow("ghost, dashed") << "ghost";
        QTest::newRow("pinned, dash-dotted") << "pinned";
    }
    void denseCurvesDrawLikeSparseOnes() {
        QFETCH(QString, curve);
        const auto picture = [&](int stations) {
            ProfileGraph graph;
            setUpGraph(graph);
            std::vector<double> xs, values;
            for (int i = 0; i < stations; ++i) {
                xs.push_back(100.0 * i / (stations - 1));
                values.push_back(2e-5 + 6e-5 * i / (stations - 1));
            }
            std::vector<double> flat(xs.size(), 9e-5);
            graph.setModeledData(xs, curve == "modeled" ? values : flat);
            if (curve == "ghost")
                graph.setGhostCurve(values);
            if (curve == "pinned")
                graph.setPinnedCurve(values);
            return graph.grab().toImage();
        };
        QCOMPARE(picture(4001), picture(2));
    }

    // Curves are cut at the left, bottom and right margins, but not at the top one.
    void marginBandsCoverCurves() {
        ProfileGraph graph;
        setUpGraph(graph);
        graph.setModeledData({-100, 50, 200}, {5e-5, 5e-5, 1.05e-4});
        const QImage image = graph.grab().toImage();
        QVERIFY(rowSegmentHas(image, 125, 102, 298, kModeled));
        QVERIFY(!rowSegmentHas(image, 125, 0, 97, kModeled));
        // The rising segment from (300,125) to (900,15) crosses x = 500 near row 88 and is
        // cut off by the right band.
        QVERIFY(!rowSegmentHas(image, 88, 502, 519, kModeled));
        // Below the axis nothing of a curve remains.
        graph.setModeledData({0, 100}, {-5e-5, -5e-5});
        const QImage below = graph.grab().toImage();
        for (int y = 227; y < 255; ++y)
            QVERIFY(!rowSegmentHas(below, y, 0, 519, kModeled));
        // A value above the range stays visible in the top margin.
        graph.setModeledData({0, 50, 100}, {1.1e-4, 1.1e-4, 1.1e-4});
        const QImage above = graph.grab().toImage();
        QVERIFY(rowSegmentHas(above, 4, 150, 250, kModeled) ||
                rowSegmentHas(above, 5, 150, 250, kModeled));
    }

    // The graph keeps its background (axes, labels, measured marks, pinned and ghost curves)
    // between paints. After each change its picture is pixel for pixel the one a new graph
    // paints from scratch; a drag step paints only the modeled curve over the kept background,
    // every other change paints the background anew.
    void keptBackgroundMatchesAFullRepaint_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("repaintsBackground");
        QTest::newRow("drag step") << "drag step" << false;
        QTest::newRow("drag step leaving the plot") << "drag out" << false;
        QTest::newRow("drag step, a station without value") << "drag gap" << false;
        QTest::newRow("drag starts") << "drag start" << true;
        QTest::newRow("curve pinned") << "pin" << true;
        QTest::newRow("anchor moves") << "anchor" << false;
        QTest::newRow("resize") << "resize" << true;
        QTest::newRow("gravity unit") << "gravity unit" << true;
        QTest::newRow("distance unit") << "distance unit" << true;
        QTest::newRow("measured values") << "measured" << true;
        QTest::newRow("other stations") << "distances" << true;
        QTest::newRow("y range") << "y range" << true;
        QTest::newRow("y ticks") << "y ticks" << true;
        QTest::newRow("automatic y axis") << "automatic" << true;
        QTest::newRow("x range") << "x range" << true;
        QTest::newRow("pinned curve cleared") << "unpin" << true;
        QTest::newRow("drag ends") << "drag end" << true;
    }
    void keptBackgroundMatchesAFullRepaint() {
        QFETCH(QString, change);
        QFETCH(bool, repaintsBackground);
        setGravityUnit(1);
        GraphState state;
        ProfileGraph graph;
        graph.resize(640, 300);
        state.applyTo(graph);
        QCOMPARE(graph.grab().toImage(), freshPicture(state, graph.size()));
        const int paintsBefore = graph.backgroundRepaints();

        if (change == "drag step") {
            state.dragStep();
            graph.setModeledData(state.xs, state.modeled);
        } else if (change == "drag out") {
            // The peak runs far above the plot and the tail below it: the curve is cut.
            for (double& v : state.modeled)
                v = 4 * v - 6e-5;
            graph.setModeledData(state.xs, state.modeled);
        } else if (change == "drag gap") {
            state.dragStep();
            state.modeled[640] = NODATA_VALUE;
            graph.setModeledData(state.xs, state.modeled);
        } else if (change == "drag start") {
            state.dragStep();
            state.ghost = state.modeled;
            graph.setModeledData(state.xs, state.modeled);
            graph.setGhostCurve(state.ghost);
        } else if (change == "pin") {
            state.pinned = state.modeled;
            for (double& v : state.pinned)
                v = 1.2 * v;
            graph.setPinnedCurve(state.pinned);
        } else if (change == "anchor") {
            state.anchor = 900;
            graph.setAnchorStation(state.anchor);
        } else if (change == "resize") {
            graph.resize(700, 260);
        } else if (change == "gravity unit") {
            setGravityUnit(0);
        } else if (change == "distance unit") {
            // The window hands the x range over again: its ticks step in the new unit.
            setDistanceUnit(1);
            graph.setXRange(state.xmin, state.xmax);
        } else if (change == "measured") {
            state.measured[300] += 3e-5;
            graph.setEmpiricalData(state.measured);
        } else if (change == "distances") {
            for (double& x : state.xs)
                x *= 0.9;
            graph.setModeledData(state.xs, state.modeled);
        } else if (change == "y range") {
            state.yhigh = 1e-4;
            graph.setYRange(state.ylow, state.yhigh);
        } else if (change == "y ticks") {
            state.yTickInterval = 3e-5;
            graph.setYTickInterval(state.yTickInterval);
        } else if (change == "automatic") {
            state.automatic = true;
            graph.setAutomaticYAxis(true);
        } else if (change == "x range") {
            state.xmin = 200;
            graph.setXRange(state.xmin, state.xmax);
        } else if (change == "unpin") {
            state.pinned.clear();
            graph.clearPinnedCurve();
        } else if (change == "drag end") {
            state.ghost.clear();
            graph.clearGhostCurve();
        }

        const QImage kept = graph.grab().toImage();
        QCOMPARE(kept, freshPicture(state, graph.size()));
        QCOMPARE(graph.backgroundRepaints(), paintsBefore + (repaintsBackground ? 1 : 0));
        // A second paint without a change reuses the background.
        QCOMPARE(graph.grab().toImage(), kept);
        QCOMPARE(graph.backgroundRepaints(), paintsBefore + (repaintsBackground ? 1 : 0));
    }

    // The residual strip maps every stem through its y range, which it keeps with the
    // residuals: a paint of a long line costs a pass over the stations, not one per station.
    void residualStripOfALongLinePaintsAtOnce() {
        ResidualStrip strip;
        strip.resize(900, 120);
        std::vector<double> xs, residuals;
        for (int i = 0; i < 50000; ++i) {
            xs.push_back(i);
            residuals.push_back(i == 31234 ? -4e-5 : 1e-6 * std::sin(i * 0.01));
        }
        strip.setXRange(0, 50000, 10000);
        strip.setResiduals(xs, residuals);
        QCOMPARE(strip.halfRange(), 4.4e-5);
        QElapsedTimer clock;
        clock.start();
        const QImage picture = strip.grab().toImage();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // The one large residual reaches the bottom of the frame.
        const QPointF deepest = strip.valueToPixel(31234, -4e-5);
        QVERIFY(columnSegmentHas(picture, qRound(deepest.x()), qRound(deepest.y()) - 2,
                                 qRound(deepest.y()) + 1, kMeasured));
    }

    // On a high-density screen the painter scales, and the strip strokes its stems itself:
    // a residual's stem and mark still stand at its place, twice as many pixels out.
    void residualStripOnAHighDensityScreen() {
        ResidualStrip strip;
        strip.resize(400, 110);
        strip.setXRange(0, 100, 10);
        strip.setResiduals({10, 50, 90}, {2e-5, -4e-5, 1e-5});
        QImage picture(strip.size() * 2, QImage::Format_RGB32);
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::black);
        strip.render(&picture);
        for (double x : {10.0, 50.0, 90.0}) {
            const double residual = x == 10 ? 2e-5 : x == 50 ? -4e-5 : 1e-5;
            const QPointF tip = strip.valueToPixel(x, residual) * 2;
            const QPointF zero = strip.valueToPixel(x, 0.0) * 2;
            QVERIFY(columnSegmentHas(picture, qRound(tip.x()), qRound(tip.y()) - 2,
                                     qRound(tip.y()) + 2, kMeasured));
            // Halfway down the stem: translucent, lighter than a mark, darker than paper.
            const QColor middle =
                picture.pixelColor(qRound(tip.x()), qRound((tip.y() + zero.y()) / 2));
            QVERIFY(middle != QColor(Qt::white) && middle != kMeasured);
        }
    }

    // The strip counts its stems into an image instead of blending each with QPainter; the
    // picture must be QPainter's own, pixel for pixel, on both kinds of window surface: many
    // stems over one column (more than it takes the colour to saturate), stems shorter than
    // the painter's fixed point resolves, stems of length zero, stems and marks running out
    // of the clip on every side, a dense line whose marks join one another along its columns.
    void stemsMatchThePainter_data() {
        QTest::addColumn<QString>("stems");
        QTest::addColumn<int>("format");
        for (const QString& stems :
             {QStringLiteral("scattered"), QStringLiteral("crowded"), QStringLiteral("tiny"),
              QStringLiteral("edges"), QStringLiteral("dense line")}) {
            QTest::newRow(qPrintable(stems + " rgb32")) << stems << int(QImage::Format_RGB32);
            QTest::newRow(qPrintable(stems + " argb32pm"))
                << stems << int(QImage::Format_ARGB32_Premultiplied);
        }
    }
    void stemsMatchThePainter() {
        QFETCH(QString, stems);
        QFETCH(int, format);
        const QRect clip(30, 12, 200, 70);
        QColor stemColor = kMeasured;
        stemColor.setAlpha(110);
        struct Stem {
            double x, zero, tip;
        };
        std::vector<Stem> list;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> along(20, 240), height(0, 95), frac(0, 1);
        const double zero = 47.37;
        // Marks hide the stems' ends, so stems whose ends matter come without them.
        const bool withMarks = stems == "scattered" || stems == "edges" || stems == "dense line";
        if (stems == "scattered") {
            for (int i = 0; i < 600; ++i)
                list.push_back({along(random), zero, height(random)});
        } else if (stems == "crowded") {
            for (int i = 0; i < 400; ++i)
                list.push_back({100 + frac(random), zero, 20 + 40 * frac(random)});
        } else if (stems == "dense line") {
            // Ten stations to a pixel, the tips wandering up and down a few pixels, one jump
            // back along the line.
            for (int i = 0; i < 2200; ++i) {
                const double x = i < 2000 ? 25 + i * 0.1 : 120 + (i - 2000) * 0.1;
                list.push_back({x, zero, 30 + 25 * std::sin(x / 9) + 2 * frac(random)});
            }
        } else if (stems == "tiny") {
            for (int i = 0; i < 200; ++i) {
                const double x = 40 + i * 0.7;
                const double d = i % 4 == 0 ? 0.0 : i % 4 == 1 ? 1e-13 : i % 4 == 2 ? 0.01 : 0.02;
                list.push_back({x, zero, zero + (i % 8 < 4 ? d : -d)});
            }
        } else {
            for (double x : {29.0, 29.99, 30.0, 30.5, 229.2, 229.99, 230.0, -5.0, 400.0})
                list.push_back({x, zero, 0.5});
            for (int i = 0; i < 100; ++i)
                list.push_back({31 + 1.9 * i, 11.0 + 0.013 * i, 81.5 + 0.017 * i});
            list.push_back({120.25, zero, -3e5});
            list.push_back({121.75, zero, 3e5});
        }

        QImage expected(260, 100, QImage::Format(format));
        expected.fill(Qt::white);
        {
            QVector<QLineF> lines;
            QVector<QRect> marks;
            for (const Stem& s : list) {
                lines.append(QLineF(QPointF(s.x, s.zero), QPointF(s.x, s.tip)));
                if (withMarks)
                    marks.append(QRect(qRound(s.x - 1.5), qRound(s.tip - 1.5), 3, 3));
            }
            QPainter painter(&expected);
            painter.setClipRect(clip);
            painter.setPen(QPen(stemColor, 1));
            painter.drawLines(lines);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kMeasured);
            painter.drawRects(marks);
        }

        StemImage image(clip, stemColor, kMeasured);
        QImage got(260, 100, QImage::Format(format));
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass shows that nothing of the first is left over.
            image.clear();
            image.setZero(zero);
            if (pass == 0)
                image.addStem(200, 20, 60);
            else
                for (const Stem& s : list) {
                    // A strip's stems share their zero line and take the shorter way.
                    if (s.zero == zero)
                        image.addStemFromZero(StemImage::columnOf(s.x), s.x, s.tip);
                    else
                        image.addStem(s.x, s.zero, s.tip);
                    if (withMarks)
                        image.addMark(QRect(qRound(s.x - 1.5), qRound(s.tip - 1.5), 3, 3));
                }
            got.fill(Qt::white);
            QPainter painter(&got);
            painter.drawImage(clip.topLeft(), image.image());
        }
        QCOMPARE(got, expected);
    }

    // Tick marks stand on the axis (x) and to the right of the left axis (y); counting
    // them checks the interval rules in the display units.
    void xTicksFollowTheDisplayUnit_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QVector<int>>("columns");
        QTest::newRow("metres: every 100 m")
            << 0 << QVector<int>{100, 140, 180, 220, 260, 300, 340, 380, 420, 460, 500};
        // 0, 1000, 2000, 3000 ft = 0, 304.8, 609.6, 914.4 m.
        QTest::newRow("feet: every 1000 ft") << 1 << QVector<int>{100, 221, 343, 465};
    }
    void xTicksFollowTheDisplayUnit() {
        QFETCH(int, unit);
        QFETCH(QVector<int>, columns);
        setDistanceUnit(unit);
        ProfileGraph graph;
        setUpGraph(graph);
        graph.setXRange(0, 1000);
        const QImage image = graph.grab().toImage();
        QVector<int> found;
        for (int x = 103; x <= 497; ++x)
            if (isDark(image.pixelColor(x, 222)))
                found << x;
        QVector<int> inner;
        for (int c : columns)
            if (c > 102 && c < 498)
                inner << c;
        QCOMPARE(found, inner);
    }

    // Manual axis in mGal: 0..10 with a tick at 1 every 2 gives ticks at 1, 3, 5, 7 and 9.
    void yTicksAtAnchorAndInterval() {
        setGravityUnit(1);
        ProfileGraph graph;
        setUpGraph(graph);
        graph.setYTick0(1e-5);
        graph.setYTickInterval(2e-5);
        const QImage image = graph.grab().toImage();
        QVector<int> rows;
        for (int y = 27; y <= 223; ++y)
            if (isDark(image.pixelColor(103, y)))
                rows << y;
        QCOMPARE(rows, (QVector<int>{45, 85, 125, 165, 205}));
    }

    // Intervals that would never end the tick walk, from a file or the dialog, and empty
    // or undefined ranges: painting ends quickly and draws a usable axis.
    void degenerateAxesPaintAndEnd_data() {
        QTest::addColumn<double>("ylow");
        QTest::addColumn<double>("yhigh");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("xmax");
        QTest::newRow("zero interval") << 0.0 << 1e-4 << 0.0 << 100.0;
        QTest::newRow("negative interval") << 0.0 << 1e-4 << -1e-5 << 100.0;
        QTest::newRow("tiny interval") << 0.0 << 1e-4 << 1e-300 << 100.0;
        QTest::newRow("interval below rounding") << 9.81 << 9.8101 << 1e-19 << 100.0;
        QTest::newRow("NaN interval") << 0.0 << 1e-4 << kNaN << 100.0;
        QTest::newRow("equal values, zero interval") << 3e-5 << 3e-5 << 0.0 << 100.0;
        QTest::newRow("reversed range") << 1e-4 << 0.0 << 2e-5 << 100.0;
        QTest::newRow("NaN range") << kNaN << kNaN << kNaN << kNaN;
        QTest::newRow("empty x range") << 0.0 << 1e-4 << 2e-5 << 0.0;
    }
    void degenerateAxesPaintAndEnd() {
        QFETCH(double, ylow);
        QFETCH(double, yhigh);
        QFETCH(double, interval);
        QFETCH(double, xmax);
        ProfileGraph graph;
        graph.resize(520, 255);
        graph.setXRange(0, xmax);
        graph.setYRange(ylow, yhigh);
        graph.setYTickInterval(interval);
        graph.setModeledData({0, 50, 100, 1e300}, {ylow, yhigh, kNaN, ylow});
        QElapsedTimer timer;
        timer.start();
        const QImage image = graph.grab().toImage();
        QVERIFY(timer.elapsed() < 3000);
        // The axes are there.
        QVERIFY(isDark(image.pixelColor(100, 125)));
        QVERIFY(isDark(image.pixelColor(300, 225)));
        QVERIFY(std::isfinite(graph.getXTickInterval()) && graph.getXTickInterval() > 0);
    }

    // All values equal: the flat curve is drawn across the middle of the plot.
    void equalValuesDrawAFlatLineInTheMiddle() {
        ProfileGraph graph;
        setUpGraph(graph);
        graph.setYRange(3e-5, 3e-5);
        graph.setYTickInterval(0);
        graph.setModeledData({0, 100}, {3e-5, 3e-5});
        const QImage image = graph.grab().toImage();
        QVERIFY(rowSegmentHas(image, 125, 150, 450, kModeled));
    }

    void readoutNearAMeasuredMark() {
        setGravityUnit(1);
        const auto set = fiveStations();
        ProfileGraph graph;
        setUpGraph(graph);
        plotFive(graph);
        graph.setObservationSet(set.get());
        // 5 px right of station 3's measured mark (400,105), far from the modeled line; the
        // set has no bodies, so its modeled value is 0.
        graph.updateReadout(405, 105);
        const QStringList lines = graph.getReadoutLines();
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith(QStringLiteral("graph x:")));
        QCOMPARE(lines.mid(1), (QStringList{QStringLiteral("Station 4 at (75, 0, 0) m"),
                                            QStringLiteral("  Measured: 6 mGal"),
                                            QStringLiteral("  Modeled: 0 mGal"),
                                            QStringLiteral("  Residual: 6 mGal")}));
        // The station is ringed in the overlay; the others are not.
        const QImage overlay = graph.getReadoutImage();
        QVERIFY(columnSegmentHas(overlay, 400, 98, 102, Qt::black));
        QVERIFY(overlay.pixelColor(400, 185).alpha() == 0);
        // The wide box does not fit right of the pointer and opens to its left.
        QCOMPARE(readoutBox(overlay).right(), 405 - 14);
    }

    // Near both points of a station: one station, both values and the residual.
    void readoutNearBothCurves() {
        const auto set = fiveStations();
        ProfileGraph graph;
        setUpGraph(graph);
        graph.setModeledData({0, 25, 50, 75, 100}, {2e-5, 2e-5, 2e-5, 2e-5, 2e-5});
        graph.setEmpiricalData({2e-5, 2e-5, NODATA_VALUE, 6e-5, 6e-5});
        graph.setObservationSet(set.get());
        graph.updateReadout(202, 186);
        const QStringList lines = graph.getReadoutLines();
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], QStringLiteral("Station 2 at (25, 0, 0) m"));
        QVERIFY(lines[2].startsWith(QStringLiteral("  Measured: ")));
        QVERIFY(lines[3].startsWith(QStringLiteral("  Modeled: ")));
        QVERIFY(lines[4].startsWith(QStringLiteral("  Residual: ")));
    }

    // Box placement: right of and below the pointer, flipped left near the right edge and
    // up where its lines would run out at the bottom.
    void readoutFlipsAtTheEdges_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("above");
        QTest::addColumn<int>("lines");
        QTest::newRow("plain") << QPoint(150, 60) << false << false << 1;
        QTest::newRow("near the right edge") << QPoint(495, 60) << true << false << 1;
        QTest::newRow("near the bottom") << QPoint(202, 222) << false << true << 5;
        QTest::newRow("one line fits above the bottom margin")
            << QPoint(150, 224) << false << false << 1;
    }
    void readoutFlipsAtTheEdges() {
        QFETCH(QPoint, pointer);
        QFETCH(bool, left);
        QFETCH(bool, above);
        const auto set = fiveStations();
        ProfileGraph graph;
        setUpGraph(graph);
        // Both curves run along the bottom edge of the plot.
        graph.setModeledData({0, 25, 50, 75, 100}, {0, 0, 0, 0, 0});
        graph.setEmpiricalData({0, 0, NODATA_VALUE, 0, 0});
        graph.setObservationSet(set.get());
        graph.updateReadout(pointer.x(), pointer.y());
        QTEST(static_cast<int>(graph.getReadoutLines().size()), "lines");
        const QRect box = readoutBox(graph.getReadoutImage());
        if (left)
            QCOMPARE(box.right(), pointer.x() - 14);
        else
            QCOMPARE(box.left(), pointer.x() + 13);
        if (above)
            QCOMPARE(box.bottom(), pointer.y());
        else
            QCOMPARE(box.top(), pointer.y());
    }

    void readoutOutsideThePlotIsEmpty_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("left margin") << QPoint(50, 100);
        QTest::newRow("bottom margin") << QPoint(300, 240);
        QTest::newRow("right margin") << QPoint(510, 100);
        QTest::newRow("above the top band") << QPoint(300, 5);
    }
    void readoutOutsideThePlotIsEmpty() {
        QFETCH(QPoint, pointer);
        ProfileGraph graph;
        setUpGraph(graph);
        graph.updateReadout(300, 100);
        QVERIFY(!graph.getReadoutLines().isEmpty());
        graph.updateReadout(pointer.x(), pointer.y());
        QVERIFY(graph.getReadoutLines().isEmpty());
        const QImage overlay = graph.getReadoutImage();
        for (int y = 0; y < overlay.height(); y += 7)
            for (int x = 0; x < overlay.width(); x += 7)
                QCOMPARE(overlay.pixelColor(x, y).alpha(), 0);
    }
};

QTEST_MAIN(TestProfileGraph)
#include "tst_profilegraph.moc"
