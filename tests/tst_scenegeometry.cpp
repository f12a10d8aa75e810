// SPDX-License-Identifier: GPL-3.0-or-later

// Hit testing, obliquity and axis arithmetic of the section drawing, without widgets.

#include "core/section/scenegeometry.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace scenegeometry;

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kDeg = 3.141592653589793 / 180.0;
} // namespace

class TestSceneGeometry : public QObject {
    Q_OBJECT

private slots:
    void editablePrism_data();
    void editablePrism();
    void orientation_data();
    void orientation();
    void nearFace_data();
    void nearFace();
    void cylinderShape_data();
    void cylinderShape();
    void handles();
    void hoverMargin_data();
    void hoverMargin();
    void cornerSearch();
    void edgeSearch_data();
    void edgeSearch();
    void depthTicks_data();
    void depthTicks();
    void pixelTruncation_data();
    void pixelTruncation();
    void depthTicksUnderExaggeration_data();
    void depthTicksUnderExaggeration();
    void finerDepthLabels_data();
    void finerDepthLabels();
    void shiftHoldsTheDominantAxis_data();
    void shiftHoldsTheDominantAxis();
    void labelPlacement_data();
    void labelPlacement();
};

// Each row pairs a line direction theta with an azimuth alpha, both in radians, and says whether
// the prism stays editable. The expectations fit a rule where theta + alpha must lie strictly
// within 0.01 of a multiple of a half turn. Example: alpha 179.9° is 0.1° ≈ 0.0017 rad from 180°,
// so it is editable. A sum of exactly 0.01 is not. Theta -90° with alpha 90° sums to 0 and is
// square.
void TestSceneGeometry::editablePrism_data() {
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<bool>("editable");
    QTest::newRow("square, west to east") << 0.0 << 0.0 << true;
    QTest::newRow("sum 0.005") << 0.0 << 0.005 << true;
    QTest::newRow("sum -0.005") << 0.0 << -0.005 << true;
    QTest::newRow("sum 0.02 is oblique") << 0.0 << 0.02 << false;
    QTest::newRow("sum exactly at the tolerance") << 0.0 << 0.01 << false;
    // A quarter turn from square means the strike runs along the line.
    QTest::newRow("azimuth 90 along the line") << 0.0 << 90 * kDeg << false;
    QTest::newRow("azimuth 180") << 0.0 << 180 * kDeg << true;
    // Just short of a half turn is as square as just past it.
    QTest::newRow("azimuth 179.9") << 0.0 << 179.9 * kDeg << true;
    QTest::newRow("azimuth 180.1") << 0.0 << 180.1 * kDeg << true;
    QTest::newRow("azimuth -179.9") << 0.0 << -179.9 * kDeg << true;
    QTest::newRow("north-south line, azimuth 90") << -90 * kDeg << 90 * kDeg << true;
    QTest::newRow("east-west line, azimuth 0") << 180 * kDeg << 0.0 << true;
    QTest::newRow("two half turns") << 180 * kDeg << 180 * kDeg << true;
    QTest::newRow("azimuth 45") << 0.0 << 45 * kDeg << false;
    // Values that are not finite never count as perpendicular.
    QTest::newRow("NaN azimuth") << 0.0 << kNaN << false;
    QTest::newRow("infinite azimuth") << 0.0 << kInf << false;
}

// isStrikePerpendicular is compared directly, so a NaN or infinite angle must give false rather
// than a wrapped angle that happens to land near a half turn.
void TestSceneGeometry::editablePrism() {
    QFETCH(double, theta);
    QFETCH(double, alpha);
    QFETCH(bool, editable);
    QCOMPARE(isStrikePerpendicular(theta, alpha), editable);
}

// Sigma is +1 or -1, and the rows agree with the sign of cos(theta + alpha). Example: 0 + 100°
// gives a negative cosine and so -1. 90° - 90° sums to 0 and gives +1.
void TestSceneGeometry::orientation_data() {
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<int>("sigma");
    QTest::newRow("west-east, azimuth 0") << 0.0 << 0.0 << 1;
    QTest::newRow("west-east, azimuth 180") << 0.0 << 180 * kDeg << -1;
    QTest::newRow("east-west, azimuth 0") << 180 * kDeg << 0.0 << -1;
    QTest::newRow("east-west, azimuth 180") << 180 * kDeg << 180 * kDeg << 1;
    QTest::newRow("south-north, azimuth -90") << 90 * kDeg << -90 * kDeg << 1;
    QTest::newRow("past a right angle") << 0.0 << 100 * kDeg << -1;
}

void TestSceneGeometry::orientation() {
    QFETCH(double, theta);
    QFETCH(double, alpha);
    QFETCH(int, sigma);
    QCOMPARE(orientationSign(theta, alpha), sigma);
}

// The rows fit phi taken modulo π, with the plus face first up to a quarter turn. 1.570795 and
// 1.5708 lie on either side of π/2 ≈ 1.5707963. -0.1 folds to about 3.04, past a quarter turn, so
// it gives false. -2.0 folds to about 1.14 and gives true. π + 1 folds back to about 1.
void TestSceneGeometry::nearFace_data() {
    QTest::addColumn<double>("phi");
    QTest::addColumn<bool>("plusFirst");
    QTest::newRow("0") << 0.0 << true;
    QTest::newRow("quarter turn") << 1.570795 << true;
    QTest::newRow("just past a quarter") << 1.5708 << false;
    QTest::newRow("negative small folds up") << -0.1 << false;
    QTest::newRow("negative past a quarter") << -2.0 << true;
    QTest::newRow("one and a quarter turns") << 3.14159 + 1.0 << true;
}

void TestSceneGeometry::nearFace() {
    QFETCH(double, phi);
    QFETCH(bool, plusFirst);
    QCOMPARE(plusFaceFirst(phi), plusFirst);
    // Whatever the sign or size of phi, obliquityFold must land in [0, kHalfTurn). This includes
    // the negative and more-than-half-turn rows.
    const double fold = obliquityFold(phi);
    QVERIFY(fold >= 0 && fold < kHalfTurn);
}

// The expected rectangles have height 2r and width 2r·(cos φ + sin φ) for these angles. Example:
// at 30° and r 10, the width is 17.320508 + 10 and the left edge is 100 - 8.660254 - 5. A negative
// radius gives the same box as its absolute value.
void TestSceneGeometry::cylinderShape_data() {
    QTest::addColumn<double>("phi");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QRectF>("rect");
    // Axis at (100, 50) in every row.
    QTest::newRow("across the line: a circle") << 0.0 << 10.0 << QRectF(90, 40, 20, 20);
    QTest::newRow("along the line: a band 2r long") << 90 * kDeg << 10.0 << QRectF(90, 40, 20, 20);
    QTest::newRow("negative radius draws the same") << 0.0 << -10.0 << QRectF(90, 40, 20, 20);
    QTest::newRow("30 degrees") << 30 * kDeg << 10.0
                                << QRectF(100 - 8.660254 - 5, 40, 10 + 17.320508, 20);
}

void TestSceneGeometry::cylinderShape() {
    QFETCH(double, phi);
    QFETCH(double, radius);
    QFETCH(QRectF, rect);
    const CylinderOutline o = cylinderOutline(phi, radius);
    const QRectF r = cylinderRect(QPointF(100, 50), o, radius);
    // Compares within 1e-5 instead of QCOMPARE because the 30° row carries rounded trigonometric
    // values. On failure it prints the rectangle actually produced.
    QVERIFY2(
        std::fabs(r.x() - rect.x()) < 1e-5 && std::fabs(r.width() - rect.width()) < 1e-5 &&
            std::fabs(r.y() - rect.y()) < 1e-5 && std::fabs(r.height() - rect.height()) < 1e-5,
        qPrintable(
            QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    // The outline is always centred on the axis point, whatever the angle or the radius sign.
    QCOMPARE(r.center(), QPointF(100, 50));
}

void TestSceneGeometry::handles() {
    const QRectF body(40, 30, 20, 20); // centre (50, 40)
    // The move handle is a 14 px square centred on the body: (50 - 7, 40 - 7) gives (43, 33).
    const QRectF move = moveHandleRect(body, 14);
    QCOMPARE(move, QRectF(43, 33, 14, 14));
    // The scale handle is centred at the body centre shifted by the radius along x. With radius 10
    // it sits at (60, 40), so its corner is (53, 33).
    const QRectF scale = scaleHandleRect(body, 10, 14);
    QCOMPARE(scale, QRectF(53, 33, 14, 14));
    // rectContains includes both the left/top and the right/bottom edges: 43 + 14 = 57 is still
    // inside, 57.5 is not.
    QVERIFY(rectContains(move, 43, 33)); // edges count
    QVERIFY(rectContains(move, 57, 47));
    QVERIFY(!rectContains(move, 57.5, 40));
    // A cylinder of negative radius has its scale handle left of the centre.
    QVERIFY(rectContains(scaleHandleRect(body, -10, 14), 40, 40));
    // A rectangle with a NaN corner contains nothing.
    QVERIFY(!rectContains(QRectF(kNaN, 0, 10, 10), 5, 5));
}

// The margin is 7 px around the body's rectangle, and the rectangle edge plus 7 counts as inside.
// Example: the body's left edge is 100, so x 93 is inside and x 92 is not. The bottom-right corner
// (150, 120) grows to (157, 127).
void TestSceneGeometry::hoverMargin_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<bool>("inside");
    const QRectF body(100, 100, 50, 20);
    QTest::newRow("inside") << body << QPointF(120, 110) << true;
    QTest::newRow("7 px left, on the edge") << body << QPointF(93, 110) << true;
    QTest::newRow("8 px left") << body << QPointF(92, 110) << false;
    QTest::newRow("7 px below the bottom-right") << body << QPointF(157, 127) << true;
    // The rectangle with negative height covers y 100..120, so the pointer at y 95 is 5 px above
    // it and within the margin. This shows the rectangle is normalised first.
    QTest::newRow("negative height") << QRectF(100, 120, 50, -20) << QPointF(120, 95) << true;
    QTest::newRow("NaN rect") << QRectF(kNaN, kNaN, 1, 1) << QPointF(0, 0) << false;
}

void TestSceneGeometry::hoverMargin() {
    QFETCH(QRectF, rect);
    QFETCH(QPointF, pointer);
    QFETCH(bool, inside);
    QCOMPARE(withinMargin(rect, pointer.x(), pointer.y(), 7), inside);
}

// Distances are Euclidean and truncated to whole pixels. On a tie the lowest index wins.
void TestSceneGeometry::cornerSearch() {
    const std::vector<QPoint> corners{{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    NearestHit hit = nearestCorner(corners, QPoint(18, 12));
    QCOMPARE(hit.index, 1);
    // From (18, 12) to (20, 10) is √(2² + 2²) = √8 ≈ 2.83, which becomes 2.
    QCOMPARE(hit.distance, 2);                    // sqrt(8) = 2.83 truncated
    // (15, 15) is √50 ≈ 7.07 from all four corners, so the first corner is kept with distance 7.
    hit = nearestCorner(corners, QPoint(15, 15)); // equidistant: the first wins
    QCOMPARE(hit.index, 0);
    QCOMPARE(hit.distance, 7);
    // An empty corner list reports kNoDistance with index 0. Callers should check the distance
    // before using the index.
    hit = nearestCorner({}, QPoint(0, 0));
    QCOMPARE(hit.distance, kNoDistance);
    QCOMPARE(hit.index, 0);
    // A corner kPixelLimit away in both axes from a pointer at -kPixelLimit is too far to report,
    // and gives kNoDistance.
    hit = nearestCorner({QPoint(kPixelLimit, kPixelLimit)}, QPoint(-kPixelLimit, 0));
    QCOMPARE(hit.distance, kNoDistance);
}

// Each row gives the truncated perpendicular distance to the nearest segment of the closed square
// and that segment's index. The segment from the last point back to the first is index 3.
void TestSceneGeometry::edgeSearch_data() {
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("edge");
    // Square (0,0) (100,0) (100,100) (0,100); edge 3 is the closing one.
    QTest::newRow("8 px below the top edge") << QPointF(50, 8) << 8 << 0;
    QTest::newRow("8 px inside the right edge") << QPointF(92, 50) << 8 << 1;
    // 3.5 px from the x = 0 edge truncates to 3. That edge is the closing one, from (0, 100) to
    // (0, 0).
    QTest::newRow("near the closing edge") << QPointF(3.5, 60) << 3 << 3;
    // (-5, -5) lies past an end of every segment. The expected kNoDistance shows that only a foot
    // of the perpendicular inside a segment counts, and never the distance to a corner.
    QTest::newRow("beyond the ends of every edge") << QPointF(-5, -5) << kNoDistance << 0;
    // 9.9 px above the top edge, outside the square, truncates to 9. Points outside count the same
    // as inside.
    QTest::newRow("outside, beside the top edge") << QPointF(50, -9.9) << 9 << 0;
    QTest::newRow("on the edge line") << QPointF(30, 0) << 0 << 0;
}

void TestSceneGeometry::edgeSearch() {
    QFETCH(QPointF, pointer);
    QFETCH(int, distance);
    QFETCH(int, edge);
    const std::vector<QPointF> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const NearestHit hit = nearestEdge(square, pointer);
    QCOMPARE(hit.distance, distance);
    QCOMPARE(hit.index, edge);
}

// In both valid rows, the list has 13 elevations. It starts one interval above the multiple of the
// interval at or below the offset: offset 8 starts at 10, offset 20 starts at 30. An interval that
// is zero, negative, NaN or denormal gives no ticks, and so does a NaN offset.
void TestSceneGeometry::depthTicks_data() {
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("interval");
    QTest::addColumn<QList<double>>("elevations");
    QTest::newRow("offset 8, every 10 m")
        << 8.0 << 10.0
        << QList<double>{10, 0, 0, -10, -20, -30, -40, -50, -60, -70, -80, -90, -100};
    QTest::newRow("offset on a tick")
        << 20.0 << 10.0
        << QList<double>{30, 20, 10, 0, -10, -20, -30, -40, -50, -60, -70, -80, -90};
    QTest::newRow("zero interval") << 8.0 << 0.0 << QList<double>{};
    QTest::newRow("negative interval") << 8.0 << -10.0 << QList<double>{};
    QTest::newRow("NaN interval") << 8.0 << kNaN << QList<double>{};
    QTest::newRow("NaN offset") << kNaN << 10.0 << QList<double>{};
    // 1e-320 is positive but denormal, and it is refused like zero.
    QTest::newRow("denormal interval") << 8.0 << 1e-320 << QList<double>{};
}

void TestSceneGeometry::depthTicks() {
    QFETCH(double, offset);
    QFETCH(double, interval);
    QFETCH(QList<double>, elevations);
    const std::vector<double> ticks = depthTickElevations(offset, interval);
    QCOMPARE(QList<double>(ticks.begin(), ticks.end()), elevations);
}

// truncatePixel cuts toward zero and clamps to ±kPixelLimit. Example: 3.9 gives 3 and -3.9 gives
// -3. 1e300 gives kPixelLimit. NaN gives +kPixelLimit, so it lands far outside any drawing. -∞
// gives -kPixelLimit.
void TestSceneGeometry::pixelTruncation_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pixel");
    QTest::newRow("positive truncates down") << 3.9 << 3;
    QTest::newRow("negative truncates up") << -3.9 << -3;
    QTest::newRow("huge") << 1e300 << kPixelLimit;
    QTest::newRow("huge negative") << -1e300 << -kPixelLimit;
    QTest::newRow("NaN lands far outside") << kNaN << kPixelLimit;
    QTest::newRow("infinity") << -kInf << -kPixelLimit;
}

void TestSceneGeometry::pixelTruncation() {
    QFETCH(double, value);
    QFETCH(int, pixel);
    QCOMPARE(truncatePixel(value), pixel);
}

// The rows fit dividing the distance interval by the exaggeration and rounding down to a 1-2-5
// step. Example: 10 / 3 ≈ 3.33 becomes 2. 10 / 0.5 = 20 stays. 100 / 10 = 10 stays. A NaN factor
// leaves the interval as given.
void TestSceneGeometry::depthTicksUnderExaggeration_data() {
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("exaggeration");
    QTest::addColumn<double>("expected");
    QTest::newRow("true scale keeps the distance interval") << 25.0 << 1.0 << 25.0;
    QTest::newRow("2x") << 10.0 << 2.0 << 5.0;
    QTest::newRow("5x") << 10.0 << 5.0 << 2.0;
    QTest::newRow("10x") << 100.0 << 10.0 << 10.0;
    QTest::newRow("typed 3x goes down to 2") << 10.0 << 3.0 << 2.0;
    QTest::newRow("flattened 0.5x") << 10.0 << 0.5 << 20.0;
    QTest::newRow("bad factor") << 10.0 << kNaN << 10.0;
}

void TestSceneGeometry::depthTicksUnderExaggeration() {
    QFETCH(double, interval);
    QFETCH(double, exaggeration);
    QFETCH(double, expected);
    // The tolerance is relative to the expected interval, so rows of different magnitude are
    // checked equally tightly.
    QVERIFY(std::fabs(depthTickInterval(interval, exaggeration) - expected) < 1e-12 * expected);
}

// Finer through 1-2-5 until the labels are close enough; never coarser.
void TestSceneGeometry::finerDepthLabels_data() {
    // The label limit is 120 px. Stepping down 1-2-5 stops at the first interval whose spacing
    // fits, which is 100 px in each row. Example: 200 m at 2 px/m is 400 px. 100 m gives 200 px,
    // and 50 m gives 100 px. 1000 m at 0.1 px/m is already 100 px and is kept.
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("pixelsPerMetre");
    QTest::addColumn<double>("expected");
    QTest::newRow("already close enough") << 1000.0 << 0.1 << 1000.0;
    QTest::newRow("1000 -> 500") << 1000.0 << 0.2 << 500.0;
    QTest::newRow("1000 -> 200") << 1000.0 << 0.5 << 200.0;
    QTest::newRow("200 -> 100 -> 50") << 200.0 << 2.0 << 50.0;
    QTest::newRow("bad scale") << 200.0 << kNaN << 200.0;
}

void TestSceneGeometry::finerDepthLabels() {
    QFETCH(double, interval);
    QFETCH(double, pixelsPerMetre);
    QFETCH(double, expected);
    QVERIFY(std::fabs(finerDepthInterval(interval, pixelsPerMetre, 120) - expected) <
            1e-9 * expected);
}

// The anchor is (100, 100). The larger of |dx| and |dy| is kept and the other is reset to the
// anchor. Example: (140, 107) has dx 40 and dy 7, so y goes back to 100.
void TestSceneGeometry::shiftHoldsTheDominantAxis_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("held");
    QTest::newRow("mostly right") << QPoint(140, 107) << QPoint(140, 100);
    QTest::newRow("mostly up") << QPoint(96, 60) << QPoint(100, 60);
    // |dx| = |dy| = 10 keeps x and drops y. A tie holds the horizontal axis.
    QTest::newRow("a tie goes along the line") << QPoint(90, 110) << QPoint(90, 100);
    QTest::newRow("no way") << QPoint(100, 100) << QPoint(100, 100);
}

void TestSceneGeometry::shiftHoldsTheDominantAxis() {
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, held);
    QCOMPARE(heldToDominantAxis(QPoint(100, 100), pointer), held);
}

// Normally the top-left is centre + (3, 8). That puts the label's top at 108, one pixel below the
// handle's bottom edge at 100 + 7.
void TestSceneGeometry::labelPlacement_data() {
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("topLeft");
    const QSizeF label(80, 15);
    QTest::newRow("below the handle") << QPointF(300, 100) << label << QPointF(303, 108);
    // 593 + 80 would pass the right edge at 600, so the label is moved to 518. Its right side then
    // ends at 598, 2 px inside.
    QTest::newRow("cut at the right: moved left")
        << QPointF(590, 100) << label << QPointF(518, 108);
    // 93 is left of the drawing's left edge at 100. The label starts at 102, 2 px inside.
    QTest::newRow("in the left band: moved right")
        << QPointF(90, 100) << label << QPointF(102, 108);
    // 403 + 15 passes the bottom at 400, so the label goes above. Its top is 395 - 8 - 15 = 372,
    // and its bottom is 387, one pixel above the handle's top at 388.
    QTest::newRow("no room below: above the handle")
        << QPointF(300, 395) << label << QPointF(303, 395 - 8 - 15);
    // A handle above the drawing still gets its label at y 2, 2 px inside the top.
    QTest::newRow("at the top: kept inside") << QPointF(300, -20) << label << QPointF(303, 2);
    // A 700 px label cannot fit the 500 px drawing. It starts 2 px inside the left edge, and no
    // right-edge shift is made.
    QTest::newRow("wider than the drawing: from its left")
        << QPointF(300, 100) << QSizeF(700, 15) << QPointF(102, 108);
}

// The drawing spans x 100..600, y 0..400; handles are 14 px.
void TestSceneGeometry::labelPlacement() {
    QFETCH(QPointF, centre);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, topLeft);
    // The left edge is 100 so that left-band and right-edge shifts can be told apart in the
    // expected values.
    const QRectF drawing(100, 0, 500, 400);
    QCOMPARE(labelTopLeft(centre, size, drawing, 14), topLeft);
    const QRectF label(topLeft, size);
    const QRectF handle(centre - QPointF(7, 7), QSizeF(14, 14));
    // The no-overlap check is skipped for labels wider than the drawing and for handles at or
    // above the top. In those rows, clamping the label inside the drawing may put it over the
    // handle.
    if (size.width() < drawing.width() && centre.y() > 0)
        QVERIFY(!label.intersects(handle));
}

QTEST_APPLESS_MAIN(TestSceneGeometry)
#include "tst_scenegeometry.moc"
