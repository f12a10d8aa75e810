// SPDX-License-Identifier: GPL-3.0-or-later
// Building a model in the section drawing with the mouse and keys, on real widgets: picking
// bodies, drawing prisms, snapping, and shared corners and edges that stay together.

#include "core/document/projectdocument.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/crosssection/prismdrawtool.h"
#include "gui/forms/crosssectionclass.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The section window along an east-west line from the origin, 5 pixels a metre, showing
// the line's length and 10 m above the ground.
struct Tracing : testsupport::SectionWindow {
    Tracing() {
        cross->setXmin(0.0);
        cross->setXmax(drawingWidth() / 5.0);
        cross->setRealzoffset(10.0);
        cross->updateCrossSection();
        repaint();
    }

    PolygonPrismItem* prism(const QString& name, Point3D axis, std::vector<Point3D> corners,
                            double azimuth = 0.0) {
        auto* p = new PolygonPrismItem(&mainWindow);
        p->setName(name);
        p->setDensity(300);
        p->setPosition(axis);
        p->setAzimuth(azimuth);
        p->setVertices(corners);
        mainWindow.addMassItem(p);
        repaint();
        return p;
    }

    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(scene, Qt::LeftButton, modifiers, at);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(scene, key, modifiers);
    }
    // A surveyed line along the section with a measured value at every station.
    void addLine() {
        const QString file = dir.filePath("line.txt");
        testsupport::writeBytes(file, "Line\n0\t0\t0\t1e-5\n50\t0\t0\t2e-5\n100\t0\t0\t1e-5\n"
                                      "150\t0\t0\t0\n");
        mainWindow.addObservationSet(new ObservationSet(file, 0, 0, &mainWindow));
        cross->setObservationSet(1);
        repaint();
    }
    QTemporaryDir dir;
    std::vector<PolygonPrismItem*> prisms() {
        std::vector<PolygonPrismItem*> list;
        for (MassItem* item : doc()->massItems())
            if (auto* p = dynamic_cast<PolygonPrismItem*>(item))
                list.push_back(p);
        return list;
    }
};

// Whether the picture has `colour` within a pixel of `p` (outlines fall on truncated pixels).
bool colourNear(const QImage& picture, QPoint p, const QColor& colour) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (picture.pixelColor(p + QPoint(dx, dy)) == colour)
                return true;
    return false;
}

bool same(double a, double b, double tolerance = 1e-9) {
    return std::fabs(a - b) <= tolerance;
}

// The corner's place in the section (along-line distance, elevation) for an east-west line.
QPointF sectionCorner(const PolygonPrismItem* prism, int k) {
    const Point3D axis = prism->getPosition();
    const Point3D corner = prism->vertexList().at(std::size_t(k));
    return QPointF(axis.x + std::cos(prism->getAzimuthRadians()) * corner.x, axis.z + corner.y);
}

// A slab from 20 to 60 m along the line and a block to its right sharing its right side,
// with different axis points: the shared corners are equal only in the section.
struct TwoBlocks {
    PolygonPrismItem* left = nullptr;
    PolygonPrismItem* right = nullptr;
    explicit TwoBlocks(Tracing& t) {
        left = t.prism(
            "left", Point3D(40, 0, 0),
            {Point3D(-20, -10, 0), Point3D(20, -10, 0), Point3D(20, -40, 0), Point3D(-20, -40, 0)});
        right = t.prism(
            "right", Point3D(100, 0, -10),
            {Point3D(-40, 0, 0), Point3D(0, 0, 0), Point3D(0, -30, 0), Point3D(-40, -30, 0)});
    }
};

} // namespace

class TestSectionTracing : public QObject {
    Q_OBJECT

private slots:
    // A press on a body picks it in the Mass Index and highlights it; empty ground clears.
    void clicksPickBodies() {
        Tracing t;
        TwoBlocks blocks(t);
        auto* ball = new SphereItem(&t.mainWindow);
        ball->setName("ball");
        ball->setPosition(Point3D(120, 0, -25));
        ball->setRadius(6);
        t.mainWindow.addMassItem(ball);
        t.repaint();
        QListView* list = t.mainWindow.getMassList();

        t.click(t.at(30, -30)); // inside the left block, away from corners and handle
        QCOMPARE(list->currentIndex().row(), 0);
        QCOMPARE(t.scene->selectedBody(), static_cast<MassItem*>(blocks.left));
        const QImage picked = t.scene->grab().toImage();
        QVERIFY(colourNear(picked, t.at(30, -10), CrossSectionScene::selectionColor()));

        t.click(t.at(80, -10) + QPoint(0, 1)); // on the right block's top edge
        QCOMPARE(list->currentIndex().row(), 1);
        t.click(t.at(124, -25)); // inside the ball
        QCOMPARE(list->currentIndex().row(), 2);
        t.click(t.at(150, -80)); // empty ground
        QVERIFY(!list->currentIndex().isValid());
        QCOMPARE(t.scene->selectedBody(), static_cast<MassItem*>(nullptr));

        // The other way round: a row picked in the Mass Index is highlighted in the drawing.
        list->setCurrentIndex(t.mainWindow.getMassIndexModel()->index(1));
        const QImage shown = t.scene->grab().toImage();
        QVERIFY(colourNear(shown, t.at(80, -10), CrossSectionScene::selectionColor()));
        QVERIFY(!colourNear(shown, t.at(20, -25), CrossSectionScene::selectionColor()));
    }

    // Delete and Ctrl+D act on the body picked in the drawing, each as one undoable step.
    void keysActOnTheBodyPickedInTheDrawing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier)
                                << QStringList{"left"};
        QTest::newRow("duplicate") << int(Qt::Key_D) << int(Qt::ControlModifier)
                                   << QStringList{"left", "right", "right (copy)"};
    }
    void keysActOnTheBodyPickedInTheDrawing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, names);
        Tracing t;
        TwoBlocks blocks(t);
        t.click(t.at(30, -30)); // the left block first, then the one the keys act on
        t.click(t.at(85, -30));
        const int steps = t.history()->count();
        t.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QStringList after;
        for (const MassItem* item : t.doc()->massItems())
            after << item->getName();
        QCOMPARE(after, names);
        QCOMPARE(t.history()->count(), steps + 1);
        t.history()->undo();
        QCOMPARE(t.doc()->massItems().size(), std::size_t(2));
    }

    // Corners are stored clockwise from the first one clicked, whatever way round they were
    // clicked; the strike crosses the line so that the prism lies where it was drawn.
    void drawnPrismIsStoredClockwise_data() {
        QTest::addColumn<QList<QPointF>>("clicks");
        QTest::addColumn<bool>("byDoubleClick");
        const QPointF a(40, -20), b(90, -20), c(90, -60), d(50, -70);
        QTest::newRow("clockwise, Enter") << QList<QPointF>{a, b, c, d} << false;
        QTest::newRow("counter-clockwise, Enter") << QList<QPointF>{a, d, c, b} << false;
        QTest::newRow("counter-clockwise, double click") << QList<QPointF>{b, a, d, c} << true;
    }
    void drawnPrismIsStoredClockwise() {
        QFETCH(QList<QPointF>, clicks);
        QFETCH(bool, byDoubleClick);
        Tracing t;
        const int steps = t.history()->count();
        t.scene->setFocus();
        t.key(Qt::Key_P);
        QVERIFY(t.scene->isDrawingPrism());
        std::vector<QPointF> placed;
        for (int k = 0; k < clicks.size(); ++k) {
            const QPoint pixel = t.at(clicks[k].x(), clicks[k].y());
            placed.push_back(t.section(pixel));
            if (byDoubleClick && k + 1 == clicks.size())
                QTest::mouseDClick(t.scene, Qt::LeftButton, Qt::NoModifier, pixel);
            else
                t.click(pixel);
        }
        if (!byDoubleClick)
            t.key(Qt::Key_Return);
        QVERIFY(!t.scene->isDrawingPrism());
        QCOMPARE(t.history()->count(), steps + 1);
        QCOMPARE(t.prisms().size(), std::size_t(1));
        const PolygonPrismItem* prism = t.prisms().front();
        QCOMPARE(prism->vertexList().size(), std::size_t(4));
        QVERIFY(!prism->isCounterClockwise());
        QVERIFY(same(prism->getAzimuth(), 0.0));
        QCOMPARE(t.mainWindow.selectedBody(), static_cast<MassItem*>(t.prisms().front()));
        // The axis point sits on the line at the first corner's distance.
        const Point3D axis = prism->getPosition();
        QVERIFY(same(axis.x, placed[0].x(), 1e-6) && axis.y == 0.0 && axis.z == 0.0);
        // Each corner where it was clicked, the first one first.
        QVERIFY(same(sectionCorner(prism, 0).x(), placed[0].x(), 1e-6));
        for (int k = 0; k < 4; ++k) {
            const QPointF corner = sectionCorner(prism, k);
            QVERIFY(std::any_of(placed.begin(), placed.end(), [&corner](QPointF p) {
                return same(p.x(), corner.x(), 1e-6) && same(p.y(), corner.y(), 1e-6);
            }));
        }
        t.history()->undo();
        QVERIFY(t.prisms().empty());
    }

    // The Add menu's and tool bar's entry starts drawing in the active section; without a
    // section it says what to do instead.
    void drawPrismEntryStartsTheTool() {
        MainWindow lone;
        lone.drawPrismSlot();
        QVERIFY(lone.statusBar()->currentMessage().contains("open a cross section"));
        Tracing t;
        t.mainWindow.drawPrismSlot();
        QVERIFY(t.scene->isDrawingPrism());
        QVERIFY(t.mainWindow.dragPositionText().startsWith("Draw prism"));
        t.key(Qt::Key_Escape);
        QVERIFY(!t.scene->isDrawingPrism());
        QVERIFY(t.mainWindow.dragPositionText().isEmpty());
    }

    // Backspace takes corners back, fewer than three corners make no prism, Escape drops the
    // drawing without a trace in the model or the history.
    void backspaceAndEscape() {
        Tracing t;
        t.prism("old", Point3D(150, 0, 0),
                {Point3D(0, -5, 0), Point3D(10, -5, 0), Point3D(10, -15, 0)});
        t.prisms().front()->setDensity(-250);
        const int steps = t.history()->count();
        t.scene->setFocus();
        t.key(Qt::Key_P);
        t.click(t.at(20, -20));
        t.click(t.at(60, -20));
        t.key(Qt::Key_Return); // two corners are no prism yet
        QVERIFY(t.scene->isDrawingPrism());
        QCOMPARE(t.prisms().size(), std::size_t(1));
        t.click(t.at(60, -70));
        t.click(t.at(100, -70)); // a stray corner, taken back
        QCOMPARE(t.scene->prismDrawTool().corners().size(), std::size_t(4));
        t.key(Qt::Key_Backspace);
        QCOMPARE(t.scene->prismDrawTool().corners().size(), std::size_t(3));
        t.key(Qt::Key_Return);
        QCOMPARE(t.prisms().size(), std::size_t(2));
        const PolygonPrismItem* drawn = t.prisms().back();
        QCOMPARE(drawn->vertexList().size(), std::size_t(3));
        QCOMPARE(drawn->getDensity(), -250.0); // from the last prism made
        QCOMPARE(t.history()->count(), steps + 1);

        t.key(Qt::Key_P);
        t.click(t.at(20, -80));
        t.click(t.at(60, -80));
        t.click(t.at(60, -95));
        t.key(Qt::Key_Escape);
        QVERIFY(!t.scene->isDrawingPrism());
        QCOMPARE(t.prisms().size(), std::size_t(2));
        QCOMPARE(t.history()->count(), steps + 1);
    }

    // A corner drawn a few pixels off another prism's corner or edge lands exactly on it and
    // the drawing marks what it snapped to; with Ctrl held it stays where it was clicked.
    void drawnCornersSnap_data() {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("snapping") << false;
        QTest::newRow("Ctrl held") << true;
    }
    void drawnCornersSnap() {
        QFETCH(bool, ctrl);
        Tracing t;
        TwoBlocks blocks(t);
        const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        t.scene->setFocus();
        t.key(Qt::Key_P);
        const QPoint nearCorner = t.at(60, -10) + QPoint(3, -2);
        t.send(QEvent::MouseMove, nearCorner, Qt::NoButton, modifiers);
        QCOMPARE(t.scene->snapText().isEmpty(), ctrl);
        if (!ctrl)
            QVERIFY(t.scene->snapText().contains("corner"));
        t.click(nearCorner, modifiers);
        const QPoint nearEdge = t.at(100, -25) + QPoint(4, 0); // the right block's right side
        t.click(nearEdge, modifiers);
        t.click(t.at(110, 5), modifiers);
        t.key(Qt::Key_Return);
        const PolygonPrismItem* drawn = t.prisms().back();
        std::vector<QPointF> corners;
        for (int k = 0; k < 3; ++k)
            corners.push_back(sectionCorner(drawn, k));
        const auto has = [&corners](QPointF p) {
            return std::any_of(corners.begin(), corners.end(), [p](QPointF c) {
                return std::fabs(c.x() - p.x()) <= 1e-3 && std::fabs(c.y() - p.y()) <= 1e-3;
            });
        };
        QCOMPARE(has(QPointF(60, -10)), !ctrl);
        const QPointF edgePoint = t.section(nearEdge);
        QCOMPARE(has(QPointF(100, edgePoint.y())), !ctrl);
        QCOMPARE(has(edgePoint), ctrl);
    }

    // A shared corner dragged in the drawing moves in every prism that shares it, as one
    // step; the other corners stay; Alt takes the corner under the pointer out alone.
    void sharedCornerMovesTogether_data() {
        QTest::addColumn<bool>("alt");
        QTest::newRow("shared") << false;
        QTest::newRow("Alt alone") << true;
    }
    void sharedCornerMovesTogether() {
        QFETCH(bool, alt);
        Tracing t;
        TwoBlocks blocks(t);
        const std::vector<Point3D> leftBefore = blocks.left->vertexList();
        const std::vector<Point3D> rightBefore = blocks.right->vertexList();
        const int steps = t.history()->count();
        t.drag(t.at(60, -40), t.at(66, -52), alt ? Qt::AltModifier : Qt::NoModifier);
        QCOMPARE(t.history()->count(), steps + 1);
        // The one under the pointer is the first listed: the left block's third corner.
        const QPointF moved = sectionCorner(blocks.left, 2);
        QVERIFY(std::fabs(moved.x() - 66) < 0.5 && std::fabs(moved.y() + 52) < 0.5);
        const QPointF partner = sectionCorner(blocks.right, 3);
        if (alt) {
            QCOMPARE(blocks.right->vertexList(), rightBefore);
        } else {
            QVERIFY(same(partner.x(), moved.x(), 1e-6) && same(partner.y(), moved.y(), 1e-6));
            for (int k : {0, 1, 2})
                QCOMPARE(blocks.right->vertexList()[k], rightBefore[k]);
        }
        for (int k : {0, 1, 3})
            QCOMPARE(blocks.left->vertexList()[k], leftBefore[k]);

        t.history()->undo();
        QCOMPARE(blocks.left->vertexList(), leftBefore);
        QCOMPARE(blocks.right->vertexList(), rightBefore);
    }

    // Bodies of another strike, or whose strike ends before the line, share nothing here.
    void otherStrikesAndFarBodiesStay() {
        Tracing t;
        TwoBlocks blocks(t);
        const std::vector<Point3D> corners{Point3D(0, -10, 0), Point3D(20, -10, 0),
                                           Point3D(20, -40, 0)};
        PolygonPrismItem* oblique = t.prism("oblique", Point3D(60, 0, 0), corners, 30.0);
        PolygonPrismItem* short_ = t.prism("short", Point3D(60, 500, 0), corners, 0.0);
        short_->setStrikeExtent(StrikeExtent{100.0, 100.0});
        t.repaint();
        t.drag(t.at(60, -40), t.at(66, -52));
        QVERIFY(same(sectionCorner(blocks.right, 3).x(), sectionCorner(blocks.left, 2).x(), 1e-6));
        QCOMPARE(oblique->vertexList(), corners);
        QCOMPARE(short_->vertexList(), corners);
    }

    // A dragged corner snaps onto another prism's corner and is shared from then on.
    void draggedCornerSnapsAndIsSharedAfterwards() {
        Tracing t;
        TwoBlocks blocks(t);
        // The left block's bottom-left corner, dragged to 2 px off the right block's
        // bottom-right corner.
        t.drag(t.at(20, -40), t.at(100, -40) + QPoint(2, 1));
        QVERIFY(same(sectionCorner(blocks.left, 3).x(), 100.0, 1e-9));
        QVERIFY(same(sectionCorner(blocks.left, 3).y(), -40.0, 1e-9));
        t.drag(t.at(100, -40), t.at(110, -45));
        QVERIFY(same(sectionCorner(blocks.right, 2).x(), sectionCorner(blocks.left, 3).x(), 1e-6));
    }

    // A corner inserted in a shared edge goes into both prisms at the same point, as one step.
    void insertionInASharedEdge() {
        Tracing t;
        TwoBlocks blocks(t);
        const int steps = t.history()->count();
        const QPoint onEdge = t.at(60, -25);
        QTest::mouseDClick(t.scene, Qt::LeftButton, Qt::NoModifier, onEdge);
        QCOMPARE(t.history()->count(), steps + 1);
        QCOMPARE(blocks.left->vertexList().size(), std::size_t(5));
        QCOMPARE(blocks.right->vertexList().size(), std::size_t(5));
        const QPointF inLeft = sectionCorner(blocks.left, 2);
        const QPointF inRight = sectionCorner(blocks.right, 4); // in the closing edge
        QVERIFY(same(inLeft.x(), inRight.x(), 1e-6) && same(inLeft.y(), inRight.y(), 1e-6));
        QVERIFY(std::fabs(inLeft.y() + 25) < 0.5);
        // Dragged afterwards, the new corner is shared like any other.
        t.drag(onEdge, onEdge + QPoint(15, 0));
        QVERIFY(same(sectionCorner(blocks.left, 2).x(), sectionCorner(blocks.right, 4).x(), 1e-6));
        t.history()->undo();
        t.history()->undo();
        QCOMPARE(blocks.left->vertexList().size(), std::size_t(4));
        QCOMPARE(blocks.right->vertexList().size(), std::size_t(4));
    }

    // A corner shared by two prisms is deleted from both as one step, or from one alone.
    void deletingASharedCorner_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("rightCorners");
        QTest::newRow("from both") << "Delete shared corner (\"left\", \"right\")" << 3;
        QTest::newRow("from the left one only") << "Delete corner of \"left\" only" << 4;
    }
    void deletingASharedCorner() {
        QFETCH(QString, entry);
        QFETCH(int, rightCorners);
        Tracing t;
        TwoBlocks blocks(t);
        const std::vector<Point3D> leftBefore = blocks.left->vertexList();
        const std::vector<Point3D> rightBefore = blocks.right->vertexList();
        const int steps = t.history()->count();
        const QPoint corner = t.at(60, -40) + QPoint(1, 1);
        QVERIFY(t.menuTexts(corner).contains("Delete corner of \"right\" only"));
        t.chooseMenuEntry(corner, entry);
        QCOMPARE(t.history()->count(), steps + 1);
        QCOMPARE(blocks.left->vertexList().size(), std::size_t(3));
        QCOMPARE(int(blocks.right->vertexList().size()), rightCorners);
        // The corners that stay are untouched.
        QCOMPARE(blocks.left->vertexList()[2], leftBefore[3]);
        if (rightCorners == 3)
            QCOMPARE(blocks.right->vertexList()[2], rightBefore[2]);
        t.history()->undo();
        QCOMPARE(blocks.left->vertexList(), leftBefore);
        QCOMPARE(blocks.right->vertexList(), rightBefore);
    }

    // A shared corner whose deletion would leave a triangle with two corners is refused, and
    // the menu says why; the other prism can still lose it alone.
    void sharedCornerDeletionKeepsThreeCorners() {
        Tracing t;
        TwoBlocks blocks(t);
        PolygonPrismItem* wedge = t.prism(
            "wedge", Point3D(60, 0, 0),
            {Point3D(0, -40, 0), Point3D(30, -40, 0), Point3D(0, -60, 0)}); // shares (60, -40)
        const QPoint corner = t.at(60, -40) + QPoint(1, 1);
        const int steps = t.history()->count();
        const QStringList texts = t.menuTexts(corner);
        const auto shared = std::find_if(texts.begin(), texts.end(), [](const QString& text) {
            return text.startsWith("Delete shared corner");
        });
        QVERIFY(shared != texts.end());
        QVERIFY2(shared->contains("\u201cwedge\u201d would keep fewer than 3 corners"),
                 qPrintable(*shared));
        QVERIFY(!t.menuEntry(corner, *shared)->isEnabled());
        QVERIFY(!t.menuEntry(corner, "Delete corner of \"wedge\" only")->isEnabled());
        QVERIFY(!t.cross->deleteCorner(blocks.left, 2));
        QCOMPARE(t.history()->count(), steps);
        QCOMPARE(wedge->vertexList().size(), std::size_t(3));
        QCOMPARE(blocks.right->vertexList().size(), std::size_t(4));

        t.chooseMenuEntry(corner, "Delete corner of \"right\" only");
        QCOMPARE(blocks.right->vertexList().size(), std::size_t(3));
        QCOMPARE(blocks.left->vertexList().size(), std::size_t(4));
        QCOMPARE(t.history()->count(), steps + 1);
    }

    // Every step of a shared-corner drag changes the prisms as one: one refresh of the views
    // and of the set's effects per step, whatever number of prisms follow.
    void sharedCornerDragStepIsOneChange() {
        Tracing t;
        TwoBlocks blocks(t);
        t.addLine();
        QSignalSpy content(t.doc(), &ProjectDocument::contentChanged);
        QSignalSpy misfit(t.cross, &CrossSection::misfitChanged);
        const QPoint from = t.at(60, -40);
        t.send(QEvent::MouseMove, from, Qt::NoButton);
        t.send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 3; ++step) {
            t.send(QEvent::MouseMove, from + QPoint(3 * step, 2 * step), Qt::LeftButton);
            QCOMPARE(content.count(), step);
            QCOMPARE(misfit.count(), step);
        }
        t.send(QEvent::MouseButtonRelease, from + QPoint(9, 6), Qt::NoButton);
        QVERIFY(std::fabs(sectionCorner(blocks.right, 3).x() - sectionCorner(blocks.left, 2).x()) <
                1e-6);
    }
};

QTEST_MAIN(TestSectionTracing)
#include "tst_sectiontracing.moc"
