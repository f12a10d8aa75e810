// SPDX-License-Identifier: GPL-3.0-or-later

// The project's coordinate system after the first import: what may change it, what a change
// does to the stations, its undo, its dialog and its line in the project file.

#include "core/document/projectdocument.h"
#include "core/files/columnlayout.h"
#include "core/geo/crstransform.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/importedstations.h"
#include "gui/geo/coordinatesystemdialog.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "testsupport.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace testsupport;

namespace {
// A gravity line as a processing program exports it, in longitude and latitude.
const char* const kLonLat = "Line,Station,Lon,Lat,Elev_m,Gobs_mGal\n"
                            "L10,1001,15.0012,48.2001,312.4,980812.31\n"
                            "L10,1002,15.0075,48.2003,315.0,980811.92\n"
                            "L10,1003,15.0139,48.2006,318.2,980811.40\n";
// Stations in the project's own metres, in the tab-separated format.
const char* const kLocal = "Line A\n"
                           "500100\t5338500\t300\t11.7\n"
                           "500200\t5338500\t301\t11.6\n";

// The one body written under MASS; frameChanges checks that its position 500300, 5338600, -80 is
// unchanged after any accepted change.
const char* const kBody = "SphereItem\tBody\ttrue\ttrue\t#ff0000\t400\t500300\t5338600\t-80\t40\n";
// A set read from local.txt, whose numbers are already in the project's metres, so a frame change
// has nothing to re-project it from.
const char* const kLocalSet = "ObservationSet\tLine A\tlocal.txt\t1\t0\n";
// A set read from lonlat.csv with a columns line that names EPSG:4326, which makes it the kind of
// set the tests expect to follow a frame change.
const char* const kMapSet = "ObservationSet\tLine 10\tlonlat.csv\t1\t0\n"
                            "columns\tcomma\t1\t3\t4\t5\t6\tEPSG:4326\n";

// Builds a whole project file from switches. The crs line is written only for a non-empty frame,
// so a project without a frame has no crs line at all; projectFileKeepsTheFrame compares bytes
// against this. The local set is written before the map set, so when both are present the map set
// is the last set the window holds.
QByteArray projectText(const QString& crs, bool body, bool localSet, bool mapSet) {
    QByteArray text = "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t1\t0\t0\n";
    if (!crs.isEmpty())
        text += "crs\t" + crs.toUtf8() + "\n";
    text += "MASS\n";
    if (body)
        text += kBody;
    text += "OBSERVATION SETS\n";
    if (localSet)
        text += kLocalSet;
    if (mapSet)
        text += kMapSet;
    text += "CROSS SECTIONS\nEND\n";
    return text;
}

// An unreadable file yields an empty array, so a missing file fails the byte comparison instead of
// stopping the test.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One point list per set, in the window's order, taken as values so a later state can be compared
// with an earlier one.
std::vector<std::vector<Point3D>> stationsOf(const MainWindow& window) {
    std::vector<std::vector<Point3D>> all;
    for (const ObservationSet* set : window.getObservationSets())
        all.push_back(set->getPoints());
    return all;
}

// The map set's stations as they would be read straight into `frame`.
std::vector<Point3D> lonLatStationsIn(const QString& dir, const QString& frame) {
    // The same comma delimiter, header row count, column numbers and frame as the columns line in
    // kMapSet, so this read matches what the project does for that set.
    ColumnLayout layout;
    layout.delimiter = ColumnDelimiter::comma;
    layout.headerRows = 1;
    layout.x = 3;
    layout.y = 4;
    layout.z = 5;
    layout.g = 6;
    layout.crs = QStringLiteral("EPSG:4326");
    // Only the points are returned; the expected stations for a frame come straight from the file
    // rather than from the project.
    return readImportedStations(dir + QStringLiteral("/lonlat.csv"), layout, 1, 0, frame, {})
        .points;
}

// The project's own menu entry, as a user reaches the dialog.
QAction* menuAction(MainWindow& window, const QString& text) {
    // Searches only the direct entries of each top-level menu, comparing the text with its
    // ampersand; nested submenus are not looked into, and no match gives nullptr.
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text)
                    return action;
    return nullptr;
}
} // namespace

// All tests share one temporary folder; the two station files are written once, and each test
// writes its own project file beside them.
class TestCoordinateSystem : public QObject {
    Q_OBJECT

    QString savedDir;
    // Kept for the whole test case, so the station files stay in place between tests.
    QTemporaryDir dir;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        writeBytes(dir.filePath(QStringLiteral("lonlat.csv")), kLonLat);
        writeBytes(dir.filePath(QStringLiteral("local.txt")), kLocal);
    }
    void init() {
        // Set before every test so each starts from the same display units, whatever a previous
        // test left.
        setGravityUnit(1);
        setDistanceUnit(0);
        savedDir = QDir::currentPath();
    }
    // Puts back the working directory init recorded, so a test that changes it does not affect the
    // next.
    void cleanup() { QDir::setCurrent(savedDir); }

    // Which changes are made and which refused, and what an accepted one does to every set:
    // a named frame moves nothing, map-coordinate sets are read anew in the new frame, and
    // undo and redo put back the frame and the very same stations.
    void frameChanges_data() {
        // An empty string means a project without a frame.
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("body");
        QTest::addColumn<bool>("localSet");
        QTest::addColumn<bool>("mapSet");
        QTest::addColumn<QString>("to");
        // Accepted changes are told apart from refusals by this text alone, in frameChanges.
        QTest::addColumn<QString>("outcome"); // the step's text, or the refusal

        const QString utm33 = QStringLiteral("EPSG:32633");
        const QString utm34 = QStringLiteral("EPSG:32634");
        // No frame yet: naming one moves nothing, so a body and a local set are allowed.
        QTest::newRow("name a local frame") << QString() << true << true << false << utm33
                                            << QStringLiteral("Set coordinate system EPSG:32633");
        // Only a map-coordinate set is present, so moving to the next zone is allowed and re-reads
        // it.
        QTest::newRow("re-project map sets")
            << utm33 << false << false << true << utm34
            << QStringLiteral("Change coordinate system to EPSG:32634");
        // Dropping the frame is allowed while only local numbers are held.
        QTest::newRow("drop the frame of local numbers")
            << utm33 << true << true << false << QString()
            << QStringLiteral("Use a local metric frame");
        // A body in the old frame's numbers cannot be re-projected, so the change is refused and
        // the count of bodies is named.
        QTest::newRow("a body stays in its numbers")
            << utm33 << true << false << true << utm34
            << QStringLiteral("Changing EPSG:32633 to EPSG:32634 would move 1 body on the map: it "
                              "is placed in EPSG:32633 coordinates, and only sets read from map "
                              "coordinates can be re-projected.");
        QTest::newRow("a local set stays in its numbers")
            << utm33 << false << true << true << utm34
            << QStringLiteral("Changing EPSG:32633 to EPSG:32634 would move 1 set on the map: it "
                              "is placed in EPSG:32633 coordinates, and only sets read from map "
                              "coordinates can be re-projected.");
        QTest::newRow("bodies and local sets")
            << utm33 << true << true << false << utm34
            << QStringLiteral("Changing EPSG:32633 to EPSG:32634 would move 1 body and 1 set on "
                              "the map: they are placed in EPSG:32633 coordinates, and only sets "
                              "read from map coordinates can be re-projected.");
        // A map-coordinate set has to be placed in some projected frame, so an empty target is
        // refused.
        QTest::newRow("map sets need a frame")
            << utm33 << false << false << true << QString()
            << QStringLiteral("1 set read from map coordinates needs a projected coordinate "
                              "system to be placed in.");
        // The next rows start from no frame and hold only a local set, so the refusal comes from
        // the target frame itself.
        QTest::newRow("geographic")
            << QString() << false << true << false << QStringLiteral("EPSG:4326")
            << QStringLiteral("EPSG:4326 (WGS 84) is no projected system in metres; a model "
                              "needs one.");
        QTest::newRow("feet") << QString() << false << true << false << QStringLiteral("EPSG:2229")
                              << QStringLiteral("EPSG:2229 (NAD83 / California zone 5 (ftUS)) is "
                                                "no projected system in metres; a model needs "
                                                "one.");
        QTest::newRow("unknown") << QString() << false << true << false
                                 << QStringLiteral("EPSG:999999")
                                 << QStringLiteral("PROJ does not know EPSG:999999.");
        // A bare number without the EPSG prefix is refused before any lookup.
        QTest::newRow("no code") << QString() << false << true << false << QStringLiteral("32633")
                                 << QStringLiteral("Write the coordinate system as EPSG:NNNN, or "
                                                   "leave it empty for a local metric frame.");
    }
    void frameChanges() {
        QFETCH(QString, from);
        QFETCH(bool, body);
        QFETCH(bool, localSet);
        QFETCH(bool, mapSet);
        QFETCH(QString, to);
        QFETCH(QString, outcome);

        // Each row overwrites the same p.gravproj.
        const QString path = writeBytes(dir.filePath(QStringLiteral("p.gravproj")),
                                        projectText(from, body, localSet, mapSet));
        MainWindow window;
        QVERIFY(window.readProjectFile(path));
        ProjectDocument* doc = window.document();
        QCOMPARE(doc->projectCrs(), from);
        const auto before = stationsOf(window);
        // Each true switch adds one set, so the count is 0, 1 or 2.
        QCOMPARE(before.size(), size_t(localSet) + size_t(mapSet));
        for (const auto& points : before)
            QVERIFY(!points.empty());
        // The history's length after reading, to show that an accepted change adds exactly one
        // step and a refusal none.
        const int steps = doc->undoStack()->count();

        const QString problem = doc->changeProjectCrs(to);
        // The accepted rows' texts begin with "Set ", "Change " or "Use "; refusals do not. The
        // trailing space matters: "Changing EPSG:32633 to ..." starts with "Chang" but not "Change
        // ", so it counts as a refusal.
        const bool accepted = outcome.startsWith(QLatin1String("Set ")) ||
                              outcome.startsWith(QLatin1String("Change ")) ||
                              outcome.startsWith(QLatin1String("Use "));
        if (!accepted) {
            QCOMPARE(problem, outcome);
            // The same message must come from the check alone, which the dialog can use without
            // applying anything.
            QCOMPARE(doc->frameChangeProblem(to), outcome);
            QCOMPARE(doc->projectCrs(), from);
            QCOMPARE(doc->undoStack()->count(), steps);
            // A refusal leaves every station exactly where it was.
            QCOMPARE(stationsOf(window), before);
            return;
        }
        QCOMPARE(problem, QString());
        QCOMPARE(doc->projectCrs(), to);
        QCOMPARE(doc->undoStack()->count(), steps + 1);
        QCOMPARE(doc->undoStack()->undoText(), outcome);
        // An accepted change leaves the project unsaved; undo below marks it saved again.
        QVERIFY(!window.isSaved());
        // Only sets read from map coordinates move, and they land where a fresh read into the
        // new frame puts them, hundreds of kilometres from the old numbers across a zone.
        auto expected = before;
        // The map set is the last one in the window, because projectText writes the local set
        // first.
        if (mapSet) {
            expected.back() = lonLatStationsIn(dir.path(), to);
            // Across a zone the easting of the first station shifts by more than 100000 m, so an
            // unchanged set could not pass by accident.
            QVERIFY(std::abs(expected.back()[0].x - before.back()[0].x) > 1e5);
        }
        const auto after = stationsOf(window);
        QCOMPARE(after, expected);
        if (body)
            QCOMPARE(doc->massItems().front()->getPosition(), Point3D(500300, 5338600, -80));

        doc->undoStack()->undo();
        QCOMPARE(doc->projectCrs(), from);
        // Undo puts back the very stations from before the change, not a fresh read.
        QCOMPARE(stationsOf(window), before);
        QVERIFY(window.isSaved());
        doc->undoStack()->redo();
        QCOMPARE(doc->projectCrs(), to);
        // Redo brings back the stations of the change itself.
        QCOMPARE(stationsOf(window), after);
    }

    // A set that can no longer be read (its file went away) cannot follow the frame: the
    // change is refused as a whole and the set keeps the stations on screen.
    void unreadableSetRefusesTheChange() {
        // A folder of its own, so deleting lonlat.csv does not take it away from the other tests.
        QTemporaryDir own;
        writeBytes(own.filePath(QStringLiteral("lonlat.csv")), kLonLat);
        const QString path =
            writeBytes(own.filePath(QStringLiteral("p.gravproj")),
                       projectText(QStringLiteral("EPSG:32633"), false, false, true));
        MainWindow window;
        QVERIFY(window.readProjectFile(path));
        ProjectDocument* doc = window.document();
        const auto before = stationsOf(window);
        // After reading, so the set already holds its stations when its file disappears.
        QVERIFY(QFile::remove(own.filePath(QStringLiteral("lonlat.csv"))));
        ConsoleCapture log;
        const QString problem = doc->changeProjectCrs(QStringLiteral("EPSG:32634"));
        // The message names the set in curly quotes and the target frame, then adds the read
        // error.
        QCOMPARE(problem, QStringLiteral("The set \u201cLine 10\u201d cannot be placed in "
                                         "EPSG:32634: The station file lonlat.csv could not be "
                                         "opened."));
        QCOMPARE(doc->projectCrs(), QStringLiteral("EPSG:32633"));
        // Reading the project pushed no step, and the refused change pushes none either.
        QCOMPARE(doc->undoStack()->count(), 0);
        QCOMPARE(stationsOf(window), before);
    }

    // The dialog as a user meets it from the Model menu: it shows the frame and what the
    // project holds, names PROJ's system while typing, says what OK will do or why not, and
    // its change is one step of the history.
    void dialogShowsAndChangesTheFrame() {
        // No frame yet, with one body and one local set, so naming a frame is allowed.
        const QString path = writeBytes(dir.filePath(QStringLiteral("d.gravproj")),
                                        projectText(QString(), true, true, false));
        MainWindow window;
        QVERIFY(window.readProjectFile(path));
        // The entry text keeps its ampersand, as menuAction compares it.
        QAction* open = menuAction(window, QStringLiteral("&Coordinate system..."));
        QVERIFY(open);

        QStringList seen;
        // Registered before the trigger, because the dialog is modal and trigger returns only once
        // it closes.
        whenModal<CoordinateSystemDialog>([&seen](CoordinateSystemDialog* dialog) {
            const auto label = [dialog](const char* name) {
                return dialog->findChild<QLabel*>(QLatin1String(name))->text();
            };
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // Before any typing the text matches the current frame, so the effect label says so
            // and OK is disabled.
            seen << label("current") << label("holds") << label("effect")
                 << QString::number(ok->isEnabled());
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("crs"));
            // Typed in lower case; the effect label and the stored frame show EPSG:32633, so the
            // code is taken without regard to case.
            QTest::keyClicks(edit, QStringLiteral("epsg:32633"));
            seen << label("crsname") << label("effect") << QString::number(ok->isEnabled());
            // OK applies the change, which becomes the undo step checked below.
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        open->trigger();
        QCOMPARE(seen, QStringList({QStringLiteral("Local metric frame (none)"),
                                    QStringLiteral("1 body and 1 station set in the project's "
                                                   "coordinates."),
                                    QStringLiteral("This is the project's coordinate system."),
                                    QStringLiteral("0"), QStringLiteral("WGS 84 / UTM zone 33N"),
                                    QStringLiteral("The project's coordinates are taken as "
                                                   "EPSG:32633; no body or station moves."),
                                    QStringLiteral("1")}));
        ProjectDocument* doc = window.document();
        QCOMPARE(doc->projectCrs(), QStringLiteral("EPSG:32633"));
        QCOMPARE(doc->undoStack()->undoText(), QStringLiteral("Set coordinate system EPSG:32633"));

        // Now the frame holds a body: another zone is refused before OK, and Cancel keeps it.
        seen.clear();
        // A second visit now that the frame is set and a body is held in it.
        whenModal<CoordinateSystemDialog>([&seen](CoordinateSystemDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("crs"));
            seen << dialog->findChild<QLabel*>(QStringLiteral("current"))->text();
            // Selecting first makes the typed code replace the text already in the field instead
            // of adding to it.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("EPSG:32634"));
            seen << dialog->findChild<QLabel*>(QStringLiteral("effect"))->text();
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            seen << QString::number(ok->isEnabled());
            // Cancel must leave the frame and the history as they were.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        open->trigger();
        QCOMPARE(seen,
                 QStringList({QStringLiteral("EPSG:32633 \u2014 WGS 84 / UTM zone 33N"),
                              QStringLiteral("Changing EPSG:32633 to EPSG:32634 would move 1 body "
                                             "and 1 set on the map: they are placed in EPSG:32633 "
                                             "coordinates, and only sets read from map "
                                             "coordinates can be re-projected."),
                              QStringLiteral("0")}));
        QCOMPARE(doc->projectCrs(), QStringLiteral("EPSG:32633"));
        // Still only the one step from the first visit.
        QCOMPARE(doc->undoStack()->count(), 1);
    }

    // A machine without the PROJ library: wherever a coordinate system is named, the user
    // learns which library could not be loaded, not that PROJ does not know the code, and
    // nothing changes.
    void missingProjLibraryIsNamed() {
        const QString path = writeBytes(dir.filePath(QStringLiteral("m.gravproj")),
                                        projectText(QString(), true, true, false));
        MainWindow window;
        QVERIFY(window.readProjectFile(path));
        ProjectDocument* doc = window.document();

        // Loads a library name that does not exist; the guard loads the installed one again even
        // when a check returns early.
        openProjLibraryForTesting("libproj-absent.so.0");
        const auto installedAgain = qScopeGuard([] { openProjLibraryForTesting(nullptr); });
        const CrsDescription utm = describeCrs(QStringLiteral("EPSG:32633"));
        QVERIFY(!utm.known);
        // Only the start is fixed; the loader's own reason follows the name after the colon.
        QVERIFY2(utm.unavailable.startsWith(
                     QStringLiteral("The coordinate library PROJ could not be loaded: "
                                    "libproj-absent.so.0: ")),
                 qPrintable(utm.unavailable));
        // The label, the unknown-code text and a transform's error all give the same message, so
        // no route claims that PROJ does not know the code.
        QCOMPARE(utm.label(), utm.unavailable);
        QCOMPARE(utm.unknownText(QStringLiteral("EPSG:32633")), utm.unavailable);
        QCOMPARE(CrsTransform(QStringLiteral("EPSG:4326"), QStringLiteral("EPSG:32633")).error(),
                 utm.unavailable);

        // The document returns that message as its refusal and keeps no frame and no step.
        QCOMPARE(doc->changeProjectCrs(QStringLiteral("EPSG:32633")), utm.unavailable);
        QCOMPARE(doc->projectCrs(), QString());
        QCOMPARE(doc->undoStack()->count(), 0);

        QStringList seen;
        whenModal<CoordinateSystemDialog>([&seen](CoordinateSystemDialog* dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("crs")),
                             QStringLiteral("EPSG:32633"));
            seen << dialog->findChild<QLabel*>(QStringLiteral("crsname"))->text()
                 << dialog->findChild<QLabel*>(QStringLiteral("effect"))->text()
                 << QString::number(dialog->findChild<QDialogButtonBox*>()
                                        ->button(QDialogButtonBox::Ok)
                                        ->isEnabled());
            // Rejected, so nothing is applied even if OK were enabled.
            dialog->reject();
        });
        menuAction(window, QStringLiteral("&Coordinate system..."))->trigger();
        // The name label and the effect label both show the library message, and OK is disabled.
        QCOMPARE(seen, QStringList({utm.unavailable, utm.unavailable, QStringLiteral("0")}));

        // The installed library again: the same code is known.
        openProjLibraryForTesting(nullptr);
        // With the installed library again, the same code is named as before.
        QCOMPARE(describeCrs(QStringLiteral("EPSG:32633")).label(),
                 QStringLiteral("WGS 84 / UTM zone 33N"));
    }

    // A project without a frame is written as it was read, also after a frame was set and
    // undone; with one, the frame goes into the header and comes back on reading.
    void projectFileKeepsTheFrame() {
        // No crs line in this text, so a faithful write must give back these very bytes.
        const QByteArray text = projectText(QString(), true, true, false);
        const QString path = writeBytes(dir.filePath(QStringLiteral("r.gravproj")), text);
        const QString plain = dir.filePath(QStringLiteral("plain.gravproj"));
        const QString framed = dir.filePath(QStringLiteral("framed.gravproj"));
        {
            // In a block, so the window is gone before the files are read back.
            MainWindow window;
            QVERIFY(window.readProjectFile(path));
            window.writeProjectFile(plain);
            QCOMPARE(fileBytes(plain), text);
            ProjectDocument* doc = window.document();
            QCOMPARE(doc->changeProjectCrs(QStringLiteral("EPSG:32633")), QString());
            window.writeProjectFile(framed);
            doc->undoStack()->undo();
            // Written again after undo, over the same file: dropping the frame must also drop the
            // crs line.
            window.writeProjectFile(plain);
        }
        QCOMPARE(fileBytes(plain), text);
        // The framed file equals the project text with a crs line right after the offset line.
        QCOMPARE(fileBytes(framed), projectText(QStringLiteral("EPSG:32633"), true, true, false));
        MainWindow again;
        QVERIFY(again.readProjectFile(framed));
        // A fresh window reads the frame back from the header.
        QCOMPARE(again.document()->projectCrs(), QStringLiteral("EPSG:32633"));
    }
};

// Creates the application the widgets need and runs every private slot as a test.
QTEST_MAIN(TestCoordinateSystem)
#include "tst_coordinatesystem.moc"
