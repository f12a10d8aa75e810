// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/projectdocument.h"
#include "core/document/wellstore.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/observations/wells.h"
#include "core/section/planfootprint.h"
#include "core/support/console.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/sectionwells.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/columnimportdialog.h"
#include "gui/observations/observationset.h"
#include "gui/plan/planview.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// Reads the whole file for byte-for-byte comparison with the expected project text. On a failed
// open it returns the marker "<missing>" rather than an empty array, so a file that was never
// written cannot match an expected text.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Three wells around an east-west line along y = 0: W1 on it, W2 300 m north, W3 800 m south.
const QByteArray kWellFile = "well,easting,northing,collar,depth,formation\n"
                             "W1,200,0,10,150,Tertiary\n"
                             "W1,200,0,10,420,Chalk\n"
                             "W2,500,300,12,200,Tertiary\n"
                             "W3,700,-800,8,300,Chalk\n"
                             "W4,,0,8,300,Chalk\n";

// Builds a comma-separated source with one header row and 1-based column numbers that match
// kWellFile's header: name 1, easting 2, northing 3, collar 4, depth 5, formation 6. Column 0 is
// rejected by the wells line parser, as the "column 0" row below shows.
WellSource wellSource(const QString& path) {
    WellSource s;
    s.path = path;
    s.layout.columns.delimiter = ColumnDelimiter::comma;
    s.layout.columns.headerRows = 1;
    s.layout.name = 1;
    s.layout.columns.x = 2;
    s.layout.columns.y = 3;
    s.layout.columns.z = 4;
    s.layout.columns.g = 5;
    s.layout.formation = 6;
    return s;
}

// Parses text as if it were the file "w.csv", using the column layout above. A unit of 1 reads
// distances in feet, which fileIsReadByWell checks against the 0.3048 factor. It returns only the
// wells and drops the top and skipped-row counts.
std::vector<Well> readWells(const QByteArray& text, int unit = 0) {
    QByteArray bytes = text;
    QTextStream in(&bytes);
    WellSource source = wellSource("w.csv");
    source.distanceUnit = unit;
    return readWellStream(in, source, QString()).wells;
}

// Leaves the start point and y2 at their defaults; the tests treat this as a line from (0, 0) east
// to (1000, 0), so along is the easting and offset is the northing. For example, W2 at (500, 300)
// gets along 500 and offset 300.
SectionGeometry eastward() {
    SectionGeometry g;
    g.x2 = 1000;
    g.xmax = 1000;
    g.sceneWidth = 900;
    return g;
}
} // namespace

// Each test gets a fresh temporary directory holding wells.csv, with the working directory
// switched into it. Project lines can then name "wells.csv" without a path. A new shown MainWindow
// is created for every test and destroyed afterwards.
class TestWells : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> window;
    QString startDirectory;

    // Full path of a file inside the current test's temporary directory; valid only between init
    // and cleanup.
    QString path(const QString& name) const { return dir->filePath(name); }

private slots:
    // Records the working directory once, so cleanup can return to it after each test moves into
    // its own temporary directory.
    void initTestCase() { startDirectory = QDir::currentPath(); }

    // Writes wells.csv before the window exists, so a project read later in the test finds it. The
    // console sink is replaced with one that discards messages, keeping test output quiet.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        testsupport::writeBytes(path("wells.csv"), kWellFile);
        QDir::setCurrent(dir->path());
        window = std::make_unique<MainWindow>();
        window->resize(1200, 900);
        window->show();
        setConsoleSink([](const QString&) {});
    }

    // The window goes first because it may still refer to files in the directory. The working
    // directory is restored before the temporary one is deleted, so the process never sits in a
    // removed directory.
    void cleanup() {
        window.reset();
        QDir::setCurrent(startDirectory);
        dir.reset();
    }

    // One well per name, tops in depth order, the collar of the first row; rows that give no
    // top are counted.
    void fileIsReadByWell() {
        // kWellFile has five data rows. W1's two rows merge into one well with two tops, and W2
        // and W3 give one each, so there are 3 wells and 4 tops. W4 has an empty easting, which
        // makes 1 skipped row.
        QByteArray bytes = kWellFile;
        QTextStream in(&bytes);
        const WellFileContent content = readWellStream(in, wellSource("w.csv"), QString());
        QCOMPARE(content.wells.size(), size_t(3));
        QCOMPARE(content.tops, 4);
        QCOMPARE(content.skippedRows, 1);
        const Well& w1 = content.wells[0];
        QCOMPARE(w1.name, QStringLiteral("W1"));
        QCOMPARE(w1.tops.size(), size_t(2));
        QCOMPARE(w1.tops[1].formation, QStringLiteral("Chalk"));
        // The elevation of a top is the collar less its depth: 10 - 420 = -410. The total depth is
        // the deepest top, 420.
        QCOMPARE(w1.topElevation(w1.tops[1]), -410.0);
        QCOMPARE(w1.totalDepth(), 420.0);
        // Feet throughout without a coordinate system.
        const std::vector<Well> feet = readWells(kWellFile, 1);
        // W2's northing of 300 ft becomes 91.44 m, and its 200 ft top becomes 60.96 m.
        QCOMPARE(feet[1].y, 300 * 0.3048);
        QCOMPARE(feet[1].tops[0].depth, 200 * 0.3048);
    }

    // Distances from the line are 0 for W1, 300 for W2 and 800 for W3. Including W3 at exactly 800
    // while excluding it at 799.9 shows the limit is inclusive; a limit of 0 still keeps W1, which
    // lies on the line.
    void wellsNearTheLine_data() {
        QTest::addColumn<double>("within");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("default 500 m") << 500.0 << QStringList{"W1", "W2"};
        QTest::newRow("on the line only") << 0.0 << QStringList{"W1"};
        QTest::newRow("all") << 800.0 << QStringList{"W1", "W2", "W3"};
        QTest::newRow("just short of W3") << 799.9 << QStringList{"W1", "W2"};
    }

    // W1 is first in every row because each limit is at least 0. A second well is always W2, so
    // its along and offset values can be checked whenever one is present.
    void wellsNearTheLine() {
        QFETCH(double, within);
        QFETCH(QStringList, shown);
        const std::vector<Well> wells = readWells(kWellFile);
        const std::vector<WellInSection> near = wellsNearSection(wells, eastward(), within);
        QStringList names;
        for (const WellInSection& w : near)
            names << w.well->name;
        QCOMPARE(names, shown);
        QCOMPARE(near[0].along, 200.0);
        if (near.size() > 1) {
            QCOMPARE(near[1].along, 500.0);
            QCOMPARE(near[1].offset, 300.0); // north: left of an eastward line
        }
    }

    // Along a diagonal line the well projects to its foot on the line.
    void wellProjectsOntoADiagonalLine() {
        // The line runs from (0, 0) to (600, 800), a length of 1000 with direction (0.6, 0.8). The
        // well at (800, -600) gives a dot product of 480 - 480 = 0, so along is 0. The cross
        // product gives a distance of |-360 - 640| = 1000, which is outside a 999 limit and inside
        // 1000.5.
        SectionGeometry g = eastward();
        g.x2 = 600;
        g.y2 = 800;
        Well well;
        well.x = 800;
        well.y = -600; // 1000 m off, square to the line through the start
        well.tops = {{"A", 10}};
        std::vector<Well> wells{well};
        QVERIFY(wellsNearSection(wells, g, 999).empty());
        const auto near = wellsNearSection(wells, g, 1000.5);
        QCOMPARE(near.size(), size_t(1));
        QVERIFY(qAbs(near[0].along) < 1e-3);
        QVERIFY(qAbs(qAbs(near[0].offset) - 1000.0) < 1e-9);
    }

    // Tab-separated fields in order: the keyword "wells", the file, the distance limit, the
    // delimiter name, the header rows, six column numbers, the distance unit, and a coordinate
    // system, with "-" meaning none. Each failing row breaks just one of these: too few fields, a
    // negative limit, a zero column, unit 2, or an unknown delimiter name.
    void wellsLineIsRead_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("readable");
        QTest::newRow("whole") << "wells\tw.csv\t500\tcomma\t1\t1\t2\t3\t4\t5\t6\t0\t-" << true;
        QTest::newRow("crs") << "wells\tw.csv\t250.5\ttab\t0\t6\t1\t2\t3\t4\t5\t1\tEPSG:4326"
                             << true;
        QTest::newRow("short") << "wells\tw.csv\t500" << false;
        QTest::newRow("negative distance")
            << "wells\tw.csv\t-5\tcomma\t1\t1\t2\t3\t4\t5\t6\t0\t-" << false;
        QTest::newRow("column 0") << "wells\tw.csv\t500\tcomma\t1\t0\t2\t3\t4\t5\t6\t0\t-" << false;
        QTest::newRow("unit") << "wells\tw.csv\t500\tcomma\t1\t1\t2\t3\t4\t5\t6\t2\t-" << false;
        QTest::newRow("delimiter") << "wells\tw.csv\t500\tpipe\t1\t1\t2\t3\t4\t5\t6\t0\t-" << false;
    }

    // Parse leaves why empty on success and fills it on failure. A readable line must format back
    // to exactly the same text, so "500" stays "500" and "250.5" stays "250.5".
    void wellsLineIsRead() {
        QFETCH(QString, line);
        QFETCH(bool, readable);
        QString why;
        const auto source = wellline::parse(line.split('\t'), why);
        QCOMPARE(source.has_value(), readable);
        QCOMPARE(why.isEmpty(), readable);
        if (source)
            QCOMPARE(wellline::format(*source), line);
    }

    // Read with the project, drawn in its section, kept by the project as it was; a file
    // that is gone is noticed and its line kept.
    void projectKeepsItsWells_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("present") << true;
        QTest::newRow("missing") << false;
    }

    // With the file removed, the source is still kept but holds no wells, and a failure notice is
    // raised. The rewritten project must equal the input in both cases, so the wells line survives
    // even when its file is missing.
    void projectKeepsItsWells() {
        QFETCH(bool, present);
        if (!present)
            QFile::remove(path("wells.csv"));
        const QByteArray project =
            "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t0\t0\t0\n"
            "wells\twells.csv\t500\tcomma\t1\t1\t2\t3\t4\t5\t6\t0\t-\nMASS\n"
            "OBSERVATION SETS\nCROSS SECTIONS\n"
            "CrossSection\t-1\tfalse\t0\t1000\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1000\t0\nEND\n";
        testsupport::writeBytes(path("p.gravproj"), project);
        QVERIFY(window->readProjectFile(path("p.gravproj")));
        const WellStore& doc = WellStore::of(*window->document());
        QVERIFY(doc.source());
        QCOMPARE(doc.wells().size(), size_t(present ? 3 : 0));
        QCOMPARE(FailureNotice::current() != nullptr, !present);
        CrossSection* section = window->getCrossSections().at(0);
        // The section window is resized and pending events are processed before the geometry is
        // read, so pixel positions reflect the laid-out scene.
        section->getContainerWindow()->resize(900, 700);
        QCoreApplication::processEvents();
        auto* wells = section->findChild<SectionWells*>();
        QVERIFY(wells);
        const SectionGeometry g = section->sectionGeometry();
        // The section runs along y = 0 with the 500 m limit from the wells line, so W1 and W2 are
        // shown; with no wells, nothing is.
        QCOMPARE(int(wells->shown(g).size()), present ? 2 : 0);
        if (present) {
            // W1's Chalk top sits at along 200 and elevation 10 - 420 = -410. A pointer 2 px right
            // and 1 px down still hits it, while 30 px away finds nothing.
            const QPointF top = g.sectionToPixel(200, 10 - 420);
            const QString text = wells->hoverText(top + QPointF(2, 1), g);
            QVERIFY2(text.contains("W1") && text.contains("Chalk") && text.contains("420") &&
                         text.contains("0.0 m from the line"),
                     qPrintable(text));
            QVERIFY(wells->hoverText(top + QPointF(30, 0), g).isEmpty());
            section->getScene()->grab(); // drawn without trouble
        }
        window->writeProjectFile(path("again.gravproj"));
        QCOMPARE(contentsOf(path("again.gravproj")), project);
    }

    // "Remove wells" from the Edit menu or a section's menu: one step, and the header's wells
    // line goes with it; undo brings both back.
    void wellsCanBeRemoved_data() {
        QTest::addColumn<bool>("fromSection");
        QTest::newRow("Edit menu") << false;
        QTest::newRow("section menu") << true;
    }

    // The project is kept in three parts so each expected file can be built by dropping or keeping
    // wellsLine. The count of undo steps is read before removal, so the removal can be checked to
    // add exactly one command.
    void wellsCanBeRemoved() {
        QFETCH(bool, fromSection);
        const QByteArray header = "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t0\t0\t0\n";
        const QByteArray wellsLine = "wells\twells.csv\t500\tcomma\t1\t1\t2\t3\t4\t5\t6\t0\t-\n";
        const QByteArray rest =
            "MASS\nOBSERVATION SETS\nCROSS SECTIONS\n"
            "CrossSection\t-1\tfalse\t0\t1000\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1000\t0\nEND\n";
        testsupport::writeBytes(path("p.gravproj"), header + wellsLine + rest);
        QVERIFY(window->readProjectFile(path("p.gravproj")));
        CrossSection* section = window->getCrossSections().at(0);
        auto* shownWells = section->findChild<SectionWells*>();
        QCOMPARE(int(shownWells->shown(section->sectionGeometry()).size()), 2);
        auto* editEntry = window->findChild<QAction*>("removewellsaction");
        QVERIFY(editEntry && editEntry->isEnabled());
        const int steps = window->undoStack()->count();

        if (fromSection) {
            // The built menu is held in a unique_ptr so it is deleted when the branch ends. Only
            // the entry's text identifies it, so renaming "Remove wells" breaks this lookup.
            std::unique_ptr<QMenu> menu(section->buildSceneMenu(QPoint(5, 5)));
            const QList<QAction*> entries = menu->actions();
            const auto entry = std::find_if(entries.begin(), entries.end(), [](QAction* a) {
                return a->text() == QStringLiteral("Remove wells");
            });
            QVERIFY(entry != entries.end());
            (*entry)->trigger();
        } else {
            editEntry->trigger();
        }
        QCOMPARE(window->undoStack()->count(), steps + 1);
        QCOMPARE(window->undoStack()->undoText(), QStringLiteral("Remove wells"));
        QVERIFY(WellStore::of(*window->document()).wells().empty());
        QVERIFY(shownWells->shown(section->sectionGeometry()).empty());
        // With no wells left, the Edit action is disabled, and a freshly built section menu leaves
        // the entry out entirely.
        QVERIFY(!editEntry->isEnabled());
        std::unique_ptr<QMenu> without(section->buildSceneMenu(QPoint(5, 5)));
        for (const QAction* a : without->actions())
            QVERIFY(a->text() != QStringLiteral("Remove wells"));
        window->writeProjectFile(path("without.gravproj"));
        QCOMPARE(contentsOf(path("without.gravproj")), header + rest);

        // A single undo restores the wells, the drawing, the enabled action and the header line,
        // proving all of them belong to one command.
        window->undoStack()->undo();
        QCOMPARE(int(shownWells->shown(section->sectionGeometry()).size()), 2);
        QVERIFY(editEntry->isEnabled());
        window->writeProjectFile(path("again.gravproj"));
        QCOMPARE(contentsOf(path("again.gravproj")), header + wellsLine + rest);
    }

    // The import dialog in its wells form: the columns guessed from the header, six columns.
    void importDialogReadsWells() {
        // In wells form, the dialog guesses all six columns from wells.csv's header. The station
        // count of 4 leaves out W4, whose easting is empty.
        ColumnImportDialog dialog(path("wells.csv"), QString(), nullptr, ColumnImportDialog::wells);
        const WellColumns w = dialog.wellColumns();
        QCOMPARE(w.name, 1);
        QCOMPARE(w.columns.x, 2);
        QCOMPARE(w.columns.y, 3);
        QCOMPARE(w.columns.z, 4);
        QCOMPARE(w.columns.g, 5);
        QCOMPARE(w.formation, 6);
        QCOMPARE(dialog.stationCount(), 4);
        auto* formation = dialog.findChild<QComboBox*>("formationcolumn");
        QVERIFY(formation);
        // Choosing column 1, the name column, as the formation must still produce a summary rather
        // than an empty label.
        formation->setCurrentIndex(formation->findData(1));
        QVERIFY(!dialog.findChild<QLabel*>("summary")->text().isEmpty());
    }

    // Replacing the wells is a step of the history.
    void changingWellsIsAStep() {
        // Change pushes an undoable step: undo clears both the source and the wells, and redo
        // brings back all 3 wells. ClearModel also drops the source.
        WellStore& store = WellStore::of(*window->document());
        const std::vector<Well> wells = readWells(kWellFile);
        store.change(wellSource("wells.csv"), wells);
        QCOMPARE(store.wells().size(), size_t(3));
        window->undoStack()->undo();
        QVERIFY(!store.source());
        QVERIFY(store.wells().empty());
        window->undoStack()->redo();
        QCOMPARE(store.wells().size(), size_t(3));
        window->clearModel();
        QVERIFY(!store.source());
    }

    // ---- Plan view ----

    void footprints_data() {
        // Infinite extents give a two-point strike line, clipped by the length passed to
        // strikeFootprint. Finite extents ahead and behind give a four-cornered prism outline.
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        QTest::addColumn<int>("corners");
        QTest::newRow("infinite: the strike line") << double(INFINITY) << double(INFINITY) << 2;
        QTest::newRow("2.5-D") << 300.0 << 300.0 << 4;
        QTest::newRow("2.75-D") << 500.0 << 100.0 << 4;
    }

    // A prism striking north (azimuth 0) covers its across range east-west and its strike
    // lengths north and south.
    void footprints() {
        // At the default azimuth, which the test treats as north, f[0] is the low-across, behind
        // corner (1000 - 50, 2000 - behind). F[2] is the high-across, ahead corner (1000 + 80,
        // 2000 + ahead).
        QFETCH(double, ahead);
        QFETCH(double, behind);
        QFETCH(int, corners);
        StrikeBody body;
        body.axis = QPointF(1000, 2000);
        body.acrossLow = -50;
        body.acrossHigh = 80;
        body.extent = {ahead, behind};
        const std::vector<QPointF> f = strikeFootprint(body, 1e5);
        QCOMPARE(int(f.size()), corners);
        if (corners == 2) {
            // Infinite extents become ±1e5 along the strike from the axis, the length passed as
            // the second argument.
            QCOMPARE(f[0], QPointF(1000, 2000 - 1e5));
            QCOMPARE(f[1], QPointF(1000, 2000 + 1e5));
            return;
        }
        QCOMPARE(f[0], QPointF(950, 2000 - behind));
        QCOMPARE(f[2], QPointF(1080, 2000 + ahead));
        // Azimuth 90: ahead is east, the across axis runs south.
        body.azimuthDegrees = 90;
        const std::vector<QPointF> east = strikeFootprint(body, 1e5);
        QVERIFY(qAbs(east[2].x() - (1000 + ahead)) < 1e-9);
        QVERIFY(qAbs(east[2].y() - (2000 - 80)) < 1e-9);
    }

    // The map, the sections on it, a click on a line, a station's values.
    void planViewBasics() {
        // Three stations on y = 0 at x = 0, 500 and 1000, with the middle one's value raised. A
        // sphere below the middle station supplies modelled values, so the residual limit is
        // positive.
        testsupport::writeBytes(path("line.txt"), "Line\n0\t0\t0\t1e-5\n500\t0\t0\t2e-5\n"
                                                  "1000\t0\t0\t1e-5\n");
        window->addObservationSet(new ObservationSet(path("line.txt"), 0, 0, window.get()));
        auto* sphere = new SphereItem(window.get());
        sphere->setPosition(Point3D(500, 0, -100));
        sphere->setRadius(50);
        sphere->setDensity(300);
        window->addMassItem(sphere);
        CrossSection* section = addEastwardSection();
        // The plan takes a callable rather than a list, so it always sees the window's current
        // sections.
        PlanView plan(window->document(), [this] { return window->getCrossSections(); });
        plan.resize(600, 400);
        plan.show();
        plan.showEverything();
        QVERIFY(plan.residualLimit() > 0);
        // The line lies across the map, left to right.
        const QPointF start = plan.mapToPixel(QPointF(0, 0));
        const QPointF end = plan.mapToPixel(QPointF(1000, 0));
        QVERIFY(start.x() < end.x());
        QCOMPARE(start.y(), end.y());
        QVERIFY(QRectF(plan.rect()).contains(start) && QRectF(plan.rect()).contains(end));
        QCOMPARE(plan.pixelToMap(plan.mapToPixel(QPointF(123, 456))), QPointF(123, 456));
        std::vector<CrossSection*> chosen;
        connect(&plan, &PlanView::sectionChosen, this,
                [&chosen](CrossSection* cs) { chosen.push_back(cs); });
        // A point 20 px off the middle of the line is too far to pick the section. A click a
        // quarter of the way along the line, which lies on it, must emit sectionChosen once for
        // that section.
        const QPointF middle = (start + end) / 2 + QPointF(0, 20);
        QVERIFY(!plan.sectionAt(middle));
        QTest::mouseClick(&plan, Qt::LeftButton, Qt::NoModifier, ((start * 3 + end) / 4).toPoint());
        QCOMPARE(chosen, std::vector<CrossSection*>{section});
        // Station numbering in the text is 1-based, so x = 500 is "station 2". Halfway between
        // stations at x = 250, the text is empty.
        const QString text = plan.stationText(plan.mapToPixel(QPointF(500, 0)));
        QVERIFY2(text.contains("station 2") && text.contains("residual"), qPrintable(text));
        QVERIFY(plan.stationText(plan.mapToPixel(QPointF(250, 0))).isEmpty());
        const double before = plan.metresPerPixel();
        // A positive angle delta of 120 zooms in, so metres per pixel falls. The map point under
        // the cursor at (100, 100) must stay put to within 1e-6.
        QWheelEvent wheel(QPointF(100, 100), plan.mapToGlobal(QPoint(100, 100)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        const QPointF under = plan.pixelToMap(QPointF(100, 100));
        QApplication::sendEvent(&plan, &wheel);
        QVERIFY(plan.metresPerPixel() < before);
        QVERIFY((plan.pixelToMap(QPointF(100, 100)) - under).manhattanLength() < 1e-6);
        plan.grab(); // paints without trouble
    }

private:
    // A section showing the first set along y = 0 from x = 0 to 1000 m.
    CrossSection* addEastwardSection() {
        // Set number 1 is the first observation set. Automatic bounds are switched off so the end
        // points typed below are not replaced.
        CrossSection* section = window->addCrossSectionSlot();
        section->setObservationSet(1);
        section->setAutomaticBounds(false);
        section->setX1(0);
        section->setY1(0);
        section->setX2(1000);
        section->setY2(0);
        return section;
    }

    // A gravity line and a magnetic line over the same ground, with a section along them.
    struct TwoFieldSurvey {
        // The section is added by addEastwardSection and shows the gravity set.
        CrossSection* section = nullptr;
        // Owned by the window through its parent; the tests keep it only to refer to it.
        ObservationSet* magnetic = nullptr;
    };
    // Gravity stations lie on y = 0 and magnetic stations on y = 50 at the same eastings, each
    // with a raised middle value. The gravity set is added first, so it is set 1 and the section
    // shows it.
    TwoFieldSurvey addTwoFieldSurvey() {
        testsupport::writeBytes(path("grav.txt"), "Gravity\n0\t0\t0\t1e-5\n500\t0\t0\t2e-5\n"
                                                  "1000\t0\t0\t1e-5\n");
        testsupport::writeBytes(path("mag.txt"), "Magnetics\n0\t50\t0\t0\n500\t50\t0\t1e-7\n"
                                                 "1000\t50\t0\t0\n");
        window->addObservationSet(new ObservationSet(path("grav.txt"), 0, 0, window.get()));
        auto* magnetic = new ObservationSet(path("mag.txt"), 0, 0, window.get());
        magnetic->setField(FieldKind::magnetic, EarthField{50000, 60, 0});
        window->addObservationSet(magnetic);
        CrossSection* section = addEastwardSection();
        return {section, magnetic};
    }

private slots:
    // Small or large, the legends lie beside the map, never on it: a station panned under
    // them is not drawn there.
    void planLegendsStayOffTheMap_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(300, 240);
        QTest::newRow("small") << QSize(420, 300);
        QTest::newRow("large") << QSize(1400, 900);
    }

    // Two field kinds give two legends, each inside the widget, holding its colour bar, and clear
    // of the map and of each other. The map keeps at least half the widget width even at 300 by
    // 240.
    void planLegendsStayOffTheMap() {
        QFETCH(QSize, size);
        addTwoFieldSurvey();
        PlanView plan(window->document(), [this] { return window->getCrossSections(); });
        plan.resize(size);
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        plan.showEverything();
        const QRect map = plan.mapFrame();
        QVERIFY(map.width() >= size.width() / 2);
        const std::vector<PlanView::Legend> legends = plan.legends();
        QCOMPARE(legends.size(), size_t(2));
        for (const PlanView::Legend& legend : legends) {
            QVERIFY(plan.rect().contains(legend.frame));
            QVERIFY(legend.frame.contains(legend.bar));
            QVERIFY(!legend.frame.intersects(map));
        }
        QVERIFY(!legends[0].frame.intersects(legends[1].frame));
        // Every station of the whole-map view lies inside the map.
        for (QPointF station : {QPointF(0, 0), QPointF(1000, 50)})
            QVERIFY(QRectF(map).contains(plan.mapToPixel(station)));
        // The strip is everything right of the map frame, which is where the legends lie. Its
        // picture is captured before the drag for comparison afterwards.
        const QRect strip(map.right() + 1, 0, size.width() - map.width(), size.height());
        const QImage before = plan.grab().toImage().copy(strip);
        // Dragged until the far end of the line lies in the middle of the first legend.
        const QPoint from = plan.mapToPixel(QPointF(1000, 0)).toPoint();
        const QPoint to = legends[0].bar.center();
        // Move events carry no triggering button, only the held buttons; press and release name
        // the left button.
        const auto send = [&plan](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, plan.mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(&plan, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        // After the drag, the far station sits under the first legend's bar. The strip must look
        // the same as before, and no station text may be found there, showing stations beyond the
        // map are neither drawn nor picked.
        QVERIFY((plan.mapToPixel(QPointF(1000, 0)) - QPointF(to)).manhattanLength() < 1.0);
        QCOMPARE(plan.grab().toImage().copy(strip), before);
        QVERIFY(plan.stationText(to).isEmpty());
    }

    // Gravity in mGal and the magnetic anomaly in nT: each field its own colour scale, named
    // with its unit, and its stations' values in that unit.
    void planResidualScalesPerField() {
        // Gravity is shown in mGal for this test's scope. With no mass items, the best-fit offset
        // is the mean: values of 1, 2, 1 give 4/3, leaving residuals of -1/3, 2/3 and -1/3 of the
        // unit excess. This is why the limits fall between a third and the whole excess in each
        // unit.
        const ScopedGravityUnit milligal(1);
        const TwoFieldSurvey survey = addTwoFieldSurvey();
        PlanView plan(window->document(), [this] { return window->getCrossSections(); });
        plan.resize(700, 500);
        plan.show();
        plan.showEverything();
        // Best-fit offsets: residuals of 1/3 and 2/3 of the middle station's excess.
        const double gravity = plan.residualLimit(FieldKind::gravity);
        const double magnetic = plan.residualLimit(FieldKind::magnetic);
        QVERIFY2(gravity > 0.3 && gravity < 1.0, qPrintable(QString::number(gravity)));
        QVERIFY2(magnetic > 30 && magnetic < 100, qPrintable(QString::number(magnetic)));
        // No gradient set exists, so that field's limit is zero and it gets no legend.
        QCOMPARE(plan.residualLimit(FieldKind::gradient), 0.0);
        QStringList titles;
        for (const PlanView::Legend& legend : plan.legends())
            titles << legend.title;
        // Titles follow set order, gravity before magnetics, each with its own unit after a line
        // break.
        QCOMPARE(titles, (QStringList{"gravity\nresidual, mGal", "magnetic\nresidual, nT"}));
        const QString text = plan.stationText(plan.mapToPixel(QPointF(500, 50)));
        QVERIFY2(text.contains("Magnetics") && text.contains("nT") && !text.contains("mGal"),
                 qPrintable(text));
        QVERIFY(plan.stationText(plan.mapToPixel(QPointF(500, 0))).contains("mGal"));
    }

    // A section's end points typed anew show on the plan at once.
    void planFollowsSectionLines() {
        // Pending paints are flushed and the counter is reset before the section's end point
        // changes. Only repaints caused by the change are then counted, and the grabbed image must
        // differ from before.
        const TwoFieldSurvey survey = addTwoFieldSurvey();
        PlanView plan(window->document(), [this] { return window->getCrossSections(); });
        plan.resize(600, 400);
        plan.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plan));
        plan.showEverything();
        const QImage before = plan.grab().toImage();
        struct PaintCounter : QObject {
            int paints = 0;
            // Returning false lets each event reach the plan, so the filter only counts paints and
            // never blocks them.
            bool eventFilter(QObject*, QEvent* event) override {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        plan.installEventFilter(&counter);
        QCoreApplication::processEvents();
        counter.paints = 0;
        survey.section->setY2(400);
        QCoreApplication::processEvents();
        QVERIFY(counter.paints > 0);
        QVERIFY(plan.grab().toImage() != before);
    }
};

// Creates the application object that the widgets and MainWindow need, then runs every private
// slot as a test.
QTEST_MAIN(TestWells)
#include "tst_wells.moc"
