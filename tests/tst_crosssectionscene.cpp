// SPDX-License-Identifier: GPL-3.0-or-later

// The section drawing of a cross section, driven with real widgets: mouse editing of bodies
// and prism corners, the context menu, panning, and pixels of the picture itself.

#include "core/document/projectdocument.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/forms/crosssectionclass.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kBand(240, 240, 250);

// The section window of every case here, with the bodies it is given.
struct Section : testsupport::SectionWindow {
    using SectionWindow::SectionWindow;

    template <typename Item> Item* add(const QString& name) {
        auto* item = new Item(&mainWindow);
        item->setName(name);
        item->setDensity(500);
        mainWindow.addMassItem(item);
        return item;
    }
    SphereItem* sphere(const QString& name, Point3D centre, double radius) {
        auto* s = add<SphereItem>(name);
        s->setPosition(centre);
        s->setRadius(radius);
        repaint();
        return s;
    }
    CylinderItem* cylinder(const QString& name, Point3D axis, double radius, double azimuth) {
        auto* c = add<CylinderItem>(name);
        c->setPosition(axis);
        c->setRadius(radius);
        c->setAzimuth(azimuth);
        repaint();
        return c;
    }
    PolygonPrismItem* prism(const QString& name, Point3D axis, double azimuth,
                            std::vector<Point3D> corners) {
        auto* p = add<PolygonPrismItem>(name);
        p->setPosition(axis);
        p->setAzimuth(azimuth);
        p->setVertices(corners);
        repaint();
        return p;
    }

    QPointF pixelOf(const MassItem* item) const { return scene->referencePixel(item); }
    QPointF centreOf(int index) const { return scene->getItemRects().at(index).center(); }

    void wheel(QPoint at, int eighths) {
        QWheelEvent event(QPointF(at), QPointF(scene->mapToGlobal(at)), QPoint(),
                          QPoint(0, eighths), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(scene, &event);
        repaint();
    }
};

// A square prism of `side` metres whose top edge lies at the axis point.
std::vector<Point3D> square(double side) {
    return {{-side / 2, -side, 0}, {-side / 2, 0, 0}, {side / 2, 0, 0}, {side / 2, -side, 0}};
}

bool isBand(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == kBand;
}

} // namespace

class TestCrossSectionScene : public QObject {
    Q_OBJECT

private slots:
    void moveHandleSlidesAlongTheLine_data();
    void moveHandleSlidesAlongTheLine();
    void dragLeavesAGhostOfThePress();
    void overlappingHandlesGrabTheFirstListed_data();
    void overlappingHandlesGrabTheFirstListed();
    void scaleHandleSetsTheRadius_data();
    void scaleHandleSetsTheRadius();
    void cornerDragLandsUnderThePointer_data();
    void cornerDragLandsUnderThePointer();
    void obliquePrismCornersAreNotEditable();
    void sendVertexFar_data();
    void sendVertexFar();
    void vertexMenu();
    void edgeMenuAddsVertexOnTheEdge();
    void doubleClickPutsTheCornerOnASlantedEdge();
    void menuElsewhereOffersOnlySave();
    void panningInTheLeftBand();
    void pressOnNothingStartsNothing();
    void cursorsFollowWhatCanBeGrabbed();
    void rightClickOnAHandleDoesNotGlueTheBody();
    void circleDiameter();
    void cylinderShapeFollowsTheStrike();
    void firstListedBodyLiesOnTop();
    void marginBandsCoverATallScene();
    void hugeSlabKeepsItsShape();
    void decorationsOffForExport();
    void pictureShowsTheNamesAsTheScreenDoes();
    void counterClockwisePrismIsMarked();
    void finiteBodyShowsItsStrikeBesideTheName();
    void invisibleBodyIsNeitherDrawnNorGrabbed();
    void degenerateInput_data();
    void degenerateInput();
    void stationsAreDrawn();

    void wheelAndKeysZoomAboutThePointer();
    void graphFollowsTheDrawingsRange();
    void panWithMiddleButtonOrSpace_data();
    void panWithMiddleButtonOrSpace();
    void homeShowsEverything();
    void levelDragKeepsTheElevation();
    void shiftHoldsTheDominantAxis_data();
    void shiftHoldsTheDominantAxis();
    void escapePutsTheDragBack_data();
    void escapePutsTheDragBack();
    void keysReachAFreshlyOpenedDrawing();
    void keysReachTheDrawingOfAReadProject();
    void statusBarShowsTheHandleDuringADrag();
    void doubleClickOnAnEdgeInsertsACorner();
    void deleteCornerKeepsThreeCorners();
    void cornersOnTheMoveHandleComeApart();
    void exaggerationStretchesDepth();
    void labelsStayInsideTheDrawingAndOffTheHandles_data();
    void labelsStayInsideTheDrawingAndOffTheHandles();
    void keptLayersMatchAFullRepaint_data();
    void keptLayersMatchAFullRepaint();
};

void TestCrossSectionScene::moveHandleSlidesAlongTheLine_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("direction");
    QTest::addColumn<QPoint>("pointerShift");
    for (const char* kind : {"sphere", "prism", "cloud"}) {
        QTest::addRow("%s, west to east, 50 px right", kind) << kind << 0.0 << QPoint(50, 0);
        QTest::addRow("%s, west to east, right and down", kind) << kind << 0.0 << QPoint(50, 15);
        QTest::addRow("%s, diagonal line, left and up", kind) << kind << 30.0 << QPoint(-50, -20);
        QTest::addRow("%s, east to west", kind) << kind << 180.0 << QPoint(50, 10);
    }
}

// The move handle carries a body by exactly the pointer's way, whatever its kind: along the
// line by the horizontal move, in depth by the vertical one, never across the line.
void TestCrossSectionScene::moveHandleSlidesAlongTheLine() {
    QFETCH(QString, kind);
    QFETCH(double, direction);
    QFETCH(QPoint, pointerShift);
    Section section(5.0, direction);
    const double a = direction * M_PI / 180.0;
    const double ux = std::cos(a), uy = std::sin(a);
    // 40 m along the line, 7 m to its left, 10 m deep.
    const Point3D start(40 * ux - 7 * uy, 40 * uy + 7 * ux, -10);
    MassItem* body = nullptr;
    if (kind == "sphere") {
        body = section.sphere("S", start, 3);
    } else if (kind == "prism") {
        // Striking across the line, so that the section shows its true outline.
        body = section.prism("P", start, -direction, square(6));
    } else {
        auto* cloud = section.add<CloudItem>(QStringLiteral("C"));
        cloud->setPointMass(1e6);
        cloud->setPoints({Point3D(-3, 0, -3), Point3D(3, 0, 3), Point3D(0, 2, 0)});
        cloud->setPosition(start);
        section.repaint();
        body = cloud;
    }
    const QPoint grip = section.centreOf(0).toPoint();

    section.drag(grip, grip + pointerShift);

    const Point3D p = body->getPosition();
    const double along = (p.x - start.x) * ux + (p.y - start.y) * uy;
    const double across = -(p.x * uy) + p.y * ux;
    QVERIFY2(std::fabs(along - pointerShift.x() / 5.0) < 1e-3, qPrintable(QString::number(along)));
    QVERIFY2(std::fabs(across - 7.0) < 1e-3, qPrintable(QString::number(across)));
    QVERIFY2(std::fabs(p.z - (-10 - pointerShift.y() / 5.0)) < 1e-3,
             qPrintable(QString::number(p.z)));
    if (auto* sphere = dynamic_cast<SphereItem*>(body))
        QCOMPARE(sphere->getRadius(), 3.0);
    if (auto* prism = dynamic_cast<PolygonPrismItem*>(body))
        QCOMPARE(prism->getVertices(), square(6)); // the outline travels whole
    if (auto* cloud = dynamic_cast<CloudItem*>(body))
        QCOMPARE(cloud->getPoints().size(), size_t(3));
}

// While a body is dragged the profile keeps the curve of the press as a ghost, which goes
// with the release; a press on nothing leaves none.
void TestCrossSectionScene::dragLeavesAGhostOfThePress() {
    Section section(5.0, 0.0);
    QTemporaryDir dir;
    QFile file(dir.filePath("line.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write("Line\n0\t0\t0\t1e-6\n20\t0\t0\t2e-6\n40\t0\t0\t3e-6\n60\t0\t0\t2e-6\n");
    file.close();
    section.mainWindow.addObservationSet(
        new ObservationSet(file.fileName(), 0, 0, &section.mainWindow));
    section.cross->setObservationSet(1);
    section.sphere("S", Point3D(40, 0, -10), 3);
    ProfileGraph* graph = section.cross->getProfileGraph();
    const std::vector<double> atPress = graph->getModeled();
    const QPoint grip = section.centreOf(0).toPoint();

    section.moveTo(grip);
    section.send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    QCOMPARE(graph->getGhostCurve(), atPress);
    section.send(QEvent::MouseMove, grip + QPoint(60, 0), Qt::LeftButton);
    section.send(QEvent::MouseMove, grip + QPoint(100, 0), Qt::LeftButton);
    QVERIFY(graph->getModeled() != atPress);
    QCOMPARE(graph->getGhostCurve(), atPress);
    section.send(QEvent::MouseButtonRelease, grip + QPoint(100, 0), Qt::NoButton);
    QVERIFY(graph->getGhostCurve().empty());

    const QPoint nothing(section.scene->width() - 40, section.scene->height() - 20);
    section.moveTo(nothing);
    section.send(QEvent::MouseButtonPress, nothing, Qt::LeftButton);
    QVERIFY(graph->getGhostCurve().empty());
    section.send(QEvent::MouseButtonRelease, nothing, Qt::NoButton);
}

void TestCrossSectionScene::overlappingHandlesGrabTheFirstListed_data() {
    QTest::addColumn<bool>("sphereFirst");
    QTest::newRow("sphere listed first") << true;
    QTest::newRow("cylinder listed first") << false;
}

void TestCrossSectionScene::overlappingHandlesGrabTheFirstListed() {
    QFETCH(bool, sphereFirst);
    Section section;
    const Point3D sphereAt(50, 0, -20), cylinderAt(50.6, 0, -20.4); // 3 px and 2 px apart
    MassItem* first = sphereFirst ? static_cast<MassItem*>(section.sphere("first", sphereAt, 4))
                                  : section.cylinder("first", cylinderAt, 4, 0);
    MassItem* second = sphereFirst
                           ? static_cast<MassItem*>(section.cylinder("second", cylinderAt, 4, 0))
                           : section.sphere("second", sphereAt, 4);
    const Point3D secondBefore = second->getPosition();
    const QPoint grip = ((section.centreOf(0) + section.centreOf(1)) / 2).toPoint();

    section.drag(grip, grip + QPoint(0, 40));

    QVERIFY(first->getPosition().z < -25);
    QCOMPARE(second->getPosition(), secondBefore);
}

void TestCrossSectionScene::scaleHandleSetsTheRadius_data() {
    QTest::addColumn<bool>("cylinder");
    QTest::addColumn<int>("pointerFromCentre");
    QTest::addColumn<double>("radius");
    QTest::newRow("sphere, pointer 20 px left") << false << -20 << 4.0;
    QTest::newRow("cylinder, pointer 20 px left") << true << -20 << -4.0;
    QTest::newRow("sphere, pointer 35 px right") << false << 35 << 7.0;
    QTest::newRow("cylinder, pointer 35 px right") << true << 35 << 7.0;
}

void TestCrossSectionScene::scaleHandleSetsTheRadius() {
    QFETCH(bool, cylinder);
    QFETCH(int, pointerFromCentre);
    QFETCH(double, radius);
    Section section;
    const Point3D at(50, 0, -20);
    MassItem* item = cylinder ? static_cast<MassItem*>(section.cylinder("C", at, 2, 0))
                              : section.sphere("S", at, 2);
    const QPoint centre = section.centreOf(0).toPoint();
    const QPoint scaleHandle = centre + QPoint(10, 0); // r = 2 m = 10 px

    section.drag(scaleHandle, centre + QPoint(pointerFromCentre, 5));

    const double result = cylinder ? static_cast<CylinderItem*>(item)->getRadius()
                                   : static_cast<SphereItem*>(item)->getRadius();
    QVERIFY2(std::fabs(result - radius) < 1e-9, qPrintable(QString::number(result)));
    QCOMPARE(item->getPosition(), at); // scaling never moves the body
}

void TestCrossSectionScene::cornerDragLandsUnderThePointer_data() {
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<int>("sigma");
    QTest::newRow("west-east, azimuth 0") << 0.0 << 0.0 << 1;
    QTest::newRow("west-east, azimuth 180") << 0.0 << 180.0 << -1;
    QTest::newRow("south-north, azimuth 270") << 90.0 << 270.0 << 1;
    QTest::newRow("east-west, azimuth 0") << 180.0 << 0.0 << -1;
}

void TestCrossSectionScene::cornerDragLandsUnderThePointer() {
    QFETCH(double, direction);
    QFETCH(double, azimuth);
    QFETCH(int, sigma);
    Section section(5.0, direction);
    const double a = direction * M_PI / 180.0;
    PolygonPrismItem* prism =
        section.prism("P", Point3D(60 * std::cos(a), 60 * std::sin(a), -10), azimuth, square(20));
    QCOMPARE(section.scene->orientationSign(prism), sigma);
    const QPoint corner = section.scene->prismCornerPixel(prism, 2);
    const QPoint target = corner + QPoint(25, -10);

    section.drag(corner + QPoint(2, 1), target); // pressed 2 px off the corner

    const QPoint landed = section.scene->prismCornerPixel(prism, 2);
    QVERIFY2((landed - target).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(landed.x()).arg(landed.y())));
    const Point3D moved = prism->getVertices()[2];
    QVERIFY(std::fabs(moved.x - (10 + sigma * 5.0)) < 0.3);
    QVERIFY(std::fabs(moved.y - 2.0) < 0.3);
    QCOMPARE(prism->getVertices()[0], square(20)[0]); // only the dragged corner moves
}

void TestCrossSectionScene::obliquePrismCornersAreNotEditable() {
    Section section;
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 45, square(20));
    PolygonPrismItem* found = nullptr;
    int vertex = -1;
    const QPoint corner = section.scene->prismCornerPixel(prism, 1);
    QCOMPARE(section.scene->nearestPrismVertex(corner.x(), corner.y(), found, vertex), 10000);
    QVERIFY(!found);
    section.drag(corner, corner + QPoint(20, 20));
    QCOMPARE(prism->getVertices(), square(20));
    QCOMPARE(section.menuTexts(corner),
             (QStringList{"--", "Backdrop picture...", "Save...", "Save figure..."}));
}

void TestCrossSectionScene::sendVertexFar_data() {
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<bool>("left");
    QTest::newRow("sigma +1, far left") << 0.0 << true;
    QTest::newRow("sigma -1, far left") << 180.0 << true;
    QTest::newRow("sigma +1, far right") << 0.0 << false;
    QTest::newRow("sigma -1, far right") << 180.0 << false;
}

void TestCrossSectionScene::sendVertexFar() {
    QFETCH(double, azimuth);
    QFETCH(bool, left);
    Section section;
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), azimuth, square(20));
    const QPoint corner = section.scene->prismCornerPixel(prism, 1);
    const double sBefore = section.cross->pixelToSection(corner.x(), corner.y()).x();
    const Point3D before = prism->getVertices()[1];

    section.chooseMenuEntry(corner + QPoint(2, 2), left ? "Send this vertex far left (\"P\")"
                                                        : "Send this vertex far right (\"P\")");

    const Point3D after = prism->getVertices()[1];
    QCOMPARE(after.y, before.y);
    QCOMPARE(std::fabs(after.x - before.x), 10000.0);
    // In the drawing the corner jumps 10000 m toward the start (left) or the end (right).
    const int sigma = section.scene->orientationSign(prism);
    const double sAfter = sBefore + sigma * (after.x - before.x);
    QCOMPARE(sAfter - sBefore, left ? -10000.0 : 10000.0);
}

void TestCrossSectionScene::vertexMenu() {
    Section section;
    // Two prisms sharing a corner pixel, and a third corner elsewhere.
    PolygonPrismItem* first = section.prism("A", Point3D(60, 0, -10), 0, square(20));
    PolygonPrismItem* second = section.prism("B", Point3D(70, 0, -10), 0,
                                             {{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}});
    const QPoint shared = section.scene->prismCornerPixel(first, 2); // (70, -10) of both
    QCOMPARE(section.scene->prismCornerPixel(second, 0), shared);
    const QPoint click = shared + QPoint(3, 0);

    // The corner both share is offered once for both, and for each alone.
    const QStringList expected{"Delete shared corner (\"A\", \"B\")",
                               "Delete corner of \"A\" only",
                               "Delete corner of \"B\" only",
                               "Send this vertex far left (\"A\")",
                               "Send this vertex far left (\"B\")",
                               "Send this vertex far right (\"A\")",
                               "Send this vertex far right (\"B\")",
                               "--",
                               "Backdrop picture...",
                               "Save...",
                               "Save figure..."};
    QCOMPARE(section.menuTexts(click), expected);
    // 5 px away is no longer near a corner; the edges of both prisms are then offered.
    QCOMPARE(section.menuTexts(shared + QPoint(0, 5)),
             (QStringList{"Insert corner here (\"A\")", "Insert corner here (\"B\")", "--",
                          "Backdrop picture...", "Save...", "Save figure..."}));

    section.chooseMenuEntry(click, "Delete corner of \"B\" only");
    QCOMPARE(first->getVertices().size(), size_t(4));
    QCOMPARE(second->getVertices(), (std::vector<Point3D>{{10, 0, 0}, {10, -10, 0}, {0, -10, 0}}));
}

// The new corner goes on the edge, at the point nearest the pointer, so the outline and the
// body's effect stay as they were until the corner is dragged.
void TestCrossSectionScene::edgeMenuAddsVertexOnTheEdge() {
    Section section;
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 0, square(20));
    const double effectBefore = prism->getGravityEffect(55, 0, 5);
    const QPoint topLeft = section.scene->prismCornerPixel(prism, 1);
    const QPoint topRight = section.scene->prismCornerPixel(prism, 2);
    const QPoint click((topLeft.x() + topRight.x()) / 2 + 12, topLeft.y() + 8); // below the top

    QCOMPARE(section.menuTexts(click),
             (QStringList{"Insert corner here", "--", "Backdrop picture...", "Save...",
                          "Save figure..."}));
    QCOMPARE(section.cross->getEdgeMenuCandidates().at(0).index, 1);
    section.chooseMenuEntry(click, "Insert corner here");

    const std::vector<Point3D> corners = prism->getVertices();
    QCOMPARE(corners.size(), size_t(5));
    QVERIFY(std::fabs(corners[2].x - 12 / 5.0) < 1e-3);
    QCOMPARE(corners[2].y, square(20)[1].y);
    QCOMPARE(section.scene->prismCornerPixel(prism, 2), QPoint(click.x(), topLeft.y()));
    QCOMPARE(corners[3], square(20)[2]);
    QVERIFY(std::fabs(prism->getGravityEffect(55, 0, 5) - effectBefore) <=
            1e-12 * std::fabs(effectBefore));
}

// On a slanted edge too, however far off the pointer was.
void TestCrossSectionScene::doubleClickPutsTheCornerOnASlantedEdge() {
    Section section;
    PolygonPrismItem* prism =
        section.prism("W", Point3D(60, 0, -10), 0,
                      {{-10, -20, 0}, {-10, 0, 0}, {10, 0, 0}, {10, -20, 0}, {0, -30, 0}});
    const double effectBefore = prism->getGravityEffect(50, 0, 5);
    const QPoint right = section.scene->prismCornerPixel(prism, 3);
    const QPoint bottom = section.scene->prismCornerPixel(prism, 4);
    const QPoint click = (right + bottom) / 2 + QPoint(4, 3);
    QTest::mouseDClick(section.scene, Qt::LeftButton, Qt::NoModifier, click);
    const std::vector<Point3D> corners = prism->getVertices();
    QCOMPARE(corners.size(), size_t(6));
    // (10, -20) to (0, -30): x - z = 30 all along it.
    QVERIFY(std::fabs(corners[4].x - corners[4].y - 30.0) < 1e-9);
    QVERIFY(corners[4].x > 0.0 && corners[4].x < 10.0);
    QVERIFY(std::fabs(prism->getGravityEffect(50, 0, 5) - effectBefore) <=
            1e-12 * std::fabs(effectBefore));
}

void TestCrossSectionScene::menuElsewhereOffersOnlySave() {
    Section section;
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 0, square(20));
    section.sphere("S", Point3D(20, 0, -10), 3);
    const QPoint corner = section.scene->prismCornerPixel(prism, 1);
    QCOMPARE(section.menuTexts(corner + QPoint(-40, -30)),
             (QStringList{"--", "Backdrop picture...", "Save...", "Save figure..."}));
    // Beside an edge's line but beyond its end: not "near the edge".
    QCOMPARE(section.menuTexts(corner + QPoint(-8, 0)).size(), 4);
    // 10 px from the edge is too far.
    QCOMPARE(section.menuTexts(corner + QPoint(20, -10)),
             (QStringList{"--", "Backdrop picture...", "Save...", "Save figure..."}));
    QCOMPARE(section.menuTexts(corner + QPoint(20, -9)).first(),
             QStringLiteral("Insert corner here"));
}

void TestCrossSectionScene::panningInTheLeftBand() {
    Section section;
    section.sphere("S", Point3D(50, 0, -20), 3);
    const double before = section.cross->getRealzoffset();
    const QPointF spherePixel = section.pixelOf(section.mainWindow.getMassItems()[0]);

    section.drag(QPoint(50, 200), QPoint(50, 210));

    QVERIFY(std::fabs(section.cross->getRealzoffset() -
                      (before + section.cross->pixelsToLength(10))) < 1e-9);
    const QPointF after = section.pixelOf(section.mainWindow.getMassItems()[0]);
    QVERIFY(std::fabs(after.y() - spherePixel.y() - 10) < 1e-6);
    QCOMPARE(after.x(), spherePixel.x());
    QCOMPARE(section.mainWindow.getMassItems()[0]->getPosition(), Point3D(50, 0, -20));
}

void TestCrossSectionScene::pressOnNothingStartsNothing() {
    Section section;
    SphereItem* sphere = section.sphere("S", Point3D(50, 0, -20), 3);
    const double offset = section.cross->getRealzoffset();
    section.drag(QPoint(500, 300), QPoint(300, 320));
    QCOMPARE(sphere->getPosition(), Point3D(50, 0, -20));
    QCOMPARE(section.cross->getRealzoffset(), offset);
    QCOMPARE(section.scene->getDragIndex(), -1);
    QVERIFY(!section.scene->isPanning());
}

void TestCrossSectionScene::cursorsFollowWhatCanBeGrabbed() {
    Section section;
    section.sphere("S", Point3D(50, 0, -20), 3);
    const QPoint handle = section.centreOf(0).toPoint();
    const QPoint empty(500, 300), band(50, 300);
    auto shape = [&]() { return section.scene->cursor().shape(); };

    section.moveTo(empty);
    QCOMPARE(shape(), Qt::ArrowCursor);
    section.moveTo(band);
    QCOMPARE(shape(), Qt::OpenHandCursor);
    section.send(QEvent::MouseButtonPress, band, Qt::LeftButton);
    QCOMPARE(shape(), Qt::ClosedHandCursor);
    section.send(QEvent::MouseMove, band + QPoint(300, 0), Qt::LeftButton);
    QCOMPARE(shape(), Qt::ClosedHandCursor); // a held button keeps it
    section.send(QEvent::MouseButtonRelease, band + QPoint(300, 0), Qt::NoButton);
    QCOMPARE(shape(), Qt::ArrowCursor);
    section.moveTo(band);
    section.moveTo(empty);
    QCOMPARE(shape(), Qt::ArrowCursor);
    section.moveTo(handle);
    QCOMPARE(shape(), Qt::OpenHandCursor);
    section.send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    QCOMPARE(shape(), Qt::ClosedHandCursor);
    section.send(QEvent::MouseMove, handle + QPoint(20, 0), Qt::LeftButton);
    section.repaint();
    section.send(QEvent::MouseButtonRelease, handle + QPoint(20, 0), Qt::NoButton);
    QCOMPARE(shape(), Qt::OpenHandCursor); // the handle came along under the pointer
    section.moveTo(empty);
    QCOMPARE(shape(), Qt::ArrowCursor);
}

void TestCrossSectionScene::rightClickOnAHandleDoesNotGlueTheBody() {
    Section section;
    SphereItem* sphere = section.sphere("S", Point3D(50, 0, -20), 3);
    const QPoint handle = section.centreOf(0).toPoint();
    section.moveTo(handle);
    QMouseEvent press(QEvent::MouseButtonPress, handle, section.scene->mapToGlobal(handle),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(section.scene, &press);
    // The menu's popup takes the release; close it as soon as it is up.
    QTimer::singleShot(0, []() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    section.cross->customCrossSectionMenuSlot(handle);
    section.moveTo(handle + QPoint(40, 30));
    QCOMPARE(sphere->getPosition(), Point3D(50, 0, -20));

    // A release lost any other way ends the drag at the next move without buttons too.
    section.send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    section.moveTo(handle + QPoint(40, 30));
    QCOMPARE(sphere->getPosition(), Point3D(50, 0, -20));
}

void TestCrossSectionScene::circleDiameter() {
    Section section;
    section.sphere("S", Point3D(50, 0, -20), 5); // 5 m at 5 px/m
    section.moveTo(QPoint(5, 5));                // no hover, no icons
    const QImage image = section.picture();
    const QPoint c = section.centreOf(0).toPoint();
    const QColor fill = section.mainWindow.getMassItems()[0]->getColor();
    int painted = 0;
    for (int x = c.x() - 40; x <= c.x() + 40; ++x)
        if (image.pixelColor(x, c.y() - 15) != Qt::white)
            ++painted;
    int across = 0;
    for (int x = c.x() - 40; x <= c.x() + 40; ++x)
        if (image.pixelColor(x, c.y() + 2) == fill || image.pixelColor(x, c.y() + 2) == Qt::black)
            ++across;
    QVERIFY2(across >= 49 && across <= 52, qPrintable(QString::number(across)));
    // A chord 15 px off the centre is 2*sqrt(25^2 - 15^2) = 40 px long.
    QVERIFY2(painted >= 39 && painted <= 42, qPrintable(QString::number(painted)));
}

void TestCrossSectionScene::cylinderShapeFollowsTheStrike() {
    Section section;
    section.cylinder("across", Point3D(40, 0, -20), 4, 0);  // a circle of 40 px
    section.cylinder("along", Point3D(100, 0, -20), 4, 90); // a band 8 m = 40 px long
    const std::vector<QRectF>& rects = section.scene->getItemRects();
    QVERIFY(std::fabs(rects[0].width() - 40) < 1e-6 && std::fabs(rects[0].height() - 40) < 1e-6);
    QVERIFY(std::fabs(rects[1].width() - 40) < 1e-6 && std::fabs(rects[1].height() - 40) < 1e-6);
    section.moveTo(QPoint(5, 5));
    const QImage image = section.picture();
    // The band's corners are filled; the circle's are not.
    const QPointF band = rects[1].topLeft() + QPointF(2, 2);
    const QPointF circle = rects[0].topLeft() + QPointF(2, 2);
    QVERIFY(image.pixelColor(band.toPoint()) != Qt::white);
    QCOMPARE(image.pixelColor(circle.toPoint()), QColor(Qt::white));
    // The band has straight black top and bottom lines along its whole length.
    for (int x = int(rects[1].left()) + 2; x < int(rects[1].right()) - 2; ++x)
        QCOMPARE(image.pixelColor(x, int(rects[1].top()) - 1), QColor(Qt::black));
}

void TestCrossSectionScene::firstListedBodyLiesOnTop() {
    Section section;
    SphereItem* top = section.sphere("top", Point3D(50, 0, -20), 4);
    SphereItem* below = section.sphere("below", Point3D(52, 0, -20), 4);
    top->setColor(QColor(255, 0, 0));
    below->setColor(QColor(0, 0, 255));
    section.moveTo(QPoint(5, 5));
    const QImage image = section.picture();
    const QPoint between = ((section.centreOf(0) + section.centreOf(1)) / 2).toPoint();
    QCOMPARE(image.pixelColor(between + QPoint(0, -12)), QColor(255, 0, 0)); // names lie below
}

void TestCrossSectionScene::marginBandsCoverATallScene() {
    Section section;
    section.sphere("deep", Point3D(1, 0, -150), 40); // reaches into the left band
    section.scene->resize(section.scene->width(), 1500);
    const QImage image = section.picture();
    QCOMPARE(image.height(), 1500);
    for (int y : {10, 699, 700, 900, 1499}) {
        QVERIFY2(isBand(image, 3, y), qPrintable(QString::number(y)));
        QVERIFY2(isBand(image, image.width() - 3, y), qPrintable(QString::number(y)));
    }
    QVERIFY(!isBand(image, section.cross->getLeftMargin() + 5, 900)); // the drawing between
}

void TestCrossSectionScene::hugeSlabKeepsItsShape() {
    Section section;
    // A regional slab a thousand kilometres wide whose top rises 1 m in 10 m: its corners lie
    // millions of pixels outside the view, its top edge crosses it.
    section.prism("slab", Point3D(60, 0, -10), 0,
                  {{-1e6, -1e6, 0}, {-1e6, -1e5, 0}, {1e6, 1e5, 0}, {1e6, -1e6, 0}});
    section.moveTo(QPoint(5, 5));
    const QImage image = section.picture();
    for (double s : {30.0, 62.0, 100.0, 150.0}) { // off the crosshair at 60
        const QPointF top = section.cross->sectionToPixel(s, -10 + 0.1 * (s - 60));
        int firstPainted = -1;
        for (int y = 0; y < image.height() && firstPainted < 0; ++y)
            if (image.pixelColor(int(top.x()), y) != Qt::white)
                firstPainted = y;
        QVERIFY2(
            std::abs(firstPainted - int(top.y())) <= 2,
            qPrintable(QStringLiteral("s %1: %2 vs %3").arg(s).arg(firstPainted).arg(top.y())));
    }
}

void TestCrossSectionScene::decorationsOffForExport() {
    Section section;
    PolygonPrismItem* prism =
        section.prism("Prism with a long name", Point3D(60, 0, -10), 0, square(40));
    const QPoint centre = section.centreOf(0).toPoint();
    section.moveTo(centre); // hovered: handles, crosshair and bold name
    const QRect nameArea(centre.x() + 10, centre.y() + 6, 40, 10);
    // Inside the polygon, off its outline: only the corner mark can blacken it.
    const QPoint cornerMark = section.scene->prismCornerPixel(prism, 1) + QPoint(1, 1);
    auto darkPixels = [&](const QImage& image) {
        int dark = 0;
        for (int x = nameArea.left(); x <= nameArea.right(); ++x)
            for (int y = nameArea.top(); y <= nameArea.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 100)
                    ++dark;
        return dark;
    };
    QImage image = section.picture();
    QVERIFY(darkPixels(image) > 20);
    QCOMPARE(image.pixelColor(cornerMark), QColor(Qt::black));

    section.scene->setDecorationsVisible(false);
    image = section.picture();
    // The name stays, as on a screen where the pointer is elsewhere.
    QVERIFY(darkPixels(image) > 0);
    QCOMPARE(image.pixelColor(cornerMark), prism->getColor());
    QCOMPARE(image.pixelColor(centre), prism->getColor()); // no move icon

    section.moveTo(centre + QPoint(1, 0)); // the next move brings them back
    QVERIFY(section.scene->getDecorationsVisible());
    QVERIFY(darkPixels(section.picture()) > 20);
}

// A picture shows the bodies' names as the screen does while the pointer is elsewhere; only
// the marks that follow the pointer are left out of it.
void TestCrossSectionScene::pictureShowsTheNamesAsTheScreenDoes() {
    Section section;
    SphereItem* sphere = section.sphere("Ore body", Point3D(50, 0, -20), 5);
    section.moveTo(QPoint(5, 5)); // nothing hovered
    const QImage screen = section.picture();
    section.scene->setDecorationsVisible(false);
    const QImage picture = section.picture();
    QCOMPARE(picture, screen);
    sphere->setName(QString());
    section.repaint();
    QVERIFY(section.picture() != picture);
}

// A prism whose corners run counter-clockwise is marked in the drawing, on screen and in
// pictures; a clockwise one is not.
void TestCrossSectionScene::counterClockwisePrismIsMarked() {
    Section section;
    std::vector<Point3D> corners = square(30);
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 0, corners);
    QCOMPARE(CrossSectionScene::counterClockwiseMarkColor(), QColor(200, 0, 0));
    // Text is drawn smoothed, so its pixels are only close to the mark's colour.
    auto markPixels = [&section]() {
        const QImage image = section.picture();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 120 && c.green() < 90 && c.blue() < 90)
                    ++count;
            }
        return count;
    };
    QVERIFY(!prism->isCounterClockwise());
    QCOMPARE(markPixels(), 0);
    prism->reverseVertices();
    section.repaint();
    QVERIFY(prism->isCounterClockwise());
    QVERIFY(markPixels() > 10);
    section.scene->setDecorationsVisible(false);
    QVERIFY(markPixels() > 10);
}

// The strike label follows the name, only for a finite body, and is drawn wherever the name is.
void TestCrossSectionScene::finiteBodyShowsItsStrikeBesideTheName() {
    Section section;
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 0, square(40));
    // The label sits where the scene placed the name: below the handles, inside the drawing.
    const QPointF name = section.scene->getLabelBaselines().at(0);
    const QFontMetrics metrics(section.scene->font());
    const int left = qRound(name.x() + metrics.horizontalAdvance(QStringLiteral("P  ")));
    const int baseline = qRound(name.y());
    const QRect labelArea(left, baseline - metrics.ascent(), 60, metrics.ascent());
    auto darkPixels = [&](const QImage& image) {
        int dark = 0;
        for (int x = labelArea.left(); x <= labelArea.right(); ++x)
            for (int y = labelArea.top(); y <= labelArea.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 100)
                    ++dark;
        return dark;
    };
    QCOMPARE(darkPixels(section.picture()), 0);
    prism->setStrikeExtent({1500, 1500});
    QVERIFY(darkPixels(section.picture()) > 20);
    // Like the name, it goes into pictures too.
    section.scene->setDecorationsVisible(false);
    QVERIFY(darkPixels(section.picture()) > 20);
}

void TestCrossSectionScene::invisibleBodyIsNeitherDrawnNorGrabbed() {
    Section section;
    SphereItem* sphere = section.sphere("S", Point3D(50, 0, -20), 5);
    const QRectF drawn = section.scene->getItemRects()[0];
    sphere->setVisible(false);
    sphere->setPosition(Point3D(80, 0, -20));
    section.moveTo(QPoint(5, 5));
    const QImage image = section.picture();
    QCOMPARE(image.pixelColor(drawn.center().toPoint()), QColor(Qt::white));
    QCOMPARE(section.scene->getItemRects()[0], drawn); // kept from its last drawing
    section.drag(drawn.center().toPoint(), drawn.center().toPoint() + QPoint(30, 0));
    QCOMPARE(sphere->getPosition(), Point3D(80, 0, -20));
}

void TestCrossSectionScene::degenerateInput_data() {
    QTest::addColumn<int>("situation");
    QTest::newRow("coincident end points") << 0;
    QTest::newRow("zero x range") << 1;
    QTest::newRow("prism and cloud without points") << 2;
    QTest::newRow("bodies far outside the view") << 3;
    QTest::newRow("NaN positions and sizes") << 4;
    QTest::newRow("enormous bodies covering the view") << 5;
}

void TestCrossSectionScene::degenerateInput() {
    QFETCH(int, situation);
    Section section;
    QElapsedTimer clock;
    clock.start();
    switch (situation) {
    case 0:
        section.cross->setX2(0.0);
        section.sphere("S", Point3D(0, 0, -5), 2);
        section.prism("P", Point3D(0, 0, -5), 0, square(4));
        break;
    case 1: {
        // Automatic bounds over stations that all project onto the start: an empty x range.
        QTemporaryDir dir;
        QFile file(dir.filePath("one.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("One place\n0\t0\t0\t1\n0\t0\t0\t2\n");
        file.close();
        section.mainWindow.addObservationSet(
            new ObservationSet(file.fileName(), 0, 0, &section.mainWindow));
        section.cross->setObservationSet(1);
        section.cross->getForm().automaticcrossbounds->setChecked(true);
        section.cross->automaticCheck();
        QCOMPARE(section.cross->getXmax(), section.cross->getXmin());
        section.sphere("S", Point3D(0, 0, -5), 2);
        section.prism("P", Point3D(0, 0, -5), 0, square(4));
        break;
    }
    case 2: {
        section.prism("empty prism", Point3D(50, 0, -10), 0, {});
        auto* cloud = section.add<CloudItem>("empty cloud");
        cloud->setPosition(Point3D(50, 0, -10));
        section.repaint();
        for (const QRectF& r : section.scene->getItemRects())
            QVERIFY(!r.intersects(QRectF(section.scene->rect()).adjusted(-100, -100, 100, 100)));
        break;
    }
    case 3:
        section.sphere("far", Point3D(1e12, -3e11, -1e13), 10);
        section.cylinder("far", Point3D(-1e15, 0, 1e9), 1e3, 37);
        section.prism("far", Point3D(1e11, 0, 0), 0, square(1e9));
        break;
    case 4:
        section.sphere("nan", Point3D(kNaN, 0, -5), 2);
        section.sphere("nan radius", Point3D(10, 0, -5), kNaN);
        section.cylinder("nan azimuth", Point3D(20, 0, -5), 2, kNaN);
        section.prism("nan corner", Point3D(30, 0, -5), 0, {{0, 0, 0}, {kNaN, 1, 0}, {1, kNaN, 0}});
        {
            auto* cloud = section.add<CloudItem>("nan cloud");
            cloud->setPoints({{0, 0, 0}, {kNaN, 1, 1}, {2, kNaN, kNaN}});
            cloud->setPosition(Point3D(40, 0, -5));
        }
        {
            // Stations whose coordinates read as NaN and infinity.
            QTemporaryDir dir;
            QFile file(dir.filePath("nan.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
            file.write(
                "Odd\n0\t0\t0\t1\nnan\t0\t0\t1\n20\tinf\t0\t1\n30\t0\tnan\t1\n40\t0\t1\t1\n");
            file.close();
            section.mainWindow.addObservationSet(
                new ObservationSet(file.fileName(), 0, 0, &section.mainWindow));
            section.cross->setObservationSet(1);
        }
        section.cross->setRealzoffset(kNaN);
        break;
    case 5:
        section.sphere("huge", Point3D(50, 0, -1e7), 1e7 + 5);
        section.cylinder("huge", Point3D(50, 0, -1e9), 1e9 + 5, 20);
        section.prism("huge", Point3D(50, 0, 0), 0, square(1e8));
        break;
    }
    section.moveTo(QPoint(300, 150));
    const QImage image = section.picture();
    QVERIFY(!image.isNull());
    std::unique_ptr<QMenu> menu(section.cross->buildSceneMenu(QPoint(300, 150)));
    QVERIFY(!menu->actions().isEmpty());
    section.drag(QPoint(300, 150), QPoint(320, 160));
    section.drag(QPoint(50, 150), QPoint(50, 170));
    for (MassItem* item : section.mainWindow.getMassItems()) {
        const Point3D p = item->getPosition();
        if (situation != 4) // a drag never writes an undefined position
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestCrossSectionScene::stationsAreDrawn() {
    QTemporaryDir dir;
    const QString path = dir.filePath("line.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write("Line\n");
    for (int i = 0; i <= 10; ++i)
        file.write(
            QStringLiteral("%1\t5\t%2\t-999999\n").arg(i * 10).arg(i % 2 ? 2 : 0).toLatin1());
    file.close();
    Section section;
    auto* set = new ObservationSet(path, 0, 0, &section.mainWindow);
    section.mainWindow.addObservationSet(set);
    section.cross->setObservationSet(1);
    section.cross->getForm().automaticcrossbounds->setChecked(false);
    section.cross->automaticCheck();
    section.moveTo(QPoint(5, 5));
    const QImage image = section.picture();
    for (const Point3D& p : set->getPoints()) {
        const QPointF px =
            section.cross->sectionToPixel(section.cross->alongLineDistance(p.x, p.y), p.z);
        if (px.x() < section.cross->getLeftMargin() ||
            px.x() > image.width() - section.cross->getRightMargin() - 2)
            continue;
        QCOMPARE(image.pixelColor(int(px.x()), int(px.y())), QColor(Qt::black));
    }
    // The surface line joins the stations: halfway between two stations at 0 m and 2 m.
    const QPointF a = section.cross->sectionToPixel(10, 2),
                  b = section.cross->sectionToPixel(20, 0);
    const QPointF mid = (a + b) / 2;
    bool lineFound = false;
    for (int dy = -1; dy <= 1; ++dy)
        lineFound |= image.pixelColor(int(mid.x()), int(mid.y()) + dy) != Qt::white;
    QVERIFY(lineFound);
}

QTEST_MAIN(TestCrossSectionScene)
#include "tst_crosssectionscene.moc"

// ---------------------------------------------------------------------------------------
// Zoom, pan and exaggeration

// Wheel and keys zoom about the pointer: the section point under it stays under it while the
// scale changes by one step per notch or key.
void TestCrossSectionScene::wheelAndKeysZoomAboutThePointer() {
    Section section;
    const QPoint at(300, 200);
    const QPointF under = section.cross->pixelToSection(at.x(), at.y());
    const double scale = section.cross->lengthToPixels(1.0);

    section.wheel(at, 120); // one notch toward the user: closer
    QVERIFY(section.cross->isZoomed());
    QVERIFY(std::fabs(section.cross->lengthToPixels(1.0) - scale * 1.25) < 1e-9);
    QPointF now = section.cross->sectionToPixel(under.x(), under.y());
    QVERIFY2(std::fabs(now.x() - at.x()) < 1e-6 && std::fabs(now.y() - at.y()) < 1e-6,
             qPrintable(QStringLiteral("%1,%2").arg(now.x()).arg(now.y())));

    section.wheel(at, -240); // two notches away
    QVERIFY(std::fabs(section.cross->lengthToPixels(1.0) - scale / 1.25) < 1e-9);

    section.moveTo(at);
    QTest::keyClick(section.scene, Qt::Key_Plus);
    QVERIFY(std::fabs(section.cross->lengthToPixels(1.0) - scale) < 1e-9);
    QTest::keyClick(section.scene, Qt::Key_Minus);
    QVERIFY(std::fabs(section.cross->lengthToPixels(1.0) - scale / 1.25) < 1e-9);
    now = section.cross->sectionToPixel(under.x(), under.y());
    QVERIFY(std::fabs(now.x() - at.x()) < 1e-6 && std::fabs(now.y() - at.y()) < 1e-6);
    // The zoom is a view: the model and the stored range are untouched.
    QCOMPARE(section.cross->getXmin(), 0.0);
}

// The profile graph and the residual strip show the along-line range of the drawing, so a
// station's curve point sits right above it at any zoom; the project keeps its own range.
void TestCrossSectionScene::graphFollowsTheDrawingsRange() {
    Section section;
    QTemporaryDir dir;
    QFile file(dir.filePath("line.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write("Line\n0\t0\t0\t1e-6\n40\t0\t0\t2e-6\n80\t0\t0\t3e-6\n120\t0\t0\t2e-6\n");
    file.close();
    section.mainWindow.addObservationSet(
        new ObservationSet(file.fileName(), 0, 0, &section.mainWindow));
    section.cross->setObservationSet(1);
    section.repaint();
    ProfileGraph* graph = section.cross->getProfileGraph();
    const double storedMax = section.cross->getXmax();

    section.wheel(QPoint(400, 200), 360);
    section.cross->panView(QPointF(-30, 0));
    section.repaint();
    QCOMPARE(graph->getXmin(), section.cross->shownXmin());
    QCOMPARE(graph->getXmax(), section.cross->shownXmax());
    // Station 40 m is at the same column in the graph and in the drawing.
    const double column = section.cross->sectionToPixel(40, 0).x();
    const double graphColumn =
        graph->getLeftMargin() +
        (40 - graph->getXmin()) / (graph->getXmax() - graph->getXmin()) *
            (graph->width() - graph->getLeftMargin() - graph->getRightMargin());
    QVERIFY2(std::fabs(column - graphColumn) < 1.0,
             qPrintable(QStringLiteral("%1 vs %2").arg(column).arg(graphColumn)));
    QCOMPARE(section.cross->getXmax(), storedMax);
}

void TestCrossSectionScene::panWithMiddleButtonOrSpace_data() {
    QTest::addColumn<bool>("space");
    QTest::newRow("middle button") << false;
    QTest::newRow("space and left button") << true;
}

// Both pans carry the drawing with the pointer, in both directions, and move no body even
// when the press lands on a handle.
void TestCrossSectionScene::panWithMiddleButtonOrSpace() {
    QFETCH(bool, space);
    Section section;
    SphereItem* sphere = section.sphere("S", Point3D(50, 0, -20), 3);
    const QPoint handle = section.centreOf(0).toPoint();
    const QPointF before = section.pixelOf(sphere);
    const int steps = section.history()->count();
    if (space)
        QTest::keyPress(section.scene, Qt::Key_Space);
    section.pressAndMove(handle, handle + QPoint(40, 25), Qt::NoModifier,
                         space ? Qt::LeftButton : Qt::MiddleButton);
    QVERIFY(section.scene->isViewPanning());
    section.release(handle + QPoint(40, 25), space ? Qt::LeftButton : Qt::MiddleButton);
    if (space)
        QTest::keyRelease(section.scene, Qt::Key_Space);
    const QPointF after = section.pixelOf(sphere);
    QVERIFY2(std::fabs(after.x() - before.x() - 40) < 1e-6 &&
                 std::fabs(after.y() - before.y() - 25) < 1e-6,
             qPrintable(QStringLiteral("%1,%2").arg(after.x()).arg(after.y())));
    QCOMPARE(sphere->getPosition(), Point3D(50, 0, -20));
    QCOMPARE(section.history()->count(), steps);
    // Without Space a left drag on the handle moves the body again.
    section.drag(handle + QPoint(40, 25), handle + QPoint(50, 25));
    QVERIFY(sphere->getPosition().x > 50);
}

// Home brings back a body panned and zoomed out of sight, with the stations' line.
void TestCrossSectionScene::homeShowsEverything() {
    Section section;
    SphereItem* deep = section.sphere("Deep", Point3D(80, 0, -400), 30);
    section.wheel(QPoint(200, 100), 600);
    section.cross->panView(QPointF(2000, -3000));
    section.repaint();
    const QRectF drawing = section.scene->drawingRect();
    QVERIFY(!section.scene->getItemRects()[0].intersects(drawing));

    QTest::keyClick(section.scene, Qt::Key_Home);
    section.repaint();
    const QRectF shown = section.scene->getItemRects()[0];
    QVERIFY2(drawing.contains(shown), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                     .arg(shown.left())
                                                     .arg(shown.top())
                                                     .arg(shown.right())
                                                     .arg(shown.bottom())));
    // Home is a view too.
    QCOMPARE(deep->getPosition(), Point3D(80, 0, -400));
}

// The fault a user met: a purely horizontal drag of a body's move handle also moved it in
// depth, by the distance between the press and the handle's centre. The elevation now stays
// bit for bit, wherever in the handle the press was.
void TestCrossSectionScene::levelDragKeepsTheElevation() {
    Section section(3.7);
    PolygonPrismItem* basin =
        section.prism("Basin", Point3D(60, 0, -10.3), 0, {{-30, 0, 0}, {30, 0, 0}, {0, -15, 0}});
    const QPoint press = section.centreOf(0).toPoint() + QPoint(5, 4); // off-centre in the handle
    section.drag(press, press + QPoint(60, 0));
    QCOMPARE(basin->getPosition().z, -10.3);
    QVERIFY(std::fabs(basin->getPosition().x - (60 + 60 / 3.7)) < 1e-6);
}

void TestCrossSectionScene::shiftHoldsTheDominantAxis_data() {
    QTest::addColumn<bool>("corner");
    QTest::addColumn<QPoint>("way");
    QTest::addColumn<bool>("alongTheLine");
    QTest::newRow("body, mostly along") << false << QPoint(40, 9) << true;
    QTest::newRow("body, mostly down") << false << QPoint(-7, 30) << false;
    QTest::newRow("corner, mostly along") << true << QPoint(25, -6) << true;
    QTest::newRow("corner, mostly up") << true << QPoint(4, -20) << false;
}

// With Shift a drag keeps to the axis the pointer went farther along; the other coordinate
// stays exactly as it was.
void TestCrossSectionScene::shiftHoldsTheDominantAxis() {
    QFETCH(bool, corner);
    QFETCH(QPoint, way);
    QFETCH(bool, alongTheLine);
    Section section;
    const std::vector<Point3D> outline = square(20);
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 0, outline);
    const QPoint press = corner ? section.scene->prismCornerPixel(prism, 2)
                                : section.centreOf(0).toPoint() + QPoint(2, 2);
    section.pressAndMove(press, press + way, Qt::ShiftModifier);
    section.release(press + way);
    const Point3D moved = corner ? prism->getVertices()[2] : prism->getPosition();
    const Point3D start = corner ? outline[2] : Point3D(60, 0, -10);
    const double along = corner ? moved.x - start.x : moved.x - start.x;
    const double rise = corner ? moved.y - start.y : moved.z - start.z;
    if (alongTheLine) {
        QCOMPARE(rise, 0.0);
        QVERIFY(std::fabs(along - way.x() / 5.0) < 0.3);
    } else {
        QCOMPARE(along, 0.0);
        QVERIFY(std::fabs(rise + way.y() / 5.0) < 0.3);
    }
}

void TestCrossSectionScene::escapePutsTheDragBack_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("move") << "move";
    QTest::newRow("resize") << "resize";
    QTest::newRow("corner") << "corner";
}

// Escape mid-drag puts the body back exactly, ends the drag (later moves do nothing) and
// leaves the history as it was before the press.
void TestCrossSectionScene::escapePutsTheDragBack() {
    QFETCH(QString, what);
    Section section;
    SphereItem* sphere = section.sphere("S", Point3D(30, 0, -20), 2);
    PolygonPrismItem* prism = section.prism("P", Point3D(120, 0, -10), 0, square(20));
    sphere->setDensity(600); // one step already on the history
    const int steps = section.history()->count();
    const QPoint press = what == "move"     ? section.centreOf(0).toPoint()
                         : what == "resize" ? section.centreOf(0).toPoint() + QPoint(10, 0)
                                            : section.scene->prismCornerPixel(prism, 1);
    const MassItemState sphereBefore = sphere->state(), prismBefore = prism->state();

    section.pressAndMove(press, press + QPoint(35, 20));
    QVERIFY(sphere->state() != sphereBefore || prism->state() != prismBefore);
    QTest::keyClick(section.scene, Qt::Key_Escape);
    QVERIFY(sphere->state() == sphereBefore);
    QVERIFY(prism->state() == prismBefore);
    section.send(QEvent::MouseMove, press + QPoint(60, 40), Qt::LeftButton);
    section.release(press + QPoint(60, 40));
    QVERIFY(sphere->state() == sphereBefore);
    QVERIFY(prism->state() == prismBefore);
    QCOMPARE(section.history()->count(), steps);
    QVERIFY(section.cross->getProfileGraph()->getGhostCurve().empty());
}

// A cross section just opened takes the drawing's keys at once, with no click on the drawing
// first. While one of its spin boxes or combo boxes has the focus the keys stay there, also
// when the window is left and activated again.
void TestCrossSectionScene::keysReachAFreshlyOpenedDrawing() {
    Section section;
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(section.scene));
    const double scale = section.cross->lengthToPixels(1.0);
    // Sent where the keyboard focus is, as a key press of the user is.
    const auto press = [](Qt::Key key) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key);
        QCoreApplication::processEvents();
    };
    press(Qt::Key_Plus);
    QVERIFY(section.cross->isZoomed());
    QVERIFY(std::fabs(section.cross->lengthToPixels(1.0) - scale * 1.25) < 1e-9);
    press(Qt::Key_Home);
    QVERIFY(!section.cross->isZoomed());

    // A second section opened on top takes the keys; the first keeps its zoom.
    CrossSection* second = section.mainWindow.addCrossSectionSlot();
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(second->getScene()));
    press(Qt::Key_Minus);
    QVERIFY(second->isZoomed());
    QVERIFY(!section.cross->isZoomed());

    // Editing fields keep their keys, in the window and back in it after another was used.
    struct Field {
        QWidget* widget;
        const char* name;
    };
    for (const Field& field : {Field{section.cross->getForm().x1, "x1"},
                               Field{section.cross->getForm().exaggeration, "exaggeration"}}) {
        auto* frame = qobject_cast<QMdiSubWindow*>(section.cross->getContainerWindow());
        QVERIFY(frame && frame->mdiArea());
        frame->mdiArea()->setActiveSubWindow(frame);
        field.widget->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), field.widget);
        auto* other = qobject_cast<QMdiSubWindow*>(second->getContainerWindow());
        frame->mdiArea()->setActiveSubWindow(other);
        frame->mdiArea()->setActiveSubWindow(frame);
        QCoreApplication::processEvents();
        QVERIFY2(QApplication::focusWidget() == field.widget, field.name);
        press(Qt::Key_Plus);
        QVERIFY2(!section.cross->isZoomed(), field.name);
    }
}

// A project read before its window shows: the drawing of the active cross section has the
// keys as soon as the window is up.
void TestCrossSectionScene::keysReachTheDrawingOfAReadProject() {
    const QString saved = QDir::currentPath();
    {
        MainWindow window;
        window.readProjectFile(QDir(QStringLiteral(TELLURIX_TEST_DATA "/../../examples"))
                                   .absoluteFilePath(QStringLiteral("basin.gravproj")));
        window.resize(1300, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        QVERIFY(!window.getCrossSections().empty());
        CrossSection* cross = window.getCrossSections().back();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cross->getScene()));
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Plus);
        QVERIFY(cross->isZoomed());
    }
    QDir::setCurrent(saved);
}

// While a handle is held the status bar says where it is, in display units; the release
// clears it.
void TestCrossSectionScene::statusBarShowsTheHandleDuringADrag() {
    Section section;
    section.sphere("Ore", Point3D(30, 0, -20), 2);
    PolygonPrismItem* prism = section.prism("P", Point3D(120, 0, -10), 0, square(20));
    const QPoint handle = section.centreOf(0).toPoint();
    section.pressAndMove(handle, handle + QPoint(50, -25));
    QCOMPARE(section.mainWindow.dragPositionText(),
             QStringLiteral("\u201cOre\u201d: 40.0 m along the line, elevation -15.0 m"));
    section.release(handle + QPoint(50, -25));
    QCOMPARE(section.mainWindow.dragPositionText(), QString());

    setDistanceUnit(1); // feet
    const QPoint corner = section.scene->prismCornerPixel(prism, 2);
    section.pressAndMove(corner, corner + QPoint(0, -10));
    const QString text = section.mainWindow.dragPositionText();
    setDistanceUnit(0);
    QVERIFY2(text.startsWith(QStringLiteral("Corner 3 of \u201cP\u201d: ")) &&
                 text.contains(QStringLiteral("elevation -26.2")) && text.endsWith(" ft"),
             qPrintable(text));
    section.release(corner + QPoint(0, -10));
}

// A double click on an edge inserts a corner there as one named step; undo takes it out.
void TestCrossSectionScene::doubleClickOnAnEdgeInsertsACorner() {
    Section section;
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 0, square(20));
    const QPoint topLeft = section.scene->prismCornerPixel(prism, 1);
    const QPoint onEdge = topLeft + QPoint(30, 1);
    QTest::mouseDClick(section.scene, Qt::LeftButton, Qt::NoModifier, onEdge);
    section.repaint();
    QCOMPARE(prism->getVertices().size(), size_t(5));
    QVERIFY((section.scene->prismCornerPixel(prism, 2) - onEdge).manhattanLength() <= 1);
    QCOMPARE(section.history()->undoText(), QStringLiteral("Insert a corner in \u201cP\u201d"));
    section.history()->undo();
    QCOMPARE(prism->getVertices(), square(20));
    // A double click on a corner or far from any edge inserts nothing.
    QTest::mouseDClick(section.scene, Qt::LeftButton, Qt::NoModifier, topLeft);
    QTest::mouseDClick(section.scene, Qt::LeftButton, Qt::NoModifier, topLeft + QPoint(30, -40));
    QCOMPARE(prism->getVertices(), square(20));
}

// "Delete corner" is one named step and is refused (shown disabled) at three corners.
void TestCrossSectionScene::deleteCornerKeepsThreeCorners() {
    Section section;
    PolygonPrismItem* prism = section.prism("P", Point3D(60, 0, -10), 0, square(20));
    const QPoint corner = section.scene->prismCornerPixel(prism, 0) + QPoint(1, 0);
    section.chooseMenuEntry(corner, "Delete corner");
    QCOMPARE(prism->getVertices().size(), size_t(3));
    QCOMPARE(section.history()->undoText(), QStringLiteral("Delete a corner of \u201cP\u201d"));
    const int steps = section.history()->count();
    section.repaint();
    const QPoint next = section.scene->prismCornerPixel(prism, 0) + QPoint(1, 0);
    std::unique_ptr<QMenu> menu(section.cross->buildSceneMenu(next));
    QVERIFY(!menu->actions().first()->isEnabled());
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("Delete corner"));
    section.cross->removeThisVertexSlot(0); // the slot refuses as well
    QCOMPARE(prism->getVertices().size(), size_t(3));
    QCOMPARE(section.history()->count(), steps);
    section.history()->undo();
    QCOMPARE(prism->getVertices(), square(20));
}

// Corners dragged onto one point, or onto the move handle, are grabbed before the handle and
// so can be pulled apart again.
void TestCrossSectionScene::cornersOnTheMoveHandleComeApart() {
    Section section;
    // Two corners on the centre of the prism's rectangle, where its move handle sits.
    PolygonPrismItem* prism =
        section.prism("P", Point3D(60, 0, -10), 0,
                      {{-10, 0, 0}, {10, 0, 0}, {0, -10, 0}, {0, -10, 0}, {-10, -20, 0}});
    const QPoint centre = section.centreOf(0).toPoint();
    QCOMPARE(section.scene->prismCornerPixel(prism, 2), centre);
    section.drag(centre, centre + QPoint(0, 30));
    QCOMPARE(prism->getPosition(), Point3D(60, 0, -10)); // the body stayed
    std::vector<Point3D> corners = prism->getVertices();
    QVERIFY(std::fabs(corners[2].y - (-16)) < 0.3);
    QCOMPARE(corners[3], Point3D(0, -10, 0)); // its twin stays behind
    section.repaint();
    section.drag(centre, centre + QPoint(20, 0));
    corners = prism->getVertices();
    QVERIFY(std::fabs(corners[3].x - 4) < 0.3);
    // Away from any corner the move handle still moves the body.
    const QPoint handle = section.centreOf(0).toPoint() + QPoint(6, -6);
    PolygonPrismItem* dummy = nullptr;
    int vertex = 0;
    QVERIFY(section.scene->nearestPrismVertex(handle.x(), handle.y(), dummy, vertex) >=
            CrossSectionScene::kCornerFirst);
    section.drag(handle, handle + QPoint(10, 0));
    QVERIFY(std::fabs(prism->getPosition().x - 62) < 1e-6);
}

// Depth is drawn `factor` times larger: a sphere becomes an upright ellipse, corners and
// drags follow the stretched scale, and the drawing says so.
void TestCrossSectionScene::exaggerationStretchesDepth() {
    Section section;
    SphereItem* sphere = section.sphere("S", Point3D(40, 0, -20), 4);
    PolygonPrismItem* prism = section.prism("P", Point3D(120, 0, -10), 0, square(10));
    const QImage plain = section.picture();
    QComboBox* box = section.cross->getForm().exaggeration;
    // Set as a restored layout sets it: the view stays where it is (a choice in the box
    // frames everything anew, as Home does).
    section.cross->setExaggeration(5);
    QCOMPARE(box->currentText(), QStringLiteral("5"));
    section.repaint();
    const QRectF ellipse = section.scene->getItemRects()[0];
    QVERIFY(std::fabs(ellipse.width() - 40) < 1e-6 && std::fabs(ellipse.height() - 200) < 1e-6);
    const QPoint top = section.scene->prismCornerPixel(prism, 1);
    const QPoint bottom = section.scene->prismCornerPixel(prism, 0);
    QCOMPARE(bottom.y() - top.y(), 250);
    // A corner dragged 50 px down goes 2 m deeper, not 10.
    section.drag(bottom, bottom + QPoint(0, 50));
    QVERIFY(std::fabs(prism->getVertices()[0].y - (-12)) < 0.1);
    QCOMPARE(sphere->getRadius(), 4.0);
    // The note goes into the drawing (and so into pictures).
    QVERIFY(section.picture() != plain);
    box->setEditText("2.5");
    QCOMPARE(section.cross->getExaggeration(), 2.5);
    box->setEditText("0"); // refused, the factor stays
    QCOMPARE(section.cross->getExaggeration(), 2.5);
}

void TestCrossSectionScene::labelsStayInsideTheDrawingAndOffTheHandles_data() {
    QTest::addColumn<double>("along"); // share of the line
    QTest::addColumn<double>("elevation");
    QTest::newRow("middle") << 0.5 << -20.0;
    QTest::newRow("at the right edge") << 0.995 << -20.0;
    QTest::newRow("at the left edge") << 0.003 << -20.0;
    QTest::newRow("at the bottom") << 0.5 << -1000.0;
}

// A name is drawn whole inside the drawing and never over the move or scale handle.
void TestCrossSectionScene::labelsStayInsideTheDrawingAndOffTheHandles() {
    QFETCH(double, along);
    QFETCH(double, elevation);
    Section section;
    section.cross->setRealzoffset(0.0);
    const double bottom = section.cross->pixelToSection(0, section.scene->height()).y();
    const double length = section.cross->getX2();
    SphereItem* sphere = section.sphere(
        "Sulphide lens", Point3D(along * length, 0, std::max(elevation, bottom + 1)), 2);
    const QPointF baseline = section.scene->getLabelBaselines().at(0);
    QFont bold = section.scene->font();
    bold.setPixelSize(12);
    bold.setWeight(75);
    const QFontMetrics metrics(bold);
    const QRectF label(baseline.x(), baseline.y() - metrics.ascent(),
                       metrics.horizontalAdvance(sphere->getName()), metrics.height());
    const QRectF drawing = section.scene->drawingRect();
    QVERIFY2(drawing.contains(label), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(label.left())
                                                     .arg(label.top())
                                                     .arg(label.width())
                                                     .arg(label.height())));
    const QRectF rect = section.scene->getItemRects()[0];
    const int size = section.scene->getHandleSize();
    const QRectF move(rect.center() - QPointF(size / 2.0, size / 2.0), QSizeF(size, size));
    const QRectF scale = move.translated(section.cross->lengthToPixels(2), 0);
    QVERIFY(!label.intersects(move));
    QVERIFY(!label.intersects(scale));
}

// The drawing keeps its picture in layers around the body that changed last, so that a drag
// step paints that body alone. After every kind of change its picture must be pixel for pixel
// the one a new drawing of the same section paints from scratch. The bodies overlap in the
// order listed (0 on top), and so do some of their names.
namespace {

struct LayeredSection : Section {
    SphereItem* top = nullptr;
    PolygonPrismItem* prismBody = nullptr;
    CylinderItem* middle = nullptr;
    CloudItem* cloud = nullptr;
    PolygonPrismItem* basement = nullptr;
    QPoint pointer{5, 5};
    QTemporaryDir dir;

    LayeredSection() {
        QFile file(dir.filePath("line.txt"));
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream out(&file);
        out << "Line\n";
        for (int k = 0; k <= 80; ++k)
            out << 2 * k << "\t0\t" << 3 * std::sin(k / 5.0) << "\t1e-6\n";
        file.close();
        mainWindow.addObservationSet(new ObservationSet(file.fileName(), 0, 0, &mainWindow));
        cross->setObservationSet(1);
        top = sphere("Top", Point3D(46, 0, -21), 2);
        prismBody = prism("Prism", Point3D(45, 0, -10), 0, square(20));
        middle = cylinder("Middle", Point3D(57, 0, -20), 6, 30);
        cloud = add<CloudItem>("Cloud");
        cloud->setPointMass(1e6);
        cloud->setPoints({Point3D(-4, 0, -2), Point3D(4, 0, 2), Point3D(0, 0, -3)});
        cloud->setPosition(Point3D(64, 0, -20));
        std::vector<Point3D> slab = {{-50, -10, 0}, {50, -10, 0}, {50, 0, 0}, {-50, 0, 0}};
        basement = prism("Basement", Point3D(70, 0, -25), 0, slab);
        sphere("Deep", Point3D(130, 0, -30), 4);
        send(QEvent::MouseMove, pointer, Qt::NoButton);
        repaint();
    }

    void moveTo(QPoint at) {
        pointer = at;
        send(QEvent::MouseMove, at, Qt::NoButton);
    }
    void press(QPoint at) {
        moveTo(at);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    }
    void step(QPoint way) {
        pointer += way;
        send(QEvent::MouseMove, pointer, Qt::LeftButton);
    }
    void release() { send(QEvent::MouseButtonRelease, pointer, Qt::NoButton); }

    // What a new drawing of this section paints from scratch, with the same bodies under the
    // pointer. Hover marks need a laid-out drawing, and a hover change alone would let the new
    // drawing keep layers too; a change of size between makes its last paint a whole one.
    QImage freshPicture() {
        CrossSectionScene fresh(nullptr, cross, &mainWindow);
        fresh.setFont(scene->font());
        fresh.resize(scene->size() + QSize(1, 0));
        fresh.setDecorationsVisible(scene->getDecorationsVisible());
        fresh.grab();
        fresh.updateHover(pointer.x(), pointer.y());
        const std::vector<MassItem*> items = mainWindow.getMassItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->isVisible())
                [&] { QCOMPARE(fresh.getHoverFlags()[i], scene->getHoverFlags()[i]); }();
        fresh.resize(scene->size());
        return fresh.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QImage keptPicture() { return picture().convertToFormat(QImage::Format_ARGB32_Premultiplied); }
};

} // namespace

void TestCrossSectionScene::keptLayersMatchAFullRepaint_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"drag between others",
                               "drag of the top body",
                               "drag of the lowest body",
                               "prism corner drag",
                               "shared corner drag",
                               "radius drag",
                               "other body edited during a drag",
                               "undo and redo of a drag",
                               "zoom",
                               "pan",
                               "exaggeration",
                               "resize",
                               "hover",
                               "decorations off",
                               "colour",
                               "name",
                               "hidden",
                               "removed",
                               "stations replaced",
                               "distance unit"})
        QTest::newRow(change) << change;
}

void TestCrossSectionScene::keptLayersMatchAFullRepaint() {
    QFETCH(QString, change);
    LayeredSection section;
    QCOMPARE(section.keptPicture(), section.freshPicture());
    const auto matches = [&section](const char* when) {
        const QImage kept = section.keptPicture();
        QVERIFY2(kept == section.freshPicture(), when);
    };
    // A drag's steps after the first one paint the dragged body alone.
    const auto dragSteps = [&](QPoint way) {
        section.step(way);
        matches("first step");
        const int builds = section.scene->layerBuilds();
        for (int k = 0; k < 3; ++k) {
            section.step(way);
            matches("later step");
        }
        QCOMPARE(section.scene->layerBuilds(), builds);
    };
    const auto grip = [&section](int index) { return section.centreOf(index).toPoint(); };

    // The ways keep the pointer off the other bodies, whose hover marks would change.
    if (change == "drag between others") {
        section.press(grip(2));
        dragSteps(QPoint(0, -5));
        section.release();
    } else if (change == "drag of the top body") {
        section.press(grip(0));
        dragSteps(QPoint(-4, -4));
    } else if (change == "drag of the lowest body") {
        section.press(grip(5));
        dragSteps(QPoint(-7, -5));
    } else if (change == "prism corner drag") {
        section.press(section.scene->prismCornerPixel(section.prismBody, 2));
        QVERIFY(section.scene->isVertexDragging());
        dragSteps(QPoint(4, -3));
    } else if (change == "shared corner drag") {
        // The basement's corner put on the prism's: both move, and the bodies listed between
        // them are drawn with them.
        const Point3D axis = section.prismBody->getPosition();
        const Point3D corner = section.prismBody->vertexList()[2];
        const Point3D basement = section.basement->getPosition();
        section.basement->setVertex(3, axis.x + corner.x - basement.x,
                                    axis.z + corner.y - basement.z);
        section.repaint();
        section.press(section.scene->prismCornerPixel(section.prismBody, 2));
        QVERIFY(section.scene->isVertexDragging());
        dragSteps(QPoint(4, -3));
        QCOMPARE(section.basement->vertexList()[3].y + basement.z,
                 section.prismBody->vertexList()[2].y + axis.z);
    } else if (change == "radius drag") {
        const QRectF r = section.scene->getItemRects()[0];
        section.press(QPointF(r.right() + 3, r.center().y()).toPoint());
        QCOMPARE(section.scene->getDragKind(), 2);
        dragSteps(QPoint(2, 0));
    } else if (change == "other body edited during a drag") {
        section.press(grip(2));
        section.step(QPoint(0, -5));
        matches("step");
        section.basement->setColor(QColor(90, 160, 90));
        matches("colour of another body");
        section.cloud->setPosition(Point3D(75, 0, -18));
        matches("another body moved");
        dragSteps(QPoint(0, -5));
    } else if (change == "undo and redo of a drag") {
        section.press(grip(2));
        dragSteps(QPoint(0, -5));
        section.release();
        section.history()->undo();
        matches("undo");
        section.history()->redo();
        matches("redo");
    } else if (change == "zoom") {
        section.press(grip(2));
        section.step(QPoint(0, -5));
        matches("step");
        section.wheel(QPoint(420, 150), 120);
        matches("zoomed during the drag");
        dragSteps(QPoint(0, -5));
    } else if (change == "pan") {
        section.cross->panView(QPointF(-25, 10));
    } else if (change == "exaggeration") {
        section.cross->setExaggeration(2.0);
        matches("stretched");
        section.press(grip(2));
        dragSteps(QPoint(0, -5));
    } else if (change == "resize") {
        section.scene->resize(section.scene->width() - 60, section.scene->height() + 20);
        matches("resized");
        section.press(grip(2));
        dragSteps(QPoint(0, -5));
    } else if (change == "hover") {
        section.moveTo(grip(1));
        matches("prism hovered");
        section.moveTo(grip(3));
    } else if (change == "decorations off") {
        section.moveTo(grip(2));
        section.scene->setDecorationsVisible(false);
    } else if (change == "colour") {
        section.middle->setColor(QColor(30, 60, 200));
    } else if (change == "name") {
        section.top->setName("A much longer name over the others");
    } else if (change == "hidden") {
        section.middle->setVisible(false);
    } else if (change == "removed") {
        section.mainWindow.document()->remove(1);
    } else if (change == "stations replaced") {
        section.cross->setObservationSet(0);
    } else if (change == "distance unit") {
        setDistanceUnit(1);
    }
    matches("after the change");
    // A paint without a change reuses the layers as they are.
    const int builds = section.scene->layerBuilds();
    matches("repeated");
    QCOMPARE(section.scene->layerBuilds(), builds);
    setDistanceUnit(0);
}
