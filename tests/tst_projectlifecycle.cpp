// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/support/console.h"
#include "core/support/version.h"
#include "gui/crosssection/crosssection.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {
// Reads a whole file for byte-for-byte comparisons. A file that cannot be opened yields the marker
// "<missing>" instead of empty bytes, so a missing file never matches an empty one. Two checks on
// the same absent file still compare equal, as when a settings file was absent both before and
// after a save.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes fixture bytes through testsupport::writeBytes and fails the test when that call returns
// an empty result.
void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(!testsupport::writeBytes(path, bytes).isEmpty());
}

using testsupport::chooseFile;
using testsupport::onNextModal;
using testsupport::whenModal;

// What the test makes of the dialogs that pop up, and what it saw of them.
struct Answers {
    // Every dialog the handlers met, in the order they appeared. Message boxes add "text /
    // informative text" and file dialogs add "file dialog: " plus the window title. Tests compare
    // the whole list, so an unexpected extra dialog shows up as an extra entry.
    QStringList seen;
};

// Registers a one-off answer for the next QMessageBox. The box's text is recorded before anything
// is clicked. The optional `then` runs before the button is pressed, so any handler for the dialog
// that the answer opens, such as Save As after Save, is already registered when that dialog comes
// up. `answers` is captured by reference and must outlive the dialog.
void answerQuestion(Answers& answers, QMessageBox::StandardButton button,
                    std::function<void()> then = {}) {
    whenModal<QMessageBox>([&answers, button, then](QMessageBox* box) {
        // Text and informative text are joined with " / ". unsavedWorkQuestion compares against
        // exactly this form.
        answers.seen << box->text() + " / " + box->informativeText();
        if (then)
            then();
        box->button(button)->click();
    });
}

// Accepts the file dialog with `path`, or cancels it when `path` is empty.
void answerFileDialog(Answers& answers, const QString& path) {
    // The recorded title shows which file dialog came up, "Save Project As..." or "Open Project",
    // even when the dialog is then cancelled.
    whenModal<QFileDialog>([&answers, path](QFileDialog* dialog) {
        answers.seen << "file dialog: " + dialog->windowTitle();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        chooseFile(dialog, path);
    });
}

// Makes `path` impossible to replace for the duration of the guard, where the system lets us.
class Unreplaceable {
public:
    // Off Linux nothing is done and `active` stays false, so callers must check isActive() and
    // skip. Without root, the owner's write bit is removed from the containing folder. Then no
    // entry in it can be created, renamed or removed, and a save that writes a new file and
    // renames it over the old one fails. Root ignores folder permissions, so the file itself is
    // given the immutable attribute instead.
    explicit Unreplaceable(const QString& path) : path(path) {
#ifdef Q_OS_LINUX
        if (geteuid() != 0) {
            folder = QFileInfo(path).absolutePath();
            // The folder is left with owner read and execute only. Files can still be opened for
            // reading, so the test can compare contents while the guard holds.
            active = QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            return;
        }
        active = setImmutable(true);
#endif
    }
    // Undoes only what the constructor managed to do. A non-empty `folder` means the permission
    // route was taken. Otherwise the immutable flag is cleared. The folder is given owner read,
    // write and execute, not its earlier mode.
    ~Unreplaceable() {
        if (!active)
            return;
        // `folder` is only set on the non-root route, so its emptiness tells the two routes apart.
        if (!folder.isEmpty())
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
#ifdef Q_OS_LINUX
        else
            setImmutable(false);
#endif
    }
    bool isActive() const {
        return active;
    }

private:
#ifdef Q_OS_LINUX
    // Reads the inode flags, then sets or clears FS_IMMUTABLE_FL and writes them back. It returns
    // false when the file cannot be opened, when the filesystem does not support the flag ioctls,
    // or when the process lacks the capability to change the flag. The descriptor is closed on
    // every route after a successful open.
    bool setImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // Only the immutable bit changes. Other attribute bits read by FS_IOC_GETFLAGS are
            // written back as they were.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
#endif
    // The guarded file, opened again by setImmutable when the guard is destroyed.
    QString path;
    // The folder whose permissions were narrowed. It stays empty on the immutable-flag route.
    QString folder;
    // True only when the chosen route succeeded. The destructor restores nothing when it is false.
    bool active = false;
};
} // namespace

// Each test slot gets a fresh temporary folder, a fresh window and start-up display units from
// init(). cleanup() tears them down in reverse. Display units are global variables, not window
// state, so both init() and cleanup() reset them.
class TestProjectLifecycle : public QObject {
    Q_OBJECT

private:
    // Recreated for every test function. It holds copies of the station files and is the working
    // directory during the test.
    std::unique_ptr<QTemporaryDir> dir;
    // Destroyed in cleanup() before the folder it reads from and writes into.
    std::unique_ptr<MainWindow> window;
    // Every line the console sink receives. Tests clear it just before the call whose messages
    // they inspect.
    QStringList logged;
    // The working directory before any test ran. cleanup() returns to it before the temporary
    // folder is deleted.
    QString startDirectory;

    // Absolute path inside this test's temporary folder.
    QString path(const QString& name) const { return dir->filePath(name); }

    // Every kind of item, two sets, an anchor on the second set, two cross sections and
    // display units other than the start-up ones.
    void buildModel(MainWindow& w) {
        // Density and position carry more digits than a short format would keep, so the round trip
        // proves full precision is written.
        auto* sphere = new SphereItem(&w);
        sphere->setName(QStringLiteral("Ore body"));
        sphere->setDensity(2670.123456789);
        sphere->setPosition({150, 0.25, -120.5});
        sphere->setRadius(40);
        sphere->setColor(QColor(200, 30, 40));
        w.addMassItem(sphere);
        auto* cylinder = new CylinderItem(&w);
        cylinder->setName(QStringLiteral("Channel"));
        cylinder->setDensity(-400);
        cylinder->setPosition({10, 20, -30});
        cylinder->setAzimuth(33.3);
        cylinder->setRadius(12.5);
        // A hidden cylinder and an inactive cloud make the visible and active flags appear as
        // false in the project text.
        cylinder->setVisible(false);
        w.addMassItem(cylinder);
        auto* cloud = new CloudItem(&w);
        cloud->setName(QStringLiteral("Cloud"));
        // The cloud reads the two points that init() wrote to points.txt. roundTripKeepsEverything
        // expects exactly two.
        cloud->setSourceUnit(1);
        cloud->setSource(QStringLiteral("points.txt"));
        cloud->setPointMass(5e5);
        cloud->setPosition({200, 0, -50});
        cloud->setActive(false);
        w.addMassItem(cloud);
        auto* prism = new PolygonPrismItem(&w);
        prism->setName(QStringLiteral("Wedge"));
        prism->setDensity(350);
        prism->setPosition({100, 0, -20});
        prism->setAzimuth(90);
        // The third vertex has nine decimals, and roundTripKeepsEverything looks for
        // "-40.123456789" verbatim in the written vertex lines.
        prism->setVertices({{-30, 0, 0}, {30, 0, 0}, {0, -40.123456789, 0}});
        w.addMassItem(prism);
        // A prism given no vertices. The written file must show its line straight after the
        // previous prism's "endvertices".
        auto* bare = new PolygonPrismItem(&w);
        bare->setName(QStringLiteral("Bare"));
        w.addMassItem(bare);

        // One set has a relative source, resolved against the working directory that init() set,
        // and one has an absolute path. saveAsIntoAnotherFolderKeepsTheSources expects the first
        // rewritten and the second kept.
        w.addObservationSet(new ObservationSet(QStringLiteral("line_a.txt"), 1, 0, &w));
        w.addObservationSet(new ObservationSet(path(QStringLiteral("five.txt")), 1, 0, &w));
        QCOMPARE(w.getObservationSets().size(), size_t(2));
        // Anchors the offset to station 2 of the second set. This is written after offset type 1
        // as "offset\t1\t1\t2\t0" in the header, which the round trip checks.
        w.setOffsetAnchor(w.getObservationSets()[1], 2);
        w.setOffsetType(anchor);

        // Gravity 0 and distance, density and mass 1 differ from init()'s 1, 0, 0, 0. The header
        // must then read "displayunits\t0\t1\t1\t1".
        setGravityUnit(0);
        setDistanceUnit(1);
        setDensityUnit(1);
        setMassUnit(1);
        // The first section picks combo entry 2. Entry 1 is the first set, as the reload test
        // shows, so this is the second set, which the round trip checks.
        CrossSection* first = w.addCrossSectionSlot();
        first->setObservationSet(2);
        first->setAutomaticBounds(false);
        // The bound setters take display units, which are now feet, so the metre values are
        // converted first.
        first->setX1(distanceToDisplay(-10));
        first->setX2(distanceToDisplay(410.5));
        first->setY1(distanceToDisplay(0));
        first->setY2(distanceToDisplay(0));
        first->setRealzoffset(12);
        // A fixed sub-window geometry whose top-left corner (20, 30) must come back after a read.
        first->getContainerWindow()->setGeometry(20, 30, 500, 420);
        CrossSection* second = w.addCrossSectionSlot();
        second->setObservationSet(1);
        // The second section has a manual y axis, so its limits and tick interval are written
        // instead of derived.
        second->setAutomaticYAxis(false);
        second->setYlow(-2e-5);
        second->setYhigh(4e-5);
        second->setYtick0(0);
        second->setYtickinterval(1e-5);
        // The end-point boxes round to their two decimals in feet, as any redraw would.
        w.pushUiGravityUpdate();
    }

    // Adds one sphere named "Work" so the project has unsaved work. saveOfANewProjectAsksForAName
    // later looks for "SphereItem\tWork" in the saved file.
    void makeUnsaved() {
        auto* sphere = new SphereItem(window.get());
        sphere->setName(QStringLiteral("Work"));
        window->addMassItem(sphere);
        QVERIFY(!window->isSaved());
    }

private slots:
    // Recorded once, before init() first changes the working directory.
    void initTestCase() { startDirectory = QDir::currentPath(); }

    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Fixture station files are copied under the names the projects in this file refer to.
        QVERIFY(QFile::copy(TELLURIX_TEST_DATA "/obs_line_a.txt", path("line_a.txt")));
        QVERIFY(QFile::copy(TELLURIX_TEST_DATA "/obs_five.txt", path("five.txt")));
        // Two points for the cloud's point file, one tab-separated x, y, z per line.
        writeFile(path("points.txt"), "0\t0\t-100\n10\t0\t-100\n");
        // Relative sources such as "line_a.txt" are resolved against this folder.
        QDir::setCurrent(dir->path());
        // Start-up units: gravity 1, the rest 0. unitsDialog expects the dialog to open on them,
        // and buildModel's units must differ from them.
        setGravityUnit(1);
        setDistanceUnit(0);
        setDensityUnit(0);
        setMassUnit(0);
        window = std::make_unique<MainWindow>();
        window->resize(900, 700);
        window->show();
        logged.clear();
        // Every console line goes to `logged` so tests can assert exact messages.
        setConsoleSink([this](const QString& text) { logged << text; });
    }

    void cleanup() {
        // The window goes first, while the folder it may still write settings into exists.
        window.reset();
        setGravityUnit(1);
        setDistanceUnit(0);
        setDensityUnit(0);
        setMassUnit(0);
        // Leaves the temporary folder before it is removed, so it is not the working directory
        // when deleted.
        QDir::setCurrent(startDirectory);
        dir.reset();
    }

    // Written, cleared, read back and written again: the same bytes, the same model.
    void roundTripKeepsEverything() {
        buildModel(*window);
        const QString first = path("first.gravproj");
        // writeProjectFile also makes the file current, marks the project saved and puts the path
        // in the title, as the next three checks show.
        window->writeProjectFile(first);
        QVERIFY(window->isSaved());
        QCOMPARE(window->getCurrentProjectFile(), first);
        QCOMPARE(window->windowTitle(), "Tellurix: " + first);
        const QByteArray written = contentsOf(first);
        QVERIFY(
            written.contains("PolygonPrismItem\tWedge\ttrue\ttrue\t#aaaaaa\t350\t100\t0\t-20\t90\n"
                             "vertex\t-30\t0\nvertex\t30\t0\nvertex\t0\t-40.123456789\n"
                             "endvertices\nPolygonPrismItem\tBare"));
        // The header carries display units gravity, distance, density, mass as 0 1 1 1, then the
        // offset: type 1, set 1, station 2, and 0.
        QVERIFY(written.startsWith("HEADER\ndisplayunits\t0\t1\t1\t1\noffset\t1\t1\t2\t0\nMASS\n"));

        // Taken before clearing so the read-back bound can be compared. Its origin is a feet
        // value, so the comparison below allows six significant digits.
        const double x2 = window->getCrossSections()[0]->getX2();
        window->clearModel();
        QVERIFY(window->getMassItems().empty());
        // Units go back to start-up values, so the read itself must restore 0, 1, 1, 1 from the
        // header.
        setGravityUnit(1);
        setDistanceUnit(0);
        setDensityUnit(0);
        setMassUnit(0);
        logged.clear();
        window->readProjectFile(first);
        // The first console line names the file being read. Later lines must not contain "could
        // not".
        QCOMPARE(logged.first(), "Reading project from " + first + " ...");
        QVERIFY2(!logged.join('\n').contains("could not"), qPrintable(logged.join('\n')));
        QVERIFY(window->isSaved());
        QCOMPARE(window->windowTitle(), "Tellurix: " + first);
        QCOMPARE((QList<int>{gravityUnit, distanceUnit, densityUnit, massUnit}),
                 (QList<int>{0, 1, 1, 1}));

        const QString second = path("second.gravproj");
        window->writeProjectFile(second);
        // Writing what was read gives the same bytes. Any field lost or reformatted on the way
        // would show here.
        QCOMPARE(contentsOf(second), written);

        // The views follow the model that was read.
        QCOMPARE(window->getMassIndexModel()->rowCount(), 5);
        QCOMPARE(window->getObservationSetList()->count(), 2);
        QCOMPARE(window->getWorkspace()->subWindowList().size(), 2);
        QCOMPARE(window->getOffsetType(), anchor);
        QCOMPARE(window->getAnchorSet(), window->getObservationSets()[1]);
        QCOMPARE(window->getAnchorIndex(), 2);
        const std::vector<CrossSection*> sections = window->getCrossSections();
        QCOMPARE(sections.size(), size_t(2));
        QCOMPARE(sections[0]->getObservationSet(), window->getObservationSets()[1]);
        // The bound survives to six significant digits. For example, 1234.56789 would compare as
        // 1234.57.
        QCOMPARE(sections[0]->getX2(), QString::number(x2, 'g', 6).toDouble());
        QCOMPARE(sections[0]->getContainerWindow()->geometry().topLeft(), QPoint(20, 30));
        QCOMPARE(sections[1]->getAutomaticYAxis(), false);
        QCOMPARE(sections[1]->getYtickinterval(), 1e-5);
        // Index 2 is the cloud, in the order buildModel added the items.
        auto* cloud = dynamic_cast<CloudItem*>(window->getMassItems()[2]);
        QVERIFY(cloud);
        QCOMPARE(cloud->getPoints().size(), size_t(2));
    }

    void settingsFileBesideTheProject() {
        window->addCrossSectionSlot();
        // The settings file takes the project's complete base name, so only the final suffix is
        // dropped.
        window->writeProjectFile(path("north.area.gravproj"));
        // Named after the whole base name: "north.border.gravproj" keeps a layout of its own.
        QVERIFY(QFileInfo::exists(path("north.area.ini")));
        QVERIFY(!QFileInfo::exists(path("north.ini")));
        // Only window layout keys are written: size, position, state, and each cross section's
        // geometry and splitter state.
        QSettings settings(path("north.area.ini"), QSettings::IniFormat);
        QStringList keys = settings.allKeys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"crosssection0geometry", "crosssection0splitterstate", "mwpos",
                                    "mwsize", "mwstate"}));
        QCOMPARE(settings.value("mwsize").toSize(), window->size());

        // A later read restores the size; keys of cross sections that no longer exist stay.
        {
            QSettings edit(path("north.area.ini"), QSettings::IniFormat);
            edit.setValue("mwsize", QSize(640, 480));
            // A key for a section that does not exist. It must survive the next save untouched.
            edit.setValue("crosssection5geometry", QByteArray("kept"));
        }
        window->clearModel();
        window->readProjectFile(path("north.area.gravproj"));
        // The size 640×480 comes from the edited settings file, not from the project file.
        QCOMPARE(window->size(), QSize(640, 480));
        window->writeProjectFile(path("north.area.gravproj"));
        QCOMPARE(
            QSettings(path("north.area.ini"), QSettings::IniFormat).value("crosssection5geometry"),
            QVariant(QByteArray("kept")));

        // A vertical exaggeration is the window's, not the project's: it goes to the settings
        // file, the project file stays byte for byte, and back at 1 the key goes again.
        QFile project(path("north.area.gravproj"));
        QVERIFY(project.open(QIODevice::ReadOnly));
        const QByteArray plain = project.readAll();
        project.close();
        // An exaggeration of 5 must reach the settings file only. The project bytes read into
        // `plain` before must not change.
        window->getCrossSections()[0]->setExaggeration(5);
        window->writeProjectFile(path("north.area.gravproj"));
        QVERIFY(project.open(QIODevice::ReadOnly));
        QCOMPARE(project.readAll(), plain);
        project.close();
        window->clearModel();
        window->readProjectFile(path("north.area.gravproj"));
        // Read back from the settings file, since the project file holds no exaggeration.
        QCOMPARE(window->getCrossSections()[0]->getExaggeration(), 5.0);
        // Back at 1, the save must remove the "crosssection0exaggeration" key.
        window->getCrossSections()[0]->setExaggeration(1);
        window->writeProjectFile(path("north.area.gravproj"));
        QVERIFY(!QSettings(path("north.area.ini"), QSettings::IniFormat)
                     .contains("crosssection0exaggeration"));

        // Without a settings file the project opens as it is, and nothing is said about it.
        QVERIFY(QFile::remove(path("north.area.ini")));
        window->clearModel();
        logged.clear();
        window->readProjectFile(path("north.area.gravproj"));
        // The single section still comes from the project file, and no console line mentions
        // ".ini".
        QCOMPARE(window->getCrossSections().size(), size_t(1));
        QVERIFY(!logged.join('\n').contains(".ini"));
    }

    // Hostile files read into the real window: every view is built from them, and still the
    // read ends promptly with a saved project.
    void hostileProjectFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The sets part shared by the rows: one set on line_a.txt, then the section keyword.
        const QByteArray sets = "OBSERVATION SETS\nObservationSet\ta\tline_a.txt\t1\t0\n"
                                "CROSS SECTIONS\n";
        // Each CrossSection line holds extremes (±1e308, NaN, infinities, negative zero, a set
        // index of 2147483647) in fields the view draws or divides by.
        QTest::newRow("absurd cross-section values")
            << "HEADER\nMASS\n" + sets +
                   "CrossSection\t0\tfalse\t-1e308\t1e308\t1e308\t-1e308\tfalse\t-1e308\t1e308"
                   "\t0\t1e-300\t-1e308\t1e308\t1e308\n"
                   "CrossSection\t2147483647\ttrue\t0\t0\t0\t0\tfalse\t1\t1\t0\t0\t5\t5\t-1\n"
                   "CrossSection\t0\ttrue\tnan\tinf\t-inf\t0\tfalse\tnan\tinf\t0\t-0\t0\t0\t0\n"
                   "END\n";
        // Display unit codes far outside 0 and 1, a huge offset value, and bodies with extreme
        // densities, positions and sizes. The prism has a huge vertex span and two repeated
        // vertices.
        QTest::newRow("absurd bodies")
            << "HEADER\ndisplayunits\t-5\t99\t2147483647\t-"
               "2147483648\noffset\t0\t0\t0\t1e308\nMASS\n"
               "SphereItem\ts\ttrue\ttrue\t#fff\t1e308\t1e308\t-1e308\t0\t1e308\n"
               "CylinderItem\tc\ttrue\ttrue\t#fff\t-1e308\t0\t0\t-1e-308\t1e308\t0\n"
               "PolygonPrismItem\tp\ttrue\ttrue\t#fff\t1\t0\t0\t0\t0\n"
               "vertex\t1e308\t1e308\nvertex\t-1e308\t1e308\nvertex\t0\t0\nvertex\t0\t0\n" +
                   sets + "CrossSection\t0\ttrue\t0\t0\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1\t8\n";
        // 64 KiB of a repeating byte pattern computed from the index, so every run reads the same
        // bytes.
        QByteArray binary(64 * 1024, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 7919) % 251);
        // Binary that happens to hold a section line is read as far as it makes sense.
        QTest::newRow("binary") << binary + "\nEND\n" + binary;
        // A prism's vertex block is never closed by "endvertices" before the sets begin.
        QTest::newRow("unterminated vertex block") << "HEADER\nMASS\nPolygonPrismItem\tp\ttrue\ttru"
                                                      "e\t#fff\t1\t0\t0\t0\t0\nvertex\t1\t2\n" +
                                                          sets + "END\n";
    }
    void hostileProjectFiles() {
        QFETCH(QByteArray, bytes);
        writeFile(path("hostile.gravproj"), bytes);
        QElapsedTimer clock;
        clock.start();
        // The read must complete, build every view and return within the time limit checked below.
        window->readProjectFile(path("hostile.gravproj"));
        QCoreApplication::processEvents();
        window->grab(); // paints every open view
        // 30000 ms bounds the read, the event processing and one full paint together.
        QVERIFY2(clock.elapsed() < 30000, "reading took too long");
        // Whatever was skipped, the read ends with the file current and the project saved.
        QVERIFY(window->isSaved());
        QCOMPARE(window->getCurrentProjectFile(), path("hostile.gravproj"));
    }

    // Indices are positions in the list actually read: after a missing set, a cross section
    // that named the second set finds none.
    void missingSetFileIsReported() {
        writeFile(path("gap.gravproj"),
                  "HEADER\nMASS\nOBSERVATION SETS\nObservationSet\tgone\tgone.txt\t1\t0\n"
                  "ObservationSet\ta\tline_a.txt\t1\t0\nCROSS SECTIONS\n"
                  "CrossSection\t1\ttrue\t0\t100\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1\t8\nEND\n");
        logged.clear();
        window->readProjectFile(path("gap.gravproj"));
        // Splitting on newlines makes the check match a whole log line, with its leading tab.
        QVERIFY(logged.join('\n').split('\n').contains(
            QStringLiteral("\tObservation set could not be loaded from gone.txt")));
        // The missing set stays in its place, so the section still shows the set it named.
        QCOMPARE(window->getObservationSets().size(), size_t(2));
        // The set for the missing "gone.txt" is kept at index 0 and marked missing.
        QVERIFY(window->getObservationSets()[0]->isMissing());
        QCOMPARE(window->getCrossSections().size(), size_t(1));
        QCOMPARE(window->getCrossSections()[0]->getObservationSet(),
                 window->getObservationSets()[1]);
    }

    // A moved folder or an unmounted drive: the sets and clouds whose files are gone stay in
    // the project, listed as missing, and a save writes their lines back as they were read,
    // lines of tags this version does not know among them. The offset stays anchored to a
    // station of a missing set, and ties to it once the file is found.
    void missingFilesAreKeptAndWrittenBackUnchanged() {
        // The project holds a cloud and two sets whose files do not exist. Tag lines after some
        // sets (noise, a survey note, drift, columns, field) belong to those sets. A fourth set
        // has an existing file and a magnetic field line. The offset is anchored to set 0, station
        // 1.
        const QByteArray text =
            "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t1\t0\t1\t0\nMASS\n"
            "CloudItem\tLens\ttrue\ttrue\t#c0504d\tgone-points.txt\t0\t1000\t0\t0\t-300\n"
            "OBSERVATION SETS\n"
            "ObservationSet\tBasin line A\tgone.txt\t1\t0\n"
            "noise\t0.02\n"
            "surveyed\t2019-05-14\tcrew B\n"
            "ObservationSet\tMap line\tgone.csv\t1\t0\n"
            "drift\tlinear\t0.01\n"
            "columns\tcomma\t1\t3\t4\t5\t6\t-\n"
            "field\tgradient\n"
            "ObservationSet\tLine A\tline_a.txt\t1\t0\n"
            "ObservationSet\tMagnetics\tline_a.txt\t1\t0\n"
            "field\tmagnetic\t50000\t65\t-3.5\n"
            "CROSS SECTIONS\n"
            "CrossSection\t2\ttrue\t0\t100\t0\t0\ttrue\t-0.0001\t0.0001\t0\t1e-05\t0\t100\t8\n"
            "CrossSection\t0\ttrue\t0\t6000\t0\t0\ttrue\t-0.0001\t0.0001\t0\t1e-05\t0\t6000"
            "\t200\n"
            "END\n";
        writeFile(path("moved.gravproj"), text);
        // Missing files do not make the read fail.
        QVERIFY(window->readProjectFile(path("moved.gravproj")));
        const std::vector<ObservationSet*> sets = window->getObservationSets();
        QCOMPARE(sets.size(), size_t(4));
        QVERIFY(sets[0]->isMissing());
        QVERIFY(sets[1]->isMissing());
        QVERIFY(!sets[2]->isMissing());
        // Only a missing file makes a set missing, whatever its field.
        QVERIFY(!sets[3]->isMissing());
        QCOMPARE(sets[3]->getField(), FieldKind::magnetic);
        QCOMPARE(sets[1]->getField(), FieldKind::gradient);
        // Row 0 of the set list is the missing "Basin line A".
        QListWidgetItem* entry = window->getObservationSetList()->item(0);
        QCOMPARE(entry->text(), QStringLiteral("Basin line A (missing)"));
        QCOMPARE(entry->foreground().color(), QColor(Qt::gray));
        QVERIFY2(entry->toolTip().contains(QStringLiteral("gone.txt could not be opened")),
                 qPrintable(entry->toolTip()));
        // Set indices in the section lines are 0-based: 2 is "Line A" and 0 is the missing set.
        QCOMPARE(window->getCrossSections()[0]->getObservationSet(), sets[2]);
        QCOMPARE(window->getCrossSections()[1]->getObservationSet(), sets[0]);
        auto* cloud = dynamic_cast<CloudItem*>(window->getMassItems()[0]);
        QCOMPARE(cloud->getSource(), QStringLiteral("gone-points.txt"));
        MassIndexModel* index = window->getMassIndexModel();
        // The body list marks the cloud missing in the same way as the set list.
        QCOMPARE(index->data(index->index(0)).toString(), QStringLiteral("Lens (missing)"));
        // The anchor is kept but ties nothing while its set is missing.
        ProjectDocument& doc = *window->document();
        QCOMPARE(doc.offsetType(), anchor);
        QCOMPARE(doc.anchorSet(), static_cast<StationSet*>(sets[0]));
        QCOMPARE(doc.gravityOffset(), 0.0);
        QVERIFY(window->isSaved());
        window->writeProjectFile(path("moved.gravproj"));
        // Nothing was edited, so the save repeats the text exactly, unknown tag lines and missing
        // sources included.
        QCOMPARE(contentsOf(path("moved.gravproj")), text);

        // Found again: one step reads the file and names it; undone, the set is missing again
        // and the project as saved.
        writeFile(path("found.txt"), "Basin survey\n0\t0\t0\t1\n50\t0\t0\t2\n");
        // Locating the file is one undoable step. The set keeps its project name "Basin line A"
        // and does not take the file's first line.
        QVERIFY(window->locateObservationSetFile(sets[0], path("found.txt")));
        QVERIFY(!sets[0]->isMissing());
        QCOMPARE(sets[0]->getNumberOfPoints(), 2);
        QCOMPARE(entry->text(), QStringLiteral("Basin line A"));
        QCOMPARE(doc.gravityOffset(), 2e-5); // the anchor station's 2 mGal, nothing modeled
        // A single step on the stack, so one undo reverts the whole locate.
        QCOMPARE(window->undoStack()->count(), 1);
        QVERIFY(!window->isSaved());
        window->undoStack()->undo();
        QVERIFY(sets[0]->isMissing());
        QCOMPARE(entry->text(), QStringLiteral("Basin line A (missing)"));
        QCOMPARE(doc.gravityOffset(), 0.0);
        // Undoing back to the read state makes the project saved again.
        QVERIFY(window->isSaved());
        window->undoStack()->redo();
        window->writeProjectFile(path("moved.gravproj"));
        // After redo and save, only the source of set 0 changes to found.txt. Its noise line and
        // the next set's lines follow unchanged.
        QVERIFY(contentsOf(path("moved.gravproj"))
                    .contains("ObservationSet\tBasin line A\tfound.txt\t1\t0\nnoise\t0.02\n"
                              "ObservationSet\tMap line\tgone.csv\t1\t0\ndrift\tlinear\t0.01\n"
                              "columns\t"));

        // Back where it was, Reload reads it too.
        writeFile(path("gone.csv"), "line,station,x,y,z,g\n7,1,0,0,0,1\n");
        // Reload acts on the selected row, so row 1, "Map line", is selected first.
        window->getObservationSetList()->setCurrentRow(1);
        window->reloadObservationSetSlot();
        QVERIFY(!sets[1]->isMissing());
        QCOMPARE(sets[1]->getName(), QStringLiteral("Map line"));
        // The field read from the project survives the reload.
        QCOMPARE(sets[1]->getField(), FieldKind::gradient);
    }

    // Opening and saving with no edit writes the very same bytes: a set keeps the name the
    // project gives it, an automatic axis the limits it was read with, map coordinates every
    // digit.
    void openAndSaveWithoutAnEditChangesNothing_data() {
        QTest::addColumn<QByteArray>("project");
        // An automatic axis with limits given in the file. Those limits must be written back as
        // read and not recomputed.
        QTest::newRow("set named by the project, automatic axis")
            << QByteArray("HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t1\t0\t0\nMASS\n"
                          "SphereItem\tOre\ttrue\ttrue\t#aaaaaa\t1000\t50\t0\t-100\t40\n"
                          "OBSERVATION SETS\nObservationSet\tBasin line A\tline_a.txt\t1\t0\n"
                          "CROSS SECTIONS\nCrossSection\t0\ttrue\t0\t100\t0\t0\ttrue\t-0.0001"
                          "\t0.0001\t0\t1e-05\t0\t100\t8\nEND\n");
        // Hand-set map coordinates in the hundreds of thousands and millions, with two decimals.
        // Every digit must survive.
        QTest::newRow("map coordinates by hand")
            << QByteArray("HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t1\t0\t0\nMASS\n"
                          "OBSERVATION SETS\nObservationSet\tLine A north\tline_a.txt\t1\t0\n"
                          "CROSS SECTIONS\nCrossSection\t0\tfalse\t684320.5\t684920.5"
                          "\t5216379.49\t5216379.49\ttrue\t0\t1\t0\t0.001\t0\t600\t8\n"
                          "END\n");
        // Feet and g/cm^3 display units, manual bounds and a manual y axis, with a bound of nine
        // decimals.
        QTest::newRow("feet and g/cm^3")
            << QByteArray("HEADER\ndisplayunits\t0\t1\t1\t1\noffset\t2\t1\t0\t0\nMASS\n"
                          "OBSERVATION SETS\nObservationSet\tLine\tline_a.txt\t0\t1\n"
                          "CROSS SECTIONS\nCrossSection\t0\tfalse\t-10.5\t410.123456789\t0"
                          "\t0\tfalse\t-2e-05\t4e-05\t0\t1e-05\t0\t420.623443604\t12\nEND\n");
    }
    void openAndSaveWithoutAnEditChangesNothing() {
        QFETCH(QByteArray, project);
        writeFile(path("kept.gravproj"), project);
        QVERIFY(window->readProjectFile(path("kept.gravproj")));
        QVERIFY(window->isSaved());
        window->writeProjectFile(path("kept.gravproj"));
        // A read followed by a write must reproduce the input exactly.
        QCOMPARE(contentsOf(path("kept.gravproj")), project);
    }

    // Undoing every step brings the project back to saved, with the text it had; redraws
    // that follow a step or its undo mark nothing.
    void undoOfEveryStepLeavesTheProjectSaved_data() {
        QTest::addColumn<QString>("step");
        // Each row is one kind of undoable step: section view changes, body edits, offset type and
        // set removal.
        for (const char* step :
             {"bounds by hand", "y axis by hand", "density", "add a body", "remove a body",
              "duplicate", "move up", "manual offset", "remove a set"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void undoOfEveryStepLeavesTheProjectSaved() {
        QFETCH(QString, step);
        // Two spheres and one set with an automatic section. duplicate and moveUp act on index 1,
        // the second sphere.
        const QByteArray text = "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t1\t0\t0\nMASS\n"
                                "SphereItem\tOre\ttrue\ttrue\t#aaaaaa\t1000\t50\t0\t-100\t40\n"
                                "SphereItem\tHost\ttrue\ttrue\t#bbbbbb\t-200\t20\t0\t-300\t90\n"
                                "OBSERVATION SETS\nObservationSet\tBasin line A\tline_a.txt\t1\t0\n"
                                "CROSS SECTIONS\nCrossSection\t0\ttrue\t0\t100\t0\t0\ttrue\t-0.0001"
                                "\t0.0001\t0\t1e-05\t0\t100\t8\nEND\n";
        writeFile(path("steps.gravproj"), text);
        QVERIFY(window->readProjectFile(path("steps.gravproj")));
        CrossSection* section = window->getCrossSections()[0];
        ProjectDocument* doc = window->document();
        if (step == QLatin1String("bounds by hand")) {
            // Clicking the checkbox turns automatic bounds off.
            section->findChild<QCheckBox*>(QStringLiteral("automaticcrossbounds"))->click();
        } else if (step == QLatin1String("y axis by hand")) {
            // The handler is registered before the button is clicked. It switches the dialog to a
            // manual axis, sets ymax and accepts.
            whenModal<QDialog>([](QDialog* dialog) {
                dialog->findChild<QRadioButton*>(QStringLiteral("manual"))->click();
                dialog->findChild<QLineEdit*>(QStringLiteral("ymax"))->setText("9e-5");
                dialog->accept();
            });
            section->findChild<QPushButton*>(QStringLiteral("yaxisoptions"))->click();
        } else if (step == QLatin1String("density")) {
            // The density change goes through the item setter, not the document.
            window->getMassItems()[0]->setDensity(1500);
        } else if (step == QLatin1String("add a body")) {
            window->addMassItem(new SphereItem(window.get()));
        } else if (step == QLatin1String("remove a body")) {
            doc->remove(0);
        } else if (step == QLatin1String("duplicate")) {
            doc->duplicate(1);
        } else if (step == QLatin1String("move up")) {
            doc->moveUp(1);
        } else if (step == QLatin1String("manual offset")) {
            window->setOffsetType(manual);
        } else if (step == QLatin1String("remove a set")) {
            // Removes the only set, which the section uses.
            doc->remove(doc->stationSets()[0]);
        }
        // Each step must be undoable and must mark the project unsaved, with '*' in the title.
        QVERIFY(window->undoStack()->canUndo());
        QVERIFY(!window->isSaved());
        QVERIFY(window->windowTitle().contains(QLatin1Char('*')));
        while (window->undoStack()->canUndo())
            window->undoStack()->undo();
        QVERIFY(window->isSaved());
        QVERIFY(!window->windowTitle().contains(QLatin1Char('*')));
        window->writeProjectFile(path("steps.gravproj"));
        // The bytes must match the original text, so redraws caused by the steps left nothing
        // behind.
        QCOMPARE(contentsOf(path("steps.gravproj")), text);
    }

    // A new view frames the stations, wherever they are, and so does a change of the
    // exaggeration; a new body starts in the middle of what the view shows, at a size that
    // shows, with a typical density contrast.
    void newViewsAndBodiesShowWhereTheStationsAre() {
        // Three stations at large map coordinates and elevations, far from the origin.
        writeFile(path("hill.txt"), "Hill line\n684000\t5216000\t350\t1.0\n"
                                    "684500\t5216100\t380\t1.2\n685000\t5216200\t400\t1.1\n");
        window->addObservationSet(new ObservationSet(path("hill.txt"), 1, 0, window.get()));
        // A new view is expected to frame the stations without being told where they are.
        CrossSection* section = window->newCrossSectionSlot();
        QVERIFY(section);
        QVERIFY(!window->isSaved());
        const auto everyStationShows = [section] {
            // Each station is placed by its distance along the section line and its z, converted
            // to pixels, and must fall inside the drawing area.
            const QRectF drawing = section->getScene()->drawingRect();
            for (const Point3D& p : section->getObservationSet()->pointList()) {
                const QPointF at =
                    section->sectionToPixel(section->alongLineDistance(p.x, p.y), p.z);
                if (!drawing.contains(at))
                    return false;
            }
            return true;
        };
        // The framing may settle only after layout events, so the check is retried until it holds
        // or times out.
        QTRY_VERIFY(everyStationShows());

        // Accepts the sphere editor with its defaults. createSphereItemSlot opens it and waits for
        // it.
        onNextModal([](QWidget* modal) {
            modal->findChild<QPushButton*>(QStringLiteral("applybutton"))->click();
        });
        window->createSphereItemSlot();
        QCOMPARE(window->getMassItems().size(), size_t(1));
        auto* sphere = dynamic_cast<SphereItem*>(window->getMassItems()[0]);
        QVERIFY(sphere);
        // The default density contrast expected for a new body.
        QCOMPARE(sphere->getDensity(), 300.0);
        const Point3D centre = sphere->getPosition();
        // Centre between the first and last station eastings.
        QVERIFY(centre.x > 684000 && centre.x < 685000);
        QVERIFY(section->getScene()->drawingRect().contains(
            section->sectionToPixel(section->alongLineDistance(centre.x, centre.y), centre.z)));
        const double radiusPixels = section->lengthToPixels(sphere->getRadius());
        // The radius must be more than 5 pixels and less than a quarter of the drawing width.
        QVERIFY2(radiusPixels > 5 && radiusPixels < section->getScene()->drawingRect().width() / 4,
                 qPrintable(QString::number(radiusPixels)));

        QComboBox* exaggeration = section->findChild<QComboBox*>(QStringLiteral("exaggeration"));
        // Switching the combo to "2" must change the section's exaggeration and keep all stations
        // inside the view.
        exaggeration->setCurrentIndex(exaggeration->findText(QStringLiteral("2")));
        QCOMPARE(section->getExaggeration(), 2.0);
        QVERIFY(everyStationShows());
    }

    // An editor refuses a sphere or cylinder without volume.
    void applyRefusesARadiusOfZero() {
        auto* sphere = new SphereItem(window.get());
        sphere->setRadius(10);
        window->addMassItem(sphere);
        QString refusal;
        // The editor handler zeroes the radius, then registers a handler for the refusal box and
        // clicks Apply. The refusal box is accepted first. Cancel is clicked from a zero-delay
        // timer because the editor stays open after the refusal.
        onNextModal([&refusal](QWidget* modal) {
            modal->findChild<QDoubleSpinBox*>(QStringLiteral("radius"))->setValue(0);
            whenModal<QMessageBox>([&refusal, modal](QMessageBox* box) {
                refusal = box->text();
                box->accept();
                QTimer::singleShot(0, modal, [modal] {
                    modal->findChild<QPushButton*>(QStringLiteral("cancelbutton"))->click();
                });
            });
            modal->findChild<QPushButton*>(QStringLiteral("applybutton"))->click();
        });
        // The editor was cancelled, so the slot reports no change.
        QVERIFY(!window->editSphereItemSlot(sphere));
        QVERIFY(refusal.contains(QStringLiteral("more than 0")));
        // The refused apply left the radius at 10.
        QCOMPARE(sphere->getRadius(), 10.0);
    }

    // Looking around (wheel, zoom keys, panning, Home, the exaggeration) is no change of the
    // project; what it moved is written with the next save all the same.
    void lookingLeavesTheProjectSaved_data() {
        QTest::addColumn<QString>("look");
        for (const char* look : {"wheel", "zoom key", "pan", "home", "exaggeration"})
            QTest::newRow(look) << QString::fromLatin1(look);
    }
    void lookingLeavesTheProjectSaved() {
        QFETCH(QString, look);
        buildModel(*window);
        // Saved first, so any later mark of unsaved comes from the looking itself.
        window->writeProjectFile(path("look.gravproj"));
        QVERIFY(window->isSaved());
        CrossSection* section = window->getCrossSections()[0];
        QWidget* scene = section->getScene();
        const QPointF middle(scene->width() / 2.0, scene->height() / 2.0);
        if (look == QLatin1String("wheel")) {
            // An angle delta of 120 is one wheel notch, sent at the centre of the scene.
            QWheelEvent wheel(middle, scene->mapToGlobal(middle.toPoint()), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(scene, &wheel);
        } else if (look == QLatin1String("zoom key")) {
            QTest::keyClick(scene, Qt::Key_Plus);
        } else if (look == QLatin1String("pan")) {
            // Pans by 40, 25 pixels.
            section->panView(QPointF(40, 25));
        } else if (look == QLatin1String("home")) {
            // Pans away first so that Home has something to undo.
            section->panView(QPointF(40, 25));
            QTest::keyClick(scene, Qt::Key_Home);
        } else {
            section->setExaggeration(5);
        }
        QVERIFY(window->isSaved());
        QVERIFY(!window->windowTitle().contains(QLatin1Char('*')));
        // Only the pan row checks the file. The pan moved the section bounds, and an explicit save
        // writes them although the project counted as saved.
        if (look == QLatin1String("pan")) {
            const QByteArray before = contentsOf(path("look.gravproj"));
            window->saveSlot();
            QVERIFY(contentsOf(path("look.gravproj")) != before);
        }
    }

    void unreadableProjectLeavesANewProject() {
        logged.clear();
        // Reading a file that does not exist returns false and logs exactly one line.
        QVERIFY(!window->readProjectFile(path("absent.gravproj")));
        QCOMPARE(logged, QStringList{"Could not open project file " + path("absent.gravproj")});
        QCOMPARE(window->windowTitle(), QStringLiteral("Tellurix: New Project"));
        FailureNotice* notice = FailureNotice::current();
        // FailureNotice::current() is the notice now shown. The test closes it so it does not
        // carry into later checks.
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->informativeText(),
                 path("absent.gravproj") + " could not be opened. Nothing was changed.");
        notice->close();
    }

    // A save that fails leaves the old file, the saved flag, the title, the current file and
    // the settings file as they were.
    void failedSaveChangesNothing_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("replaceCurrent");
        // The target's folder does not exist.
        QTest::newRow("folder does not exist") << "missing/other.gravproj" << false;
        // The target is a folder of that name, created below.
        QTest::newRow("target is a folder") << "afolder.gravproj" << false;
        // The current file itself is the target but cannot be replaced. This row needs the
        // Unreplaceable guard.
        QTest::newRow("current file cannot be replaced") << "" << true;
    }
    void failedSaveChangesNothing() {
        QFETCH(QString, target);
        QFETCH(bool, replaceCurrent);
        // Made for every row, so every row can also check it is still a folder at the end.
        QVERIFY(QDir(dir->path()).mkdir("afolder.gravproj"));
        buildModel(*window);
        const QString current = path("kept.gravproj");
        window->writeProjectFile(current);
        const QByteArray before = contentsOf(current);
        // May be "<missing>" if no settings file was written. An identical result after the
        // attempt still passes.
        const QByteArray settingsBefore = contentsOf(path("kept.ini"));
        // The window must stay unsaved, and its title with '*' must stay as it was.
        makeUnsaved();
        const QString title = window->windowTitle();

        const QString attempt = replaceCurrent ? current : path(target);
        std::unique_ptr<Unreplaceable> lock;
        if (replaceCurrent) {
            lock = std::make_unique<Unreplaceable>(current);
            // Not every system can lock the file, for example without a Linux filesystem that
            // supports the flag. The row is skipped rather than failed.
            if (!lock->isActive())
                QSKIP("this system offers no way to make a file unreplaceable");
        }
        // A new window size that a settings write would record. The unchanged settings file below
        // shows none happened.
        window->resize(333, 222);
        logged.clear();
        window->writeProjectFile(attempt);
        // The lock is released as soon as the attempt is over, so the checks and cleanup work on a
        // writable folder.
        lock.reset();

        // The log names the path that was attempted, not the current file.
        QCOMPARE(logged, QStringList{"Could not save project file to " + attempt});
        FailureNotice* notice = FailureNotice::current();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("The project could not be saved."));
        notice->close();
        QCOMPARE(contentsOf(current), before);
        QCOMPARE(contentsOf(path("kept.ini")), settingsBefore);
        QVERIFY(!window->isSaved());
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->getCurrentProjectFile(), current);
        // The working directory is unchanged, compared in canonical form.
        QCOMPARE(QDir::currentPath(), QDir(dir->path()).canonicalPath());
        // No settings file appears beside the failed target.
        QVERIFY(!QFileInfo::exists(path("other.ini")));
        QVERIFY(QFileInfo(path("afolder.gravproj")).isDir());
    }

    void saveAsAppendsTheExtension_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // A bare name gains ".gravproj".
        QTest::newRow("bare name") << "model"
                                   << "model.gravproj";
        QTest::newRow("already there") << "model.gravproj"
                                       << "model.gravproj";
        // The suffix is compared case-sensitively, so ".GRAVPROJ" still gets ".gravproj" appended.
        QTest::newRow("case matters") << "model.GRAVPROJ"
                                      << "model.GRAVPROJ.gravproj";
        QTest::newRow("other extension") << "model.txt"
                                         << "model.txt.gravproj";
    }
    void saveAsAppendsTheExtension() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        Answers answers;
        answerFileDialog(answers, path(chosen));
        window->saveAsSlot();
        // Exactly one dialog: Save As asks no question first.
        QCOMPARE(answers.seen, QStringList{"file dialog: Save Project As..."});
        QCOMPARE(window->getCurrentProjectFile(), path(written));
        // The file exists under the appended name, not the chosen one.
        QVERIFY(QFileInfo(path(written)).isFile());
        QVERIFY(window->isSaved());
    }

    void saveOfANewProjectAsksForAName() {
        makeUnsaved();
        const QString title = window->windowTitle();
        Answers answers;
        // An empty path makes the handler cancel the Save As dialog.
        answerFileDialog(answers, QString());
        window->saveSlot();
        QCOMPARE(answers.seen, QStringList{"file dialog: Save Project As..."});
        // Cancelling Save As leaves the work unsaved and the title unchanged.
        QVERIFY(!window->isSaved());
        QCOMPARE(window->windowTitle(), title);

        // With a current file, save writes it without asking.
        window->writeProjectFile(path("p.gravproj"));
        makeUnsaved();
        // No handler is registered this time, since a current file exists and no dialog is
        // expected.
        window->saveSlot();
        QVERIFY(window->isSaved());
        QVERIFY(contentsOf(path("p.gravproj")).contains("SphereItem\tWork"));
    }

    // The unsaved-work question for new, open and close: what each answer does.
    void unsavedWorkQuestion_data() {
        QTest::addColumn<QString>("occasion");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveAs"); // name for the save-as dialog, "" cancels it
        QTest::addColumn<bool>("goesOn");    // model cleared, or window closed
        QTest::addColumn<bool>("written");
        // The three answers to the unsaved-work question, as QMessageBox button codes stored in
        // int columns.
        const int save = QMessageBox::Save, discard = QMessageBox::Discard,
                  cancel = QMessageBox::Cancel;
        // Five rows for each occasion, 15 in all. Only discard, and save with a usable name, let
        // the action go on. A failed or cancelled save keeps the work.
        for (const char* occasion : {"new", "open", "close"}) {
            const QString o = QLatin1String(occasion);
            QTest::newRow(qPrintable(o + ": discard")) << o << discard << "" << true << false;
            QTest::newRow(qPrintable(o + ": cancel")) << o << cancel << "" << false << false;
            QTest::newRow(qPrintable(o + ": save, name given"))
                << o << save << "saved.gravproj" << true << true;
            QTest::newRow(qPrintable(o + ": save, save-as cancelled keeps the work"))
                << o << save << "" << false << false;
            // The "missing" folder does not exist, so the save fails and the action must stop.
            QTest::newRow(qPrintable(o + ": save fails, work kept"))
                << o << save << "missing/x.gravproj" << false << false;
        }
    }
    void unsavedWorkQuestion() {
        QFETCH(QString, occasion);
        QFETCH(int, answer);
        QFETCH(QString, saveAs);
        QFETCH(bool, goesOn);
        QFETCH(bool, written);
        makeUnsaved();
        Answers answers;
        const auto button = static_cast<QMessageBox::StandardButton>(answer);
        const bool asksForName = answer == QMessageBox::Save;
        // The callback runs before the answer is clicked. For Save it registers the Save As
        // answer. When an open goes on, the open dialog that follows is answered with cancel,
        // registered from a zero-delay timer.
        answerQuestion(answers, button, [&answers, asksForName, saveAs, occasion, goesOn, this] {
            if (asksForName)
                answerFileDialog(answers, saveAs.isEmpty() ? QString() : path(saveAs));
            if (occasion == "open" && goesOn) // then the open dialog, cancelled
                QTimer::singleShot(0, [&answers] { answerFileDialog(answers, QString()); });
        });

        bool closed = false;
        // Each slot asks the question itself and returns after the dialogs are answered. close()
        // returns whether the window closed.
        if (occasion == "new")
            window->newSlot();
        else if (occasion == "open")
            window->openSlot();
        else
            closed = window->close();

        // Each occasion has its own informative text. The main text is the same for all three.
        const QString informative =
            occasion == "new"    ? "Do you want to save your changes before starting a new project?"
            : occasion == "open" ? "Do you want to save your work before opening another project?"
                                 : "Do you want to save your project before exiting?";
        // value(0) gives an empty string, not a crash, if no dialog was seen, so the comparison
        // just fails.
        QCOMPARE(answers.seen.value(0), "You have unsaved work. / " + informative);
        // Only the "save, name given" rows create saved.gravproj.
        QCOMPARE(QFileInfo::exists(path("saved.gravproj")), written);
        if (saveAs.startsWith("missing/"))
            QVERIFY(logged.join('\n').contains("Could not save project file to "));
        if (occasion == "close") {
            QCOMPARE(closed, goesOn);
        } else if (occasion == "open") {
            // The open dialog was cancelled: whatever the answer, the work is still there.
            QCOMPARE(window->getMassItems().size(), size_t(1));
            QCOMPARE(window->isSaved(), written);
        } else {
            // For "new", the model is cleared and saved exactly when the answer let it go on.
            QCOMPARE(window->getMassItems().empty(), goesOn);
            QCOMPARE(window->isSaved(), goesOn);
            if (goesOn)
                QCOMPARE(window->windowTitle(), QStringLiteral("Tellurix: New Project"));
        }
        // When the open went on, the last dialog seen was the Open Project file dialog.
        if (occasion == "open" && goesOn)
            QCOMPARE(answers.seen.last(), QStringLiteral("file dialog: Open Project"));
    }

    void savedProjectIsNotQuestioned() {
        window->writeProjectFile(path("quiet.gravproj"));
        // The second write stores a project with one section, so the later open can be checked by
        // its section count.
        window->addCrossSectionSlot();
        window->writeProjectFile(path("quiet.gravproj"));
        QVERIFY(window->isSaved());
        Answers answers;
        answerFileDialog(answers, path("quiet.gravproj"));
        window->openSlot();
        // Only the file dialog appeared: no unsaved-work question for a saved project.
        QCOMPARE(answers.seen, QStringList{"file dialog: Open Project"});
        QCOMPARE(window->getCrossSections().size(), size_t(1));
        QCOMPARE(window->getCurrentProjectFile(), path("quiet.gravproj"));

        // Cancelling the open dialog changes nothing.
        answerFileDialog(answers, QString());
        window->openSlot();
        QCOMPARE(window->getCrossSections().size(), size_t(1));
        QCOMPARE(window->getCurrentProjectFile(), path("quiet.gravproj"));
        QCOMPARE(window->windowTitle(), "Tellurix: " + path("quiet.gravproj"));

        // A saved project closes without a question.
        QVERIFY(window->close());
    }

    // Escape in the open dialog after "Discard" keeps the unsaved work on screen: it goes
    // only once another project is really chosen.
    void cancelledOpenKeepsTheWork() {
        buildModel(*window);
        window->writeProjectFile(path("work.gravproj"));
        makeUnsaved();
        Answers answers;
        // Discard is followed by a cancelled open dialog, registered from a zero-delay timer.
        answerQuestion(answers, QMessageBox::Discard, [&answers] {
            QTimer::singleShot(0, [&answers] { answerFileDialog(answers, QString()); });
        });
        window->openSlot();
        // Two dialogs in all: the question and the open dialog.
        QCOMPARE(answers.seen.size(), 2);
        // Five bodies from buildModel plus the "Work" sphere, all still present.
        QCOMPARE(window->getMassItems().size(), size_t(6));
        QCOMPARE(window->getObservationSets().size(), size_t(2));
        QCOMPARE(window->getCrossSections().size(), size_t(2));
        QVERIFY(!window->isSaved());
        // The current file and the unsaved state also stay.
        QCOMPARE(window->getCurrentProjectFile(), path("work.gravproj"));
    }

    // A file in which no line is a section keyword is no project: refused with a notice that
    // names it, and the open project, title, current file and settings stay as they were.
    void fileThatIsNoProjectIsRefused_data() {
        QTest::addColumn<bool>("throughTheDialog");
        QTest::addColumn<QByteArray>("bytes");
        // A station file: a name line and two stations, but no section keyword.
        const QByteArray stations = "Line A north\n0\t0\t0\t1.5\n100\t0\t0\t1.7\n";
        QTest::newRow("station file, read directly") << false << stations;
        QTest::newRow("station file, through Open Project") << true << stations;
        QTest::newRow("empty file") << false << QByteArray();
        // 4 KiB of the same index-derived byte pattern as the hostile binary row.
        QByteArray binary(4096, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 7919) % 251);
        QTest::newRow("binary, through Open Project") << true << binary;
    }
    void fileThatIsNoProjectIsRefused() {
        QFETCH(bool, throughTheDialog);
        QFETCH(QByteArray, bytes);
        buildModel(*window);
        const QString current = path("kept.gravproj");
        window->writeProjectFile(current);
        const QByteArray settings = contentsOf(path("kept.ini"));
        const QString title = window->windowTitle();
        const QString junk = path("junk.gravproj");
        writeFile(junk, bytes);
        logged.clear();
        // Through the dialog, the open goes ahead without a question because the project was just
        // saved.
        if (throughTheDialog) {
            Answers answers;
            answerFileDialog(answers, junk);
            window->openSlot();
            QCOMPARE(answers.seen, QStringList{"file dialog: Open Project"});
        } else {
            // A direct read returns false for a file that is not a project.
            QVERIFY(!window->readProjectFile(junk));
        }
        QCOMPARE(window->getCurrentProjectFile(), current);
        QCOMPARE(window->windowTitle(), title);
        QVERIFY(window->isSaved());
        // The five bodies, two sets and two sections of buildModel are still loaded.
        QCOMPARE(window->getMassItems().size(), size_t(5));
        QCOMPARE(window->getObservationSets().size(), size_t(2));
        QCOMPARE(window->getCrossSections().size(), size_t(2));
        // The refused file is not modified.
        QCOMPARE(contentsOf(junk), bytes);
        QCOMPARE(contentsOf(path("kept.ini")), settings);
        // No settings file is created for the refused name.
        QVERIFY(!QFileInfo::exists(path("junk.ini")));
        QCOMPARE(QDir::currentPath(), QDir(dir->path()).canonicalPath());
        FailureNotice* notice = FailureNotice::current();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("The project could not be opened."));
        // The notice's informative text is the log line plus "Nothing was changed."
        QCOMPARE(notice->informativeText(),
                 junk + QStringLiteral(" is not a project file: none of its lines is HEADER, "
                                       "MASS, OBSERVATION SETS, CROSS SECTIONS or END. Nothing "
                                       "was changed."));
        QCOMPARE(logged, QStringList{junk + " is not a project file: none of its lines is "
                                            "HEADER, MASS, OBSERVATION SETS, CROSS SECTIONS or "
                                            "END."});
        notice->close();
    }

    // Save As into another folder: relative sources are rewritten to name the same files
    // from there, absolute ones stay; the reopened project finds every set and the cloud.
    void saveAsIntoAnotherFolderKeepsTheSources() {
        buildModel(*window);
        window->writeProjectFile(path("here.gravproj"));
        const QByteArray here = contentsOf(path("here.gravproj"));
        // In place, both relative sources are written as they were given.
        QVERIFY(here.contains("\tpoints.txt\t"));
        QVERIFY(here.contains("\tline_a.txt\t"));
        QVERIFY(QDir(dir->path()).mkpath("elsewhere/deeper"));
        // Two levels below the project's folder, so relative sources need "../../".
        const QString moved = path("elsewhere/deeper/moved.gravproj");
        window->writeProjectFile(moved);
        const QByteArray text = contentsOf(moved);
        QVERIFY2(text.contains("\t../../points.txt\t"), text.constData());
        // The absolute source of the second set is kept verbatim after its written name.
        QVERIFY2(text.contains("\tFive stations\t" + path("five.txt").toUtf8() + "\t"),
                 text.constData());
        QVERIFY2(text.contains("\t../../line_a.txt\t"), text.constData());
        // The items hold the rewritten paths, so the next save in place changes nothing.
        QCOMPARE(window->getObservationSets()[0]->getSource(), QStringLiteral("../../line_a.txt"));
        QCOMPARE(dynamic_cast<CloudItem*>(window->getMassItems()[2])->getSource(),
                 QStringLiteral("../../points.txt"));
        // Saving again in the new place changes nothing, since the sources are already relative to
        // it.
        window->writeProjectFile(moved);
        QCOMPARE(contentsOf(moved), text);

        window->clearModel();
        logged.clear();
        // The reopened project resolves "../../" against its own folder. Every set and the cloud
        // load, and no notice appears.
        QVERIFY(window->readProjectFile(moved));
        QVERIFY2(!logged.join('\n').contains("could not"), qPrintable(logged.join('\n')));
        QCOMPARE(window->getObservationSets().size(), size_t(2));
        QCOMPARE(window->getObservationSets()[0]->getNumberOfPoints(), 2);
        QCOMPARE(dynamic_cast<CloudItem*>(window->getMassItems()[2])->getPoints().size(),
                 size_t(2));
        QVERIFY(!FailureNotice::current());

        // And back up: the paths come back to what they were, byte for byte.
        window->writeProjectFile(path("here.gravproj"));
        QCOMPARE(contentsOf(path("here.gravproj")), here);
    }

    // A reload that fails keeps the set's stations and name and says why; one that works
    // shows the new name everywhere.
    void reloadKeepsTheSetOrShowsItsNewName() {
        buildModel(*window);
        ObservationSet* set = window->getObservationSets()[0];
        const int stations = set->getNumberOfPoints();
        const QString name = set->getName();
        window->getObservationSetList()->setCurrentRow(0);
        // Opens the table of the selected set, whose title is checked at the end.
        window->openObservationSetTable();
        QVERIFY(set->getTable());
        // The source is moved away, so the next reload cannot open it.
        QVERIFY(QFile::rename(path("line_a.txt"), path("renamed.txt")));
        logged.clear();
        window->reloadObservationSetSlot();
        QCOMPARE(set->getNumberOfPoints(), stations);
        QCOMPARE(set->getName(), name);
        QCOMPARE(window->getObservationSetList()->item(0)->text(), name);
        // The second section still shows the same set object after the failed reload.
        QCOMPARE(window->getCrossSections()[1]->getObservationSet(), set);
        FailureNotice* notice = FailureNotice::current();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), "Problems reloading the set \"" + name + "\"");
        QCOMPARE(notice->informativeText(),
                 "The station file line_a.txt could not be opened. The set \"" + name +
                     "\" keeps the stations it had.");
        notice->close();

        // A file that yields no station keeps the set as well.
        writeFile(path("line_a.txt"), "Only a name\nnot\ta\tstation\n");
        window->reloadObservationSetSlot();
        QCOMPARE(set->getNumberOfPoints(), stations);
        QCOMPARE(set->getName(), name);
        QVERIFY(FailureNotice::current());
        QVERIFY(FailureNotice::current()->informativeText().contains("holds no station"));

        // Three stations. The first line gives the new set name.
        writeFile(path("line_a.txt"), "Line A, second survey\n0\t0\t0\t1\n50\t0\t0\t2\n"
                                      "100\t0\t0\t3\n");
        window->reloadObservationSetSlot();
        QCOMPARE(set->getNumberOfPoints(), 3);
        const QString renamed = QStringLiteral("Line A, second survey");
        QCOMPARE(set->getName(), renamed);
        QCOMPARE(window->getObservationSetList()->item(0)->text(), renamed);
        for (CrossSection* section : window->getCrossSections())
            QCOMPARE(section->findChild<QComboBox*>("obscombo")->itemText(1), renamed);
        // The open table's title follows the new name.
        QCOMPARE(set->getTable()->titleLabel()->text(), renamed);
    }

    // Everything that went wrong while a project was read ends in one notice: what, how
    // many lines were skipped, and a button to the Log.
    void problemsOfAReadEndInOneNotice() {
        // Of the four data lines, "0 0 0 1" is a station, "bad line" and "200 0" give none, and
        // "100 0 0 x" is a station without a gravity value. That leaves 2 stations, 2 skipped
        // lines and 1 line without gravity.
        writeFile(path("rough.txt"), "Rough line\n0\t0\t0\t1\nbad line\n100\t0\t0\tx\n"
                                     "200\t0\n");
        // The sphere's radius field is "x", the cloud's point file and one set's file do not
        // exist, and there is no END line.
        writeFile(path("rough.gravproj"),
                  "HEADER\nMASS\nSphereItem\ts\ttrue\ttrue\t#ffffff\t1\t0\t0\t-10\tx\n"
                  "CloudItem\tc\ttrue\ttrue\t#ffffff\tno_points.txt\t0\t1\t0\t0\t0\n"
                  "OBSERVATION SETS\nObservationSet\tr\trough.txt\t1\t0\n"
                  "ObservationSet\tg\tgone.txt\t1\t0\nCROSS SECTIONS\n");
        QVERIFY(window->readProjectFile(path("rough.gravproj")));
        // The set whose file is gone stays, as missing.
        QCOMPARE(window->getObservationSets().size(), size_t(2));
        QVERIFY(window->getObservationSets()[1]->isMissing());
        QCOMPARE(window->getObservationSets()[0]->getNumberOfPoints(), 2);
        FailureNotice* notice = FailureNotice::current();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), "Problems reading the project " + path("rough.gravproj"));
        // One notice lists every problem in reading order and ends with the total. The 2 station
        // lines and the 2 project lines make the 4 skipped lines.
        QCOMPARE(notice->informativeText(),
                 QStringList({"The point file no_points.txt of the cloud \"c\" could not be "
                              "opened.",
                              "2 lines of the station file rough.txt gave no station and were "
                              "skipped.",
                              "1 line of the station file rough.txt had no readable gravity "
                              "value; their stations have no empirical value.",
                              "The station file gone.txt could not be opened.",
                              "2 lines of the project could not be read in full.",
                              "The project file ends early: its END line is missing, so what "
                              "followed may be lost.",
                              "4 lines were skipped in all."})
                     .join('\n'));
        auto* log = window->findChild<QDockWidget*>(QStringLiteral("consoledockwidget"));
        // The log dock starts hidden, and the notice's button shows it.
        QVERIFY(log && !log->isVisible());
        notice->showLogButton()->click();
        QVERIFY(log->isVisible());
        // The notice goes away once the Log button was used, possibly after further events.
        QTRY_VERIFY(!FailureNotice::current());

        // A clean read says nothing.
        window->clearModel();
        buildModel(*window);
        window->writeProjectFile(path("clean.gravproj"));
        window->clearModel();
        QVERIFY(window->readProjectFile(path("clean.gravproj")));
        QVERIFY(!FailureNotice::current());
    }

    // An anchor that names a station without a value is warned about once per read, however
    // many sets follow it.
    void anchorWarningOncePerRead() {
        // Offset type 1, anchor set 0, station 0. The same check happens for each of the three
        // sets that follow.
        writeFile(path("anchored.gravproj"),
                  "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t1\t0\t0\t0\nMASS\n"
                  "OBSERVATION SETS\nObservationSet\tf\tfive.txt\t1\t0\n"
                  "ObservationSet\ta\tline_a.txt\t1\t0\nObservationSet\tb\tline_a.txt\t1\t0\n"
                  "ObservationSet\tc\tline_a.txt\t1\t0\nCROSS SECTIONS\nEND\n");
        logged.clear();
        QVERIFY(window->readProjectFile(path("anchored.gravproj")));
        QCOMPARE(window->getOffsetType(), anchor);
        QCOMPARE(window->getAnchorSet(), window->getObservationSets()[0]);
        // One warning in the log, though several sets are read after the anchor.
        QCOMPARE(logged.filter(QStringLiteral("Cannot set anchor point")).size(), 1);
    }

    void unitsDialog() {
        // Opens on the current units; Apply stores them and marks the project unsaved.
        QStringList shown;
        whenModal<QDialog>([&shown](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Display units"));
            // Each entry is "current text/number of choices". Every combo is expected to offer
            // two.
            for (const char* name : {"acceleration", "distance", "density", "mass"}) {
                auto* box = dialog->findChild<QComboBox*>(QLatin1String(name));
                shown << box->currentText() + "/" + QString::number(box->count());
            }
            // Distance index 1 is applied, so the global distanceUnit becomes 1.
            dialog->findChild<QComboBox*>("distance")->setCurrentIndex(1);
            dialog->findChild<QPushButton*>("applybutton")->click();
        });
        window->openUnitsDialog();
        QCOMPARE(shown, (QStringList{"mGal/2", "m/2", "kg/m^3/2", "kg/2"}));
        QCOMPARE(distanceUnit, 1);
        QVERIFY(!window->isSaved());

        // Cancel changes nothing, not even the saved flag.
        window->writeProjectFile(path("u.gravproj"));
        whenModal<QDialog>([](QDialog* dialog) {
            // Changed in the dialog but cancelled, so gravityUnit stays 1 and the project stays
            // saved.
            dialog->findChild<QComboBox*>("acceleration")->setCurrentIndex(0);
            dialog->findChild<QPushButton*>("cancelbutton")->click();
        });
        window->openUnitsDialog();
        QCOMPARE(gravityUnit, 1);
        QVERIFY(window->isSaved());

        // A code from a project that is neither 0 nor 1 selects nothing and comes back as -1.
        setMassUnit(7);
        int massIndex = 0;
        whenModal<QDialog>([&massIndex](QDialog* dialog) {
            massIndex = dialog->findChild<QComboBox*>("mass")->currentIndex();
            dialog->findChild<QPushButton*>("applybutton")->click();
        });
        window->openUnitsDialog();
        QCOMPARE(massIndex, -1);
        QCOMPARE(massUnit, -1);
    }

    void helpDialog() {
        QStringList links;
        whenModal<QDialog>([&links](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Help and About"));
            // The version label joins "v", tellurixVersion() and a fixed sentence.
            QCOMPARE(dialog->findChild<QLabel*>("label_7")->text(),
                     QStringLiteral("v") + QLatin1String(tellurixVersion()) +
                         QStringLiteral("<br>Full text documentation is "
                                        "available in the download package."));
            // The licence the program is given under, with its warranty disclaimer.
            const QString terms =
                dialog->findChild<QPlainTextEdit*>("plainTextEdit")->toPlainText();
            QVERIFY(terms.contains("GPL-3.0-or-later"));
            QVERIFY(terms.contains("GNU General Public License"));
            QVERIFY(terms.contains("WITHOUT ANY WARRANTY"));
            // Three labels that must open their links externally. Their texts are collected and
            // checked after the dialog closes.
            for (const char* name : {"label_8", "label_4", "label_6"}) {
                auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
                QVERIFY(label->openExternalLinks());
                links << label->text();
            }
            dialog->reject();
        });
        window->helpSlot();
        QCOMPARE(links.size(), 3);
        // Each collected label text must contain the expected host name.
        for (const QString& link : links)
            QVERIFY2(link.contains("example.org"), qPrintable(link));
        // The second label also holds a mail link.
        QVERIFY(links[1].contains("mailto:"));
    }
};

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestProjectLifecycle)
#include "tst_projectlifecycle.moc"
