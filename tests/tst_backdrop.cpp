// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/section/backdrop.h"
#include "core/support/console.h"
#include "gui/crosssection/backdropdialog.h"
#include "gui/crosssection/backdropitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/mainwindow/mainwindow.h"
#include "tests/testsupport.h"

#include "core/model/sphereitem.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {
// The whole file, or the text <missing> when it cannot be opened, which a failing comparison then
// shows.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A section along x from 0 to 1000 m, shown 0 to 1000 m wide.
SectionGeometry eastwardLine() {
    SectionGeometry g;
    g.x1 = 0;
    g.y1 = 0;
    g.x2 = 1000;
    g.y2 = 0;
    g.xmin = 0;
    g.xmax = 1000;
    g.realzoffset = 0;
    // With a 100-pixel left margin and none on the right, the 1100-pixel scene leaves 1000 pixels
    // for the 1000 m shown.
    g.leftMargin = 100;
    g.rightMargin = 0;
    g.topMargin = 0;
    g.sceneWidth = 1100;
    return g;
}

// Two halves of one picture: red on the left, blue on the right, so a mirrored or misplaced
// drawing shows.
QImage halves(int width, int height) {
    // The whole picture is filled red and then overwritten blue from column width/2 on: for width
    // 200, columns 0 to 99 are red and 100 to 199 blue.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(220, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 220));
    return picture;
}

// The project line of the checks below: the picture from x 100 to 700 m on the line, from
// 0 down to -300 m, written with more digits than the program would.
const QByteArray kBackdropLine = "backdrop\tpictures/line.png\t100.0\t0\t0\t700.00\t0\t-300\t1\n";

// A mouse event as the drawing gets it, the left button held from press to release.
void sendMouse(QWidget* scene, QEvent::Type type, QPoint at) {
    // Move events name no button of their own; press and release name the left one, and no button
    // is held only from the release on.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, scene->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(scene, &event);
}

// A project with one sphere, coloured #00c000, and one cross section; the given backdrop line,
// which may be empty, follows the cross-section line, just before END.
QByteArray projectWithBackdrop(const QByteArray& backdropLine) {
    return "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t0\t0\t0\nMASS\n"
           "SphereItem\tOre\ttrue\ttrue\t#00c000\t300\t550\t0\t-150\t40\n"
           "OBSERVATION SETS\nCROSS SECTIONS\n"
           "CrossSection\t-1\tfalse\t0\t1000\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1000\t0\n" +
           backdropLine + "END\n";
}
} // namespace

// Checks the backdrop's project line, its placement on a section line and corner drags on their
// own, then in a shown main window: drawing, a missing picture, unreadable lines, save-as paths,
// undo steps, scaled copies and the dialog.
class TestBackdrop : public QObject {
    Q_OBJECT

private:
    // A new temporary directory per test, holding pictures/line.png and the project files; init
    // makes it the current directory.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    // The directory the run started in, made current again after each test.
    QString startDirectory;
    // Everything the core logs during one test, gathered by the console sink set in init.
    QStringList logged;

    QString path(const QString& name) const { return dir->filePath(name); }

    // Writes text as a project in the temporary directory and opens it; null when the read fails
    // or gives other than one cross section. The section's window is resized and events processed
    // so the drawing has its size before tests measure it.
    CrossSection* readProject(const QByteArray& text, const QString& name = "p.gravproj") {
        testsupport::writeBytes(path(name), text);
        if (!window->readProjectFile(path(name)) || window->getCrossSections().size() != 1)
            return nullptr;
        CrossSection* section = window->getCrossSections()[0];
        section->getContainerWindow()->resize(900, 600);
        QCoreApplication::processEvents();
        return section;
    }

    // Grabs the drawing with its decorations turned off; the corner-drag tests turn them on again
    // themselves.
    QImage sceneImage(CrossSection* section) {
        CrossSectionScene* scene = section->getScene();
        scene->setDecorationsVisible(false);
        return scene->grab().toImage();
    }

private slots:
    void initTestCase() { startDirectory = QDir::currentPath(); }

    // Each test gets the 200×100 two-colour picture, the temporary directory as current directory
    // and a new shown main window made after that change.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir(dir->path()).mkpath("pictures"));
        QVERIFY(halves(200, 100).save(path("pictures/line.png")));
        QDir::setCurrent(dir->path());
        window = std::make_unique<MainWindow>();
        window->resize(1200, 900);
        window->show();
        logged.clear();
        // Each test's log starts empty and fills through this sink.
        setConsoleSink([this](const QString& text) { logged << text; });
    }

    // The window goes first, then the start directory is made current again, so the temporary
    // directory is neither in use nor current when it is removed.
    void cleanup() {
        window.reset();
        QDir::setCurrent(startDirectory);
        dir.reset();
    }

    // ---- The project line ----

    void lineIsRead_data() {
        // Each row is one tab-separated line: the file, then the left edge's x, y and top, the
        // right edge's x, y and bottom, and the opacity; problem is a fragment the refusal's
        // message must contain.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("problem");
        QTest::newRow("whole") << "backdrop\ta b.png\t1\t2\t3\t4\t5\t-6\t0.5" << true << "";
        QTest::newRow("too few") << "backdrop\ta.png\t1\t2\t3\t4\t5\t-6" << false << "8 parameters";
        QTest::newRow("not a number")
            << "backdrop\ta.png\t1\tx\t3\t4\t5\t-6\t1" << false << "x could not";
        QTest::newRow("nan") << "backdrop\ta.png\t1\tnan\t3\t4\t5\t-6\t1" << false
                             << "nan could not";
        QTest::newRow("top below bottom")
            << "backdrop\ta.png\t1\t2\t-9\t4\t5\t-6\t1" << false << "top must lie above";
        QTest::newRow("one edge") << "backdrop\ta.png\t1\t2\t3\t1\t2\t-6\t1" << false
                                  << "same place";
        QTest::newRow("opacity") << "backdrop\ta.png\t1\t2\t3\t4\t5\t-6\t1.5" << false << "opacity";
        QTest::newRow("no file") << "backdrop\t\t1\t2\t3\t4\t5\t-6\t1" << false << "not named";
    }

    // Only a readable line reaches the field checks, and it must come back from format exactly as
    // given, so its numbers survive a round trip.
    void lineIsRead() {
        QFETCH(QString, line);
        QFETCH(bool, readable);
        QFETCH(QString, problem);
        QString why;
        const auto backdrop = backdropline::parse(line.split('\t'), why);
        QCOMPARE(backdrop.has_value(), readable);
        QVERIFY2(why.contains(problem), qPrintable(why));
        if (!backdrop)
            return;
        // The space stays in the path, since the fields are split only at tabs.
        QCOMPARE(backdrop->path, QStringLiteral("a b.png"));
        QCOMPARE(backdrop->zBottom, -6.0);
        QCOMPARE(backdrop->opacity, 0.5);
        QCOMPARE(backdropline::format(*backdrop), line);
    }

    // The line as read goes back as it was while the backdrop is what it says; a changed one
    // is written anew, an unreadable one unchanged.
    void storedLineIsWrittenBack() {
        // kBackdropLine writes 100.0 and 700.00, so an unchanged backdrop must give back the line
        // as read, not a reformatted one.
        StoredBackdrop stored;
        stored.readLine = QString::fromUtf8(kBackdropLine).trimmed();
        QString why;
        stored.backdrop = backdropline::parse(stored.readLine.split('\t'), why);
        QVERIFY(stored.backdrop);
        QCOMPARE(stored.lineText(), stored.readLine);
        // Once the opacity changes the line is formatted anew, and 100.0 and 700.00 come out as
        // 100 and 700.
        stored.backdrop->opacity = 0.25;
        QCOMPARE(stored.lineText(),
                 QStringLiteral("backdrop\tpictures/line.png\t100\t0\t0\t700\t0\t-300\t0.25"));
        // Without a parsed backdrop the read line, however broken, is what goes back; a default
        // StoredBackdrop is empty and writes nothing.
        stored.backdrop.reset();
        stored.readLine = QStringLiteral("backdrop\tbroken");
        QCOMPARE(stored.lineText(), stored.readLine);
        QVERIFY(StoredBackdrop().isEmpty());
        QVERIFY(StoredBackdrop().lineText().isEmpty());
    }

    // ---- Placing the picture ----

    void placementFollowsTheLine_data() {
        QTest::addColumn<double>("x2");
        QTest::addColumn<double>("y2");
        QTest::addColumn<double>("sLeft");
        QTest::addColumn<double>("sRight");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("eastward") << 1000.0 << 0.0 << 100.0 << 700.0 << false;
        // The same ground seen from its other end.
        QTest::newRow("westward from 1000") << -1000.0 << 0.0 << 900.0 << 300.0 << true;
        // Edges off a diagonal line land where they project onto it.
        QTest::newRow("diagonal") << 600.0 << 800.0 << 60.0 << 420.0 << false;
    }

    void placementFollowsTheLine() {
        QFETCH(double, x2);
        QFETCH(double, y2);
        QFETCH(double, sLeft);
        QFETCH(double, sRight);
        QFETCH(bool, mirrored);
        // A negative x2 marks the westward row: the line is turned to run from x 1000 back to 0,
        // so the edges lie 1000 − 100 = 900 and 1000 − 700 = 300 along it.
        SectionGeometry g = eastwardLine();
        if (x2 < 0) {
            g.x1 = 1000;
            g.x2 = 0;
        } else {
            // For the diagonal the line's direction is (0.6, 0.8), so the edges at x 100 and 700
            // on y 0 project to 0.6 · 100 = 60 and 0.6 · 700 = 420.
            g.x2 = x2;
            g.y2 = y2;
        }
        Backdrop b;
        b.xLeft = 100;
        b.xRight = 700;
        b.zTop = 0;
        b.zBottom = -300;
        const BackdropPlacement p = placeBackdrop(b, g);
        QVERIFY(qAbs(p.sLeft - sLeft) < 1e-3);
        QVERIFY(qAbs(p.sRight - sRight) < 1e-3);
        QCOMPARE(p.mirrored(), mirrored);
        // The right edge's distance, turned back into a ground point and measured along the line
        // again, must give the same distance.
        const QPointF back = pointOnSectionLine(g, p.sRight);
        QVERIFY(qAbs(g.alongLineDistance(back.x(), back.y()) - p.sRight) < 1e-3);
    }

    // A dragged corner moves its two edges and no other; it never passes the opposite edge.
    void cornerDragMovesItsEdges() {
        const SectionGeometry g = eastwardLine();
        Backdrop b = backdropFilling("a.png", g, 100, 700, -300, 0);
        // Dragging the bottom-right corner to s 800, z −500 sets exactly the right edge and the
        // bottom; the left edge and the top stay.
        Backdrop moved = withCornerAt(b, g, BackdropCorner::bottomRight, 800, -500);
        QCOMPARE(moved.xLeft, b.xLeft);
        QCOMPARE(moved.zTop, b.zTop);
        QCOMPARE(moved.xRight, 800.0);
        QCOMPARE(moved.zBottom, -500.0);
        // The top-left corner dragged to s 900, z −400 would pass the right edge and the bottom;
        // it is held short of both, and they stay.
        moved = withCornerAt(b, g, BackdropCorner::topLeft, 900, -400);
        QVERIFY(moved.xLeft < b.xRight);
        QVERIFY(moved.zTop > b.zBottom);
        QCOMPARE(moved.xRight, b.xRight);
        QCOMPARE(moved.zBottom, b.zBottom);
    }

    // ---- In the program ----

    // The picture is drawn where the line puts it, under the body, and the line goes back
    // into the project as it was.
    void projectBackdropIsDrawnAndWrittenBack() {
        // The line puts the picture from s 100 to 700 and z 0 to −300; its 200 columns split at s
        // 400, so s 250 falls in the red half and s 600 in the blue one.
        CrossSection* section = readProject(projectWithBackdrop(kBackdropLine));
        QVERIFY(section);
        QVERIFY(!FailureNotice::current());
        BackdropItem* item = section->backdropItem();
        QVERIFY(item->hasPicture());
        QCOMPARE(item->pictureSize(), QSize(200, 100));
        const QImage shot = sceneImage(section);
        // Setting TELLURIX_SHOTS to a directory keeps the grab there for a look.
        if (qEnvironmentVariableIsSet("TELLURIX_SHOTS"))
            shot.save(qEnvironmentVariable("TELLURIX_SHOTS") + "/backdrop.png");
        const SectionGeometry g = section->sectionGeometry();
        // Section points become logical pixels through the geometry, then are scaled by the grab's
        // device pixel ratio to reach the image's pixels.
        const auto at = [&](double s, double z) {
            const QPointF p = g.sectionToPixel(s, z) * shot.devicePixelRatioF();
            return QColor(shot.pixel(p.toPoint()));
        };
        QCOMPARE(at(250, -200), QColor(220, 0, 0)); // left half
        QCOMPARE(at(600, -200), QColor(0, 0, 220)); // right half
        QCOMPARE(at(550, -150), QColor(0, 192, 0)); // the sphere lies on top
        QCOMPARE(at(50, -200), QColor(Qt::white));  // left of the picture
        QCOMPARE(at(250, 12), QColor(Qt::white));   // above it

        // Writing again must give the very bytes read, the 100.0 and 700.00 included.
        window->writeProjectFile(path("again.gravproj"));
        QCOMPARE(contentsOf(path("again.gravproj")), contentsOf(path("p.gravproj")));
    }

    void missingPictureIsNoticed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << QByteArray() << "does not exist";
        QTest::newRow("not a picture") << QByteArray("not a picture at all") << "could not be read";
    }

    // The project opens with everything else, the user is told, and the line stays.
    void missingPictureIsNoticed() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        // The picture is always deleted; an empty bytes row leaves it so, the other writes bytes
        // no image reader accepts.
        QFile::remove(path("pictures/line.png"));
        if (!bytes.isEmpty())
            testsupport::writeBytes(path("pictures/line.png"), bytes);
        CrossSection* section = readProject(projectWithBackdrop(kBackdropLine));
        QVERIFY(section);
        // The project still loads with its sphere, the notice and the log name both the problem
        // and the file, and the line is written back as read.
        QCOMPARE(window->getMassItems().size(), size_t(1));
        QVERIFY(!section->backdropItem()->hasPicture());
        FailureNotice* notice = FailureNotice::current();
        QVERIFY(notice);
        QVERIFY2(notice->informativeText().contains(said), qPrintable(notice->informativeText()));
        QVERIFY(notice->informativeText().contains("line.png"));
        QVERIFY(logged.join('\n').contains(said));
        sceneImage(section); // drawn without it
        window->writeProjectFile(path("again.gravproj"));
        QCOMPARE(contentsOf(path("again.gravproj")), contentsOf(path("p.gravproj")));
    }

    // An unreadable line is reported and kept as it stands.
    void unreadableLineIsKept() {
        // Only two numbers follow the path, so the line is refused with the 8-parameters message
        // and the section has no backdrop, yet the saved project repeats the line.
        const QByteArray broken = "backdrop\tpictures/line.png\t100\t0\n";
        CrossSection* section = readProject(projectWithBackdrop(broken));
        QVERIFY(section);
        QVERIFY(!section->backdropItem()->backdrop());
        QVERIFY(logged.join('\n').contains("8 parameters"));
        window->writeProjectFile(path("again.gravproj"));
        QCOMPARE(contentsOf(path("again.gravproj")), contentsOf(path("p.gravproj")));
    }

    void saveAsRebasesThePicture() {
        CrossSection* section = readProject(projectWithBackdrop(kBackdropLine));
        QVERIFY(section);
        QVERIFY(QDir(dir->path()).mkpath("elsewhere/deeper"));
        // Saved two folders deeper, the picture path is rewritten relative to the new file,
        // ../../pictures/line.png, with the numbers in the program's own form, and the backdrop in
        // memory takes the new path too.
        const QString moved = path("elsewhere/deeper/moved.gravproj");
        window->writeProjectFile(moved);
        const QByteArray text = contentsOf(moved);
        QVERIFY2(text.contains("backdrop\t../../pictures/line.png\t100\t0\t0\t700\t0\t-300\t1\n"),
                 text.constData());
        QCOMPARE(section->backdropItem()->backdrop()->path,
                 QStringLiteral("../../pictures/line.png"));
        // Cleared and read from there, the rebased path must still find the picture.
        window->clearModel();
        QVERIFY(window->readProjectFile(moved));
        QVERIFY(!FailureNotice::current());
        QVERIFY(window->getCrossSections()[0]->backdropItem()->hasPicture());
        // Back home the path is what it was.
        window->writeProjectFile(path("home.gravproj"));
        // Saved in the temporary directory's root, the path loses its ../../ again.
        QVERIFY(contentsOf(path("home.gravproj")).contains("\tpictures/line.png\t"));
    }

    // Setting, moving a corner by mouse and removing are one step each.
    void changesAreStepsOfTheHistory() {
        // With an empty backdrop line the section starts without one, so the history starts empty
        // and every step is counted from zero.
        CrossSection* section = readProject(projectWithBackdrop(""));
        QVERIFY(section);
        BackdropItem* item = section->backdropItem();
        QUndoStack* history = window->undoStack();
        const SectionGeometry g = section->sectionGeometry();
        const Backdrop set = backdropFilling("pictures/line.png", g, 100, 700, -300, 0);
        item->change(set, "Set");
        QVERIFY(item->hasPicture());
        QCOMPARE(history->count(), 1);

        CrossSectionScene* scene = section->getScene();
        scene->setDecorationsVisible(true);
        scene->repaint();
        // Corner 3 is the one whose drag moves the right edge and the bottom, as the checks after
        // the release show.
        const QPoint corner = item->cornerPixels(g)[3].toPoint();
        const QPoint to = corner + QPoint(50, 40);
        // Press, two moves and a release make one drag, which must add exactly one step.
        sendMouse(scene, QEvent::MouseButtonPress, corner);
        sendMouse(scene, QEvent::MouseMove, corner + QPoint(20, 10));
        sendMouse(scene, QEvent::MouseMove, to);
        sendMouse(scene, QEvent::MouseButtonRelease, to);
        QCOMPARE(history->count(), 2);
        const QPointF moved = g.pixelToSection(to.x(), to.y());
        // Half a metre of slack covers rounding of the release point to whole pixels.
        QVERIFY(qAbs(item->backdrop()->xRight - moved.x()) < 0.5);
        QVERIFY(qAbs(item->backdrop()->zBottom - moved.y()) < 0.5);
        QCOMPARE(item->backdrop()->xLeft, set.xLeft);

        item->change(std::nullopt, "Remove");
        QVERIFY(!item->backdrop());
        // Three undos walk back the removal, the drag and the setting in turn; one redo then sets
        // the first backdrop again.
        history->undo();
        QVERIFY(item->backdrop() && item->hasPicture());
        history->undo();
        QCOMPARE(*item->backdrop(), set);
        history->undo();
        QVERIFY(!item->backdrop());
        history->redo();
        QCOMPARE(*item->backdrop(), set);
    }

    // Escape puts the corner back, with no step.
    void escapeCancelsACornerDrag() {
        CrossSection* section = readProject(projectWithBackdrop(kBackdropLine));
        QVERIFY(section);
        BackdropItem* item = section->backdropItem();
        const Backdrop before = *item->backdrop();
        CrossSectionScene* scene = section->getScene();
        scene->setDecorationsVisible(true);
        // Moves change the backdrop while the drag is on; Escape puts it back, and the release
        // that follows records no step.
        const QPoint corner = item->cornerPixels(section->sectionGeometry())[0].toPoint();
        sendMouse(scene, QEvent::MouseButtonPress, corner);
        sendMouse(scene, QEvent::MouseMove, corner + QPoint(30, 30));
        QVERIFY(*item->backdrop() != before);
        QTest::keyClick(scene, Qt::Key_Escape);
        QCOMPARE(*item->backdrop(), before);
        sendMouse(scene, QEvent::MouseButtonRelease, corner + QPoint(30, 30));
        QCOMPARE(window->undoStack()->count(), 0);
    }

    // The copy for the zoom is made once per view: a body dragged over the picture makes none.
    void scaledCopyIsKeptForTheView() {
        // A 4000×2000 picture, far larger than the drawing, so drawing it goes through scaled
        // copies the item counts.
        QVERIFY(halves(4000, 2000).save(path("pictures/line.png")));
        CrossSection* section = readProject(projectWithBackdrop(kBackdropLine));
        QVERIFY(section);
        BackdropItem* item = section->backdropItem();
        CrossSectionScene* scene = section->getScene();
        scene->repaint();
        const int copies = item->scaledCopies();
        QVERIFY(copies >= 1);
        auto* sphere = dynamic_cast<SphereItem*>(window->getMassItems()[0]);
        QVERIFY(sphere);
        // Moving the sphere five times repaints the scene but leaves the view alone, so no new
        // copy may be made.
        for (int step = 0; step < 5; ++step) {
            sphere->setPosition(Point3D(550 + 10 * step, 0, -150));
            scene->repaint();
        }
        QCOMPARE(item->scaledCopies(), copies);
        // A zoom by 2 changes the view, which must cost exactly one more copy.
        section->zoomView(QPointF(400, 200), 2.0);
        scene->repaint();
        QCOMPARE(item->scaledCopies(), copies + 1);
        // Zoomed in, the right half still lies right of the left half.
        const QImage shot = sceneImage(section);
        const SectionGeometry g = section->sectionGeometry();
        // Points at s 350 and 450 lie on either side of the halves' boundary at s 400.
        const QPointF left = g.sectionToPixel(350, -100) * shot.devicePixelRatioF();
        const QPointF right = g.sectionToPixel(450, -100) * shot.devicePixelRatioF();
        QCOMPARE(QColor(shot.pixel(left.toPoint())), QColor(220, 0, 0));
        QCOMPARE(QColor(shot.pixel(right.toPoint())), QColor(0, 0, 220));
    }

    // The dialog refuses what a project line could not hold, and a file that is no picture.
    void dialogChecksItsEntries() {
        const SectionGeometry g = eastwardLine();
        const Backdrop fresh = backdropFilling(QString(), g, 0, 1000, -500, 0);
        // A dialog for a new backdrop, with no current one, the fresh fill as proposal and the
        // temporary directory passed along; with nothing to remove, its remove button is off.
        BackdropDialog dialog(nullptr, std::nullopt, fresh, dir->path());
        QVERIFY(!dialog.removeButton()->isEnabled());
        QVERIFY(!dialog.acceptEntries());
        QVERIFY(dialog.problemLabel()->text().contains("not named"));
        dialog.fileEdit()->setText("pictures/none.png");
        // A name with no file behind it is refused as well.
        QVERIFY(!dialog.acceptEntries());
        dialog.fileEdit()->setText("pictures/line.png");
        // Box 2 is the top, the third number as in the project line.
        dialog.valueBox(2)->setValue(-600); // the top below the bottom
        QVERIFY(!dialog.acceptEntries());
        dialog.valueBox(2)->setValue(10);
        // With a picture that reads and the top above the bottom the entries are taken; the right
        // edge keeps the fresh fill's 1000.
        QVERIFY(dialog.acceptEntries());
        QCOMPARE(dialog.result()->zTop, 10.0);
        QCOMPARE(dialog.result()->xRight, 1000.0);
        QCOMPARE(dialog.result()->path, QStringLiteral("pictures/line.png"));
    }
};

// Runs every test slot with an application object, which the main window and the drawing need.
QTEST_MAIN(TestBackdrop)
#include "tst_backdrop.moc"
