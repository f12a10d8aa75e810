// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of tracing in a section: corner order of a drawn prism, its strike, shared
// corners and edges, and what a pointer snaps to.

#include "core/model/polygonprismitem.h"
#include "core/section/snapping.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace snapping;

namespace {

std::vector<Point3D> asCorners(const std::vector<QPointF>& points) {
    std::vector<Point3D> corners;
    for (const QPointF& p : points)
        corners.emplace_back(p.x(), p.y(), 0.0);
    return corners;
}

} // namespace

class TestSnapping : public QObject {
    Q_OBJECT

private slots:
    // Whatever way round the corners come, they are stored clockwise from the first one.
    void clockwiseFromTheFirst_data() {
        QTest::addColumn<std::vector<QPointF>>("given");
        QTest::addColumn<std::vector<QPointF>>("stored");
        const QPointF a(0, 0), b(0, -10), c(20, -10), d(20, 0);
        // (0,0) -> (20,0) -> (20,-10) -> (0,-10) runs clockwise with elevation up.
        QTest::newRow("clockwise")
            << std::vector<QPointF>{a, d, c, b} << std::vector<QPointF>{a, d, c, b};
        QTest::newRow("counter-clockwise")
            << std::vector<QPointF>{a, b, c, d} << std::vector<QPointF>{a, d, c, b};
        QTest::newRow("triangle counter-clockwise")
            << std::vector<QPointF>{b, c, a} << std::vector<QPointF>{b, a, c};
        QTest::newRow("no area") << std::vector<QPointF>{a, d, QPointF(40, 0)}
                                 << std::vector<QPointF>{a, d, QPointF(40, 0)};
    }
    void clockwiseFromTheFirst() {
        QFETCH(std::vector<QPointF>, given);
        QFETCH(std::vector<QPointF>, stored);
        const std::vector<QPointF> ordered = clockwiseFromFirst(given);
        QCOMPARE(ordered, stored);
        QVERIFY(!PolygonPrismItem::runsCounterClockwise(asCorners(ordered)));
    }

    // The drawn prism's across axis runs along the line: corners land where they were traced,
    // at their along-line distance from the axis point, for any direction of the line.
    void strikeAcrossTheLine_data() {
        QTest::addColumn<double>("directionDeg");
        QTest::addColumn<double>("azimuth");
        QTest::newRow("east") << 0.0 << 0.0;
        QTest::newRow("north") << 90.0 << -90.0;
        QTest::newRow("west") << 180.0 << 180.0;
        QTest::newRow("north-east") << 45.0 << -45.0;
        QTest::newRow("south-south-west") << -110.0 << 110.0;
    }
    void strikeAcrossTheLine() {
        QFETCH(double, directionDeg);
        QFETCH(double, azimuth);
        const double t = directionDeg * M_PI / 180.0;
        const SectionLine line =
            sectionLine(500, 700, 500 + 3000 * std::cos(t), 700 + 3000 * std::sin(t));
        QVERIFY(line.valid);
        QVERIFY(std::fabs(std::remainder(alongLineAzimuth(line) - azimuth, 360.0)) < 1e-9);
        const Point3D axis(line.x1 + 1200 * line.ux, line.y1 + 1200 * line.uy, -50);
        const PrismFrame frame = prismFrame(line, axis, alongLineAzimuth(line) * M_PI / 180.0);
        QVERIFY(std::fabs(frame.across - 1.0) < 1e-12);
        const QPointF corner = cornerInSection(frame, 35.0, -80.0);
        QVERIFY(std::fabs(corner.x() - 1235.0) < 1e-9);
        QVERIFY(std::fabs(corner.y() + 130.0) < 1e-12);
        const QPointF back = cornerFromSection(frame, corner);
        QVERIFY(std::fabs(back.x() - 35.0) < 1e-9 && std::fabs(back.y() + 80.0) < 1e-12);
        QVERIFY(!sectionLine(3, 4, 3, 4).valid);
    }

    // A finite body takes part only where the line crosses its strike extent.
    void bodiesReachingTheSection_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        QTest::addColumn<bool>("reaches");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("infinite, far off the line") << 5000.0 << inf << inf << true;
        QTest::newRow("finite across the line") << 0.0 << 100.0 << 100.0 << true;
        QTest::newRow("reaching back to the line") << 300.0 << 100.0 << 400.0 << true;
        QTest::newRow("ending short of the line") << 300.0 << 400.0 << 100.0 << false;
        QTest::newRow("one-sided ahead") << -300.0 << inf << 0.0 << true;
    }
    void bodiesReachingTheSection() {
        QFETCH(double, offset);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        QFETCH(bool, reaches);
        // An east-west line; azimuth 0 strikes north, so the axis `offset` north of the line
        // meets it `offset` behind.
        const SectionLine line = sectionLine(0, 0, 1000, 0);
        QCOMPARE(reachesSection(line, Point3D(400, offset, -100), 0.0, ahead, behind), reaches);
    }

    // One shared corner within a millimetre, not beyond; an edge either way round.
    void sharedCornersAndEdges() {
        const std::vector<Outline> outlines{
            {QPointF(0, 0), QPointF(100, 0), QPointF(100, -50)},
            {QPointF(100.0009, -0.0009), QPointF(200, 0), QPointF(100, -50.0005)},
            {QPointF(100.0011, 0), QPointF(300, 0), QPointF(300, -10)}};
        const std::vector<CornerRef> at = cornersAt(outlines, QPointF(100, 0));
        QCOMPARE(at.size(), std::size_t(2));
        QVERIFY((at[0] == CornerRef{0, 1}) && (at[1] == CornerRef{1, 0}));
        const std::vector<EdgeRef> edges =
            edgesBetween(outlines, QPointF(100, 0), QPointF(100, -50));
        QCOMPARE(edges.size(), std::size_t(2));
        QCOMPARE(edges[0].outline, 0);
        QCOMPARE(edges[0].edge, 1);
        QCOMPARE(edges[1].outline, 1);
        QCOMPARE(edges[1].edge, 2); // the closing edge, run the other way
        QVERIFY(edgesBetween(outlines, QPointF(0, 0), QPointF(300, 0)).empty());
    }

    // Corners within reach win over nearer edges; an edge gives the pointer's foot on it.
    void pointerSnaps_data() {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<bool>("skipFirst");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("outline");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPointF>("pixel");
        const int none = int(Snap::Kind::none), corner = int(Snap::Kind::corner),
                  edge = int(Snap::Kind::edge);
        QTest::newRow("corner") << QPointF(103, 98) << false << corner << 0 << 1
                                << QPointF(100, 100);
        QTest::newRow("corner over a nearer edge")
            << QPointF(105, 101) << false << corner << 0 << 1 << QPointF(100, 100);
        QTest::newRow("edge foot")
            << QPointF(50, 104) << false << edge << 0 << 0 << QPointF(50, 100);
        QTest::newRow("out of reach") << QPointF(50, 110) << false << none << -1 << -1 << QPointF();
        QTest::newRow("other outline only")
            << QPointF(108, 93) << true << corner << 1 << 0 << QPointF(110, 90);
    }
    void pointerSnaps() {
        QFETCH(QPointF, pointer);
        QFETCH(bool, skipFirst);
        QFETCH(int, kind);
        QFETCH(int, outline);
        QFETCH(int, index);
        QFETCH(QPointF, pixel);
        const std::vector<Outline> outlines{
            {QPointF(0, 100), QPointF(100, 100), QPointF(100, 200), QPointF(0, 200)},
            {QPointF(110, 90), QPointF(300, 90), QPointF(300, 0)}};
        const Snap snap = snapPointer(outlines, pointer, 6.0, {skipFirst, false});
        QCOMPARE(int(snap.kind), kind);
        QCOMPARE(snap.outline, outline);
        QCOMPARE(snap.index, index);
        if (snap.kind != Snap::Kind::none)
            QCOMPARE(snap.pixel, pixel);
    }
};

QTEST_APPLESS_MAIN(TestSnapping)
#include "tst_snapping.moc"
