// SPDX-License-Identifier: GPL-3.0-or-later

// The cross-section window inside a real main window: bounds, y axis, set selection,
// profile context menu, offset anchor, picture files and the y-axis dialog.
#include "core/document/projectdocument.h"
#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "core/support/console.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/crosssection/residualstrip.h"
#include "gui/crosssection/yaxisui.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Separators are shown as "|" so a menu's layout can be compared as one list.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Runs `job` on the first visible top-level widget of type W (a dialog or a popup menu) once
// it opens, however long that takes on a loaded machine; the event loop that shows it keeps
// running, so the test never blocks. A widget still open after the job (a file dialog may not
// take its selection at once) gets the job again; one that stays open for seconds is closed,
// so that a fault fails the test instead of hanging it.
template <typename W> void whenShown(std::function<void(W*)> job) {
    // The timer belongs to the application, not to the test, so it keeps polling while the test
    // function is blocked in the widget's own event loop. Twenty milliseconds a tick and 250 ticks
    // give about five seconds before the widget is closed.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    // Shared, so every copy of the lambda counts the same ticks.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, job, ticks]() {
        W* shown = nullptr;
        // If several match, the last visible one in the top-level list is taken.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<W*>(w); candidate && candidate->isVisible())
                shown = candidate;
        // Nothing shown yet: wait for the next tick without counting.
        if (!shown)
            return;
        const bool expired = ++*ticks > 250;
        if (expired)
            shown->close();
        else
            job(shown);
        // Stops once the job closed the widget or time ran out; a widget the job left open gets
        // the job again on the next tick.
        if (!shown->isVisible() || expired) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Absolute tolerance, for values as small as 1e-5 where a relative one is not needed.
bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// Every test gets a new, shown main window and an empty list of log lines; cleanup destroys the
// window before the log sink goes, and puts the units back.
class TestCrossSection : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Held by pointer so each test can build and drop its own window.
    std::unique_ptr<MainWindow> mainWindow;
    // Log lines routed here by init, for tests that expect a failure message or none.
    QStringList console;

    QString writeFile(const QString& name, const QByteArray& content) {
        return testsupport::writeBytes(dir.filePath(name), content);
    }

    // The set is read from a new file in the test folder and added to the window; then every open
    // cross section refreshes its combo, so the set can be chosen by its index there.
    ObservationSet* addSet(const QString& name, const QByteArray& content) {
        auto* set = new ObservationSet(writeFile(name + QStringLiteral(".txt"), content), 0, 0,
                                       mainWindow.get());
        mainWindow->addObservationSet(set);
        for (CrossSection* cs : mainWindow->getCrossSections())
            cs->updateObservationSetCombo();
        return set;
    }

    // Stations along x; the third one projects beyond the last (the line ends at 200 m).
    ObservationSet* addLineSet() {
        // Four stations: the line runs from the first, at x 0, to the last, at x 200, so it is 200
        // m long. The third, at x 250 with the missing value -999999, projects 250 m along it,
        // beyond the end.
        return addSet(QStringLiteral("line"), "Line\n0\t0\t0\t1e-5\n100\t0\t0\t2e-5\n"
                                              "250\t5\t0\t-999999\n200\t0\t0\t3e-5\n");
    }

    // Opens a cross section as the menu would and returns it.
    CrossSection* openSection() { return mainWindow->addCrossSectionSlot(); }

private slots:
    void init() {
        setDistanceUnit(0);
        setGravityUnit(0);
        mainWindow = std::make_unique<MainWindow>();
        mainWindow->resize(1200, 900);
        // Shown so the sub-windows are visible and widgets can be grabbed.
        mainWindow->show();
        // After the main window, which routes the log to its own pane.
        console.clear();
        // The sink is set after the main window exists, since the main window sets its own.
        setConsoleSink([this](const QString& text) { console << text; });
    }
    void cleanup() {
        // The window goes first, while the sink still takes any lines its destruction writes.
        mainWindow.reset();
        setConsoleSink(nullptr);
        setDistanceUnit(0);
        setGravityUnit(0);
    }

    void newWindowStartsEmpty() {
        CrossSection* cs = openSection();
        QVERIFY(cs);
        QCOMPARE(static_cast<int>(mainWindow->getCrossSections().size()), 1);
        QCOMPARE(mainWindow->getCrossSections().front(), cs);
        // A new cross-section window opens 600 pixels high.
        QCOMPARE(cs->getContainerWindow()->height(), 600);
        QVERIFY(cs->getContainerWindow()->isVisible());
        QCOMPARE(cs->windowTitle(), QStringLiteral("Cross section"));
        const CrossSectionClass& form = cs->getForm();
        // Only the placeholder entry while the project holds no set.
        QCOMPARE(form.obscombo->count(), 1);
        QCOMPARE(form.obscombo->itemText(0), QStringLiteral("[Select Observation Set]"));
        QVERIFY(form.automaticcrossbounds->isChecked());
        QVERIFY(cs->getAutomaticBounds());
        QVERIFY(!form.x1->isEnabled() && !form.y2->isEnabled());
        // Without a set the automatic range is 0 to 1 m.
        QCOMPARE(cs->getXmin(), 0.0);
        QCOMPARE(cs->getXmax(), 1.0);
        QCOMPARE(cs->getObservationSet(), nullptr);
        QCOMPARE(cs->getObservationSetIndex(), -1);
        QCOMPARE(form.splitter->count(), 2);
        // The profile side holds the graph and the residual strip above the misfit line.
        QCOMPARE(form.splitter->widget(0), cs->getProfilePanel());
        QCOMPARE(form.profilesplitter->widget(0), static_cast<QWidget*>(cs->getProfileGraph()));
        QCOMPARE(form.profilesplitter->widget(1), static_cast<QWidget*>(cs->getResidualStrip()));
        QCOMPARE(form.splitter->widget(1), static_cast<QWidget*>(cs->getScene()));
        // Opening a section marks the project as unsaved.
        QVERIFY(!mainWindow->isSaved());

        // Marked saved first, so closing the window is seen to change the state again.
        mainWindow->setSaved(true);
        cs->getContainerWindow()->close();
        // QTRY because the window leaves the list only after the close is processed.
        QTRY_VERIFY(mainWindow->getCrossSections().empty());
        QVERIFY(!mainWindow->isSaved());
    }

    // End points follow the first and last station; the x range reaches the farthest
    // projection, here beyond the end point.
    void automaticBoundsFollowTheStations() {
        // Distance unit 1 shows feet in the boxes; the stored values stay in metres.
        setDistanceUnit(1);
        CrossSection* cs = openSection();
        ObservationSet* set = addLineSet();
        // Index 1 is the first set; index 0 is the placeholder.
        cs->getForm().obscombo->setCurrentIndex(1);
        QCOMPARE(cs->getObservationSet(), set);
        QCOMPARE(cs->getX1(), 0.0);
        QCOMPARE(cs->getX2(), 200.0);
        QCOMPARE(cs->getY2(), 0.0);
        QCOMPARE(cs->getXmin(), 0.0);
        // The range reaches the third station's projection at 250 m, past the 200 m end point.
        QCOMPARE(cs->getXmax(), 250.0);
        // Shown a little wider, so the last station is not drawn on the frame.
        QCOMPARE(cs->getProfileGraph()->getXmax(), 255.0);
        QCOMPARE(cs->getProfileGraph()->getXmin(), -5.0);
        // Boxes disabled, showing feet.
        QVERIFY(!cs->getForm().x2->isEnabled());
        // 200 m shown in feet: 200 / 0.3048 = 656.167979003.
        QCOMPARE(cs->getForm().x2->text(), QStringLiteral("656.167979003"));
        QCOMPARE(static_cast<int>(cs->getProfileGraph()->getDistances().size()), 4);
        // Each station keeps its own distance; the third is the one at 250 m.
        QCOMPARE(cs->getProfileGraph()->getDistances()[2], 250.0);
    }

    // The distances along the line are kept between updates; whatever changed, the graph
    // shows each station where the line puts it, and the x range reaches the farthest.
    void keptDistancesFollowTheLineAndTheStations_data() {
        QTest::addColumn<QString>("change");
        // The row names double as the change to make in the test.
        for (const char* change : {"drag a body", "move an end point", "reload other stations",
                                   "show another set", "undo the reload"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void keptDistancesFollowTheLineAndTheStations() {
        QFETCH(QString, change);
        // A body under the line, so modeled values depend on its position.
        auto* sphere = new SphereItem(mainWindow.get());
        sphere->setPosition(Point3D(50, 0, -40));
        sphere->setRadius(10);
        sphere->setDensity(500);
        mainWindow->addMassItem(sphere);
        CrossSection* cs = openSection();
        ObservationSet* set = addLineSet();
        ObservationSet* other =
            addSet(QStringLiteral("other"), "Other\n0\t0\t0\t1e-5\n0\t300\t0\t2e-5\n");
        cs->setObservationSet(1);
        // Distances and modeled values before the change, for comparison afterwards.
        const std::vector<double> before = cs->getProfileGraph()->getDistances();
        const std::vector<double> modeledBefore = cs->getProfileGraph()->getModeled();
        const QString reloaded =
            writeFile(QStringLiteral("reloaded.txt"), "Line\n0\t0\t0\t1e-5\n40\t30\t0\t2e-5\n");

        // Moving the body changes the modeled values but not where the stations lie.
        if (change == "drag a body") {
            sphere->setPosition(Point3D(60, 0, -40));
            QVERIFY(cs->getProfileGraph()->getModeled() != modeledBefore);
        } else if (change == "move an end point") {
            cs->getForm().automaticcrossbounds->click();
            cs->getForm().y2->setValue(100);
        } else if (change == "reload other stations" || change == "undo the reload") {
            set->setSource(reloaded);
            QVERIFY(mainWindow->document()->reload(set));
            if (change == "undo the reload")
                mainWindow->undoStack()->undo();
        } else if (change == "show another set") {
            cs->setObservationSet(2);
        }

        const ObservationSet* shown = cs->getObservationSet();
        // Only the set switch changes which set is shown.
        QCOMPARE(shown, change == "show another set" ? other : set);
        const std::vector<double>& distances = cs->getProfileGraph()->getDistances();
        QCOMPARE(distances.size(), shown->pointList().size());
        double farthest = 0.0;
        for (size_t i = 0; i < distances.size(); ++i) {
            const Point3D& p = shown->pointList()[i];
            // Whatever changed, each kept distance must equal a fresh projection of its station.
            QCOMPARE(distances[i], cs->alongLineDistance(p.x, p.y));
            farthest = std::max(farthest, distances[i]);
        }
        // With manual bounds the range follows the line's length instead.
        if (cs->getAutomaticBounds())
            QCOMPARE(cs->getXmax(), farthest);
        // Only the body drag and the undone reload leave the distances as they were.
        const bool same = change == "drag a body" || change == "undo the reload";
        QCOMPARE(distances == before, same);
    }

    void manualBoundsUseTheSectionLength() {
        CrossSection* cs = openSection();
        addLineSet();
        cs->setObservationSet(1);
        cs->getForm().automaticcrossbounds->click();
        QVERIFY(!cs->getAutomaticBounds());
        QVERIFY(cs->getForm().x1->isEnabled());
        // With manual bounds the range is the length of the section, 200 m here.
        QCOMPARE(cs->getXmax(), 200.0);
        cs->getForm().x1->setValue(-50);
        QCOMPARE(cs->getX1(), -50.0);
        // Starting the line at x -50 makes it 250 m long.
        QCOMPARE(cs->getXmax(), 250.0);
        // A station before the start point lies at a negative distance.
        cs->getForm().x1->setValue(50);
        // With the start at x 50, the first station at x 0 lies 50 m before it.
        QCOMPARE(cs->getProfileGraph()->getDistances()[0], -50.0);
    }

    void endPointBoxTakesDisplayUnits() {
        // Feet: a typed 1 is stored as 0.3048 m.
        setDistanceUnit(1);
        CrossSection* cs = openSection();
        cs->getForm().automaticcrossbounds->click();
        cs->getForm().x1->setValue(1.0);
        QCOMPARE(cs->getX1(), 0.3048);
        // The setter takes display units too: 10 ft is 3.048 m.
        cs->setY2(10.0);
        QCOMPARE(cs->getY2(), 3.048);
    }

    // End points are typed as strtod reads numbers, with every digit of a map coordinate;
    // a key that makes no number is refused as it is typed.
    void endPointBoxesReadNumbersAsStrtodDoes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("y1");
        // Every digit of a UTM northing survives the box.
        QTest::newRow("UTM northing") << "5216379.49" << 5216379.49;
        QTest::newRow("power of ten") << "5.21637949e6" << 5216379.49;
        QTest::newRow("negative, capital E") << "-8E2" << -800.0;
        // strtod reads hexadecimal as well: 0x10 is 16.
        QTest::newRow("hexadecimal") << "0x10" << 16.0;
        // The letter is refused when typed, so the digits around it give 125.
        QTest::newRow("a letter refused") << "12a5" << 125.0;
    }
    void endPointBoxesReadNumbersAsStrtodDoes() {
        QFETCH(QString, typed);
        QFETCH(double, y1);
        CrossSection* cs = openSection();
        cs->getForm().automaticcrossbounds->click();
        QDoubleSpinBox* box = cs->getForm().y1;
        // Focused and selected, so the typed text replaces what the box showed.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QCOMPARE(cs->getY1(), y1);
        // The box shows the same value that was stored.
        QCOMPARE(box->value(), y1);
    }

    // The reader's path: values stored without a refresh of the boxes, then updateControls.
    // The boxes show the end points; the stored values keep their precision, also across a
    // change of the display unit, so a project reads back to the same section.
    void updateControlsShowsStoredBounds() {
        CrossSection* cs = openSection();
        addLineSet();
        cs->setObservationSet(1);
        // The setters store values without touching the boxes; updateControls then brings the
        // boxes in line.
        cs->setAutomaticBounds(false);
        cs->setX1(0);
        cs->setY1(0);
        cs->setX2(120.126);
        cs->setY2(0);
        cs->updateControls();
        QVERIFY(!cs->getForm().automaticcrossbounds->isChecked());
        QVERIFY(cs->getForm().x2->isEnabled());
        QCOMPARE(cs->getForm().x2->value(), 120.126);
        QCOMPARE(cs->getX2(), 120.126);
        // The range is checked within 1e-4 m rather than exactly.
        QVERIFY(near(cs->getXmax(), 120.126, 1e-4));

        setDistanceUnit(1);
        mainWindow->pushUiGravityUpdate();
        // 120.126 m / 0.3048 = 394.114173228 ft, while the stored value stays 120.126 m.
        QCOMPARE(cs->getForm().x2->text(), QStringLiteral("394.114173228"));
        QCOMPARE(cs->getX2(), 120.126);
        setDistanceUnit(0);
        mainWindow->pushUiGravityUpdate();
        QCOMPARE(cs->getX2(), 120.126);
        // A value typed into a box is taken as shown.
        cs->getForm().x2->setValue(150.5);
        QCOMPARE(cs->getX2(), 150.5);
    }

    void automaticYRange_data() {
        QTest::addColumn<QByteArray>("stations");
        QTest::addColumn<double>("ylow");
        QTest::addColumn<double>("yhigh");
        QTest::addColumn<double>("interval");
        // Without bodies every modeled value is the best-fit offset, the mean of the data.
        QTest::newRow("modeled and empirical")
            << QByteArray("A\n0\t0\t0\t1e-5\n100\t0\t0\t2e-5\n200\t0\t0\t3e-5\n") << 1e-5 << 3e-5
            << 1e-5;
        // The middle station's missing value is left out: the range is 1e-5 to 1.5e-5 with ticks
        // every 1e-6.
        QTest::newRow("missing values are not part of the range")
            << QByteArray("B\n0\t0\t0\t1e-5\n100\t0\t0\t-999999\n200\t0\t0\t1.5e-5\n") << 1e-5
            << 1.5e-5 << 1e-6;
    }
    void automaticYRange() {
        QFETCH(QByteArray, stations);
        QFETCH(double, ylow);
        QFETCH(double, yhigh);
        QFETCH(double, interval);
        CrossSection* cs = openSection();
        addSet(QStringLiteral("y"), stations);
        cs->setObservationSet(1);
        QVERIFY(cs->getAutomaticYAxis());
        QVERIFY(near(cs->getYlow(), ylow, 1e-15));
        QVERIFY(near(cs->getYhigh(), yhigh, 1e-15));
        // Ticks start at 0 in both rows.
        QCOMPARE(cs->getYtick0(), 0.0);
        QVERIFY2(near(cs->getYtickinterval(), interval, interval * 1e-9),
                 qPrintable(QString::number(cs->getYtickinterval())));
        // The graph shows the same axis the section computed.
        QCOMPARE(cs->getProfileGraph()->getYlow(), cs->getYlow());
        QCOMPARE(cs->getProfileGraph()->getYTickInterval(), cs->getYtickinterval());
    }

    // A set without empirical values spans the modeled values alone; a sphere makes them
    // differ along the line.
    void yRangeOfModeledValuesAlone() {
        CrossSection* cs = openSection();
        // Every value missing, so only modeled values can set the range.
        ObservationSet* set =
            addSet(QStringLiteral("nodata"), "N\n0\t0\t0\t-999999\n50\t0\t0\t-999999\n"
                                             "100\t0\t0\t-999999\n");
        auto* sphere = new SphereItem(mainWindow.get());
        // Under the middle station, so its modeled value is the highest and the ends are lower.
        sphere->setPosition(Point3D(50, 0, -20));
        sphere->setRadius(10);
        sphere->setDensity(500);
        mainWindow->addMassItem(sphere);
        cs->setObservationSet(1);
        const double top = set->getModeledGravity(1);
        const double edge = set->getModeledGravity(0);
        QVERIFY(top > edge);
        // The range runs from the first station's value to the middle one's.
        QCOMPARE(cs->getYlow(), edge);
        QCOMPARE(cs->getYhigh(), top);
    }

    void comboFollowsTheSets() {
        CrossSection* cs = openSection();
        ObservationSet* a = addSet(QStringLiteral("a"), "First\n0\t0\t0\t1e-5\n10\t0\t0\t2e-5\n");
        ObservationSet* b = addSet(QStringLiteral("b"), "Second\n0\t0\t0\t1e-5\n30\t0\t0\t2e-5\n");
        QComboBox* combo = cs->getForm().obscombo;
        // The placeholder and then one entry per set, in the order the sets were added.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), QStringLiteral("First"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Second"));
        combo->setCurrentIndex(2);
        QCOMPARE(cs->getObservationSet(), b);
        QCOMPARE(cs->getProfileGraph()->getObservationSet(), b);
        // Combo index 2 is set index 1, one less because of the placeholder.
        QCOMPARE(cs->getObservationSetIndex(), 1);
        // The second set's line is 30 m long.
        QCOMPARE(cs->getXmax(), 30.0);
        // An index beyond the list changes nothing.
        cs->setObservationSet(7);
        QCOMPARE(cs->getObservationSet(), b);
        QCOMPARE(combo->currentIndex(), 2);
        cs->setObservationSet(1);
        QCOMPARE(cs->getObservationSet(), a);
        QCOMPARE(combo->currentIndex(), 1);
        // "[Select Observation Set]" empties the graph; automatic bounds give 0..1 m.
        combo->setCurrentIndex(0);
        QCOMPARE(cs->getObservationSet(), nullptr);
        QCOMPARE(cs->getProfileGraph()->getObservationSet(), nullptr);
        QVERIFY(cs->getProfileGraph()->getModeled().empty());
        QVERIFY(cs->getProfileGraph()->getEmpirical().empty());
        QCOMPARE(cs->getXmax(), 1.0);
    }

    void removingTheChosenSetEmptiesTheWindow() {
        CrossSection* cs = openSection();
        addSet(QStringLiteral("a"), "First\n0\t0\t0\t1e-5\n10\t0\t0\t2e-5\n");
        ObservationSet* b = addSet(QStringLiteral("b"), "Second\n0\t0\t0\t1e-5\n30\t0\t0\t2e-5\n");
        cs->setObservationSet(2);
        QCOMPARE(cs->getObservationSet(), b);
        // Row 1 of the main window's list is the second set, the one shown.
        mainWindow->getObservationSetList()->setCurrentRow(1);
        mainWindow->removeObservationSetSlot();
        QCOMPARE(static_cast<int>(mainWindow->getObservationSets().size()), 1);
        QCOMPARE(cs->getObservationSet(), nullptr);
        QCOMPARE(cs->getProfileGraph()->getObservationSet(), nullptr);
        QVERIFY(cs->getProfileGraph()->getModeled().empty());
        // The combo loses the removed set and falls back to the placeholder.
        QCOMPARE(cs->getForm().obscombo->count(), 2);
        QCOMPARE(cs->getForm().obscombo->currentIndex(), 0);
        QCOMPARE(cs->getForm().obscombo->currentText(), QStringLiteral("[Select Observation Set]"));
        // Removing another set keeps the chosen one.
        cs->setObservationSet(1);
        ObservationSet* a = cs->getObservationSet();
        // Told about a set other than the one shown, the section keeps its choice.
        cs->observationSetRemoved(b);
        QCOMPARE(cs->getObservationSet(), a);
        QCOMPARE(cs->getForm().obscombo->currentIndex(), 1);
    }

    // The anchor entry is offered only under 6 pixels from an empirical mark.
    void profileMenuEntries_data() {
        // Pixels to the left of the fourth station's mark.
        QTest::addColumn<int>("offset");
        QTest::addColumn<QStringList>("entries");
        const QStringList saveOnly{QStringLiteral("|"),
                                   QStringLiteral("Pin curve"),
                                   QStringLiteral("y-axis options..."),
                                   QStringLiteral("Second set"),
                                   QStringLiteral("|"),
                                   QStringLiteral("Save..."),
                                   QStringLiteral("Save figure...")};
        // The anchor entry comes first when offered.
        const QStringList anchored = QStringList{QStringLiteral("Anchor profile here")} + saveOnly;
        QTest::newRow("on the mark") << 0 << anchored;
        QTest::newRow("5 px away") << 5 << anchored;
        QTest::newRow("6 px or a little more") << 6 << saveOnly;
        QTest::newRow("far away") << 60 << saveOnly;
    }
    void profileMenuEntries() {
        QFETCH(int, offset);
        QFETCH(QStringList, entries);
        CrossSection* cs = openSection();
        addLineSet();
        cs->setObservationSet(1);
        ProfileGraph* graph = cs->getProfileGraph();
        // The fourth station, index 3 at 200 m with 3e-5; the third has no empirical value and so
        // no mark.
        const QPointF mark = graph->valueToPixel(graph->getDistances()[3], 3e-5);
        // Whole pixels: the row is rounded (at most half a pixel off), the column is chosen
        // so that 6 px is never less than 6 and 5 px never reaches 6 together with the row.
        const int column = offset >= 6 ? static_cast<int>(std::floor(mark.x() - offset))
                                       : qRound(mark.x()) - offset;
        const QPoint at(column, qRound(mark.y()));
        std::unique_ptr<QMenu> menu(cs->buildProfileMenu(at));
        QCOMPARE(menu->title(), QStringLiteral("Menu"));
        QCOMPARE(actionTexts(menu.get()), entries);
        // The section keeps the pixel where the menu was asked for.
        QCOMPARE(cs->getMenuPosition(), at);
        if (entries.first() == QStringLiteral("Anchor profile here"))
            QCOMPARE(cs->getAnchorPointIndex(), 3);
    }

    // The real slot opens the menu at the pointer; it is read and closed from the event loop.
    void profileMenuSlotShowsTheMenu() {
        CrossSection* cs = openSection();
        QStringList seen;
        // Registered before the slot, since the slot returns only after the menu closes.
        whenShown<QMenu>([&seen](QMenu* menu) {
            seen = actionTexts(menu);
            menu->close();
        });
        // No set is shown, so no anchor entry can be offered.
        cs->customProfileMenuSlot(QPoint(300, 60));
        QCOMPARE(seen, (QStringList{QStringLiteral("|"), QStringLiteral("Pin curve"),
                                    QStringLiteral("y-axis options..."),
                                    QStringLiteral("Second set"), QStringLiteral("|"),
                                    QStringLiteral("Save..."), QStringLiteral("Save figure...")}));
    }

    void anchorProfileHereMatchesTheStation() {
        CrossSection* cs = openSection();
        ObservationSet* set = addLineSet();
        auto* sphere = new SphereItem(mainWindow.get());
        // A body under the second station, so its modeled value differs from its data before
        // anchoring.
        sphere->setPosition(Point3D(100, 0, -30));
        sphere->setRadius(15);
        sphere->setDensity(800);
        mainWindow->addMassItem(sphere);
        cs->setObservationSet(1);
        ProfileGraph* graph = cs->getProfileGraph();
        const QPointF mark = graph->valueToPixel(graph->getDistances()[1], 2e-5);
        // Exactly on the mark of the second station, index 1 with 2e-5.
        std::unique_ptr<QMenu> menu(cs->buildProfileMenu(mark.toPoint()));
        QCOMPARE(cs->getAnchorPointIndex(), 1);
        // Checked before anchoring, so the match afterwards comes from the anchor.
        QVERIFY(std::fabs(set->getModeledGravity(1) - 2e-5) > 1e-9);
        // The first entry is the anchor entry.
        menu->actions().first()->trigger();
        QCOMPARE(mainWindow->getOffsetType(), anchor);
        QCOMPARE(mainWindow->getAnchorSet(), set);
        QCOMPARE(mainWindow->getAnchorIndex(), 1);
        // Anchored there, the modeled value equals the station's data.
        QVERIFY(near(set->getModeledGravity(1), 2e-5, 1e-15));
        // The graph shows the anchored curve at once.
        QVERIFY(near(graph->getModeled()[1], 2e-5, 1e-15));
    }

    // While the set's field has a trend, the profile shows offset plus trend at each station
    // as its own thin curve; a constant offset draws none.
    void regionalCurveFollowsTheOffset() {
        CrossSection* cs = openSection();
        ObservationSet* set = addLineSet();
        cs->setObservationSet(1);
        ProfileGraph* graph = cs->getProfileGraph();
        // No trend yet, so no regional curve.
        QVERIFY(graph->getRegionalCurve().empty());
        ProjectDocument& doc = *mainWindow->document();
        OffsetSettings settings = doc.offsetSettings();
        settings.type = manual;
        settings.manualOffset = 5e-6;
        // A degree-1 trend with these coefficients, on top of a manual offset.
        settings.regional.of(FieldKind::gravity).setDegree(1);
        settings.regional.of(FieldKind::gravity).coefficients = {1e-7, 0.0};
        doc.changeOffset(settings, QStringLiteral("Offset"));
        const std::vector<double>& curve = graph->getRegionalCurve();
        // One regional value per station of the four.
        QCOMPARE(curve.size(), size_t(4));
        for (size_t i = 0; i < curve.size(); ++i) {
            // Each value is the document's background at that station, and the modeled curve
            // follows the set.
            QCOMPARE(curve[i], doc.backgroundAt(FieldKind::gravity, set->pointList()[i]));
            QCOMPARE(graph->getModeled()[i], set->getModeledGravity(static_cast<int>(i)));
        }
        // The curve rises from the first station to the last.
        QVERIFY(curve[3] > curve[0]);
        // Far below a body's anomaly and the data, the regional still shows whole.
        auto* sphere = new SphereItem(mainWindow.get());
        sphere->setPosition(Point3D(100, 0, -50));
        sphere->setRadius(40);
        sphere->setDensity(3000);
        mainWindow->addMassItem(sphere);
        settings.manualOffset = -1e-3;
        doc.changeOffset(settings, QStringLiteral("Offset"));
        const std::vector<double>& below = graph->getRegionalCurve();
        QVERIFY(*std::min_element(below.begin(), below.end()) >= graph->getYlow());
        QVERIFY(*std::max_element(below.begin(), below.end()) <= graph->getYhigh());
        // Degree 0 leaves a constant offset, which draws no curve.
        settings.regional.of(FieldKind::gravity).setDegree(0);
        doc.changeOffset(settings, QStringLiteral("Offset"));
        QVERIFY(graph->getRegionalCurve().empty());
    }

    void savePictureWritesEachFormat_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        // A name without a suffix takes it from the filter.
        QTest::newRow("png") << "profile"
                             << "*.png"
                             << "profile.png" << QByteArray("png");
        QTest::newRow("jpeg") << "profile.jpg"
                              << "*.jpg"
                              << "profile.jpg" << QByteArray("jpeg");
        QTest::newRow("tiff") << "profile"
                              << "*.tif"
                              << "profile.tif" << QByteArray("tiff");
        // A typed suffix is kept as typed, also in upper case.
        QTest::newRow("typed upper-case JPG is kept") << "profile.JPG"
                                                      << "*.jpg"
                                                      << "profile.JPG" << QByteArray("jpeg");
        // A typed suffix beats the filter and decides the format.
        QTest::newRow("typed png under the jpeg filter") << "section1.png"
                                                         << "*.jpg"
                                                         << "section1.png" << QByteArray("png");
        QTest::newRow("typed jpeg under the tiff filter") << "section1.jpeg"
                                                          << "*.tif"
                                                          << "section1.jpeg" << QByteArray("jpeg");
    }
    void savePictureWritesEachFormat() {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        CrossSection* cs = openSection();
        QTemporaryDir out;
        // The last argument is the start of the message logged on failure.
        QVERIFY(cs->savePicture(cs->getProfileGraph(), out.filePath(chosen), filter,
                                QStringLiteral("Unable to save Profile to ")));
        const QString path = out.filePath(written);
        QVERIFY(QFile::exists(path));
        QCOMPARE(QImageReader::imageFormat(path), format);
        const QImage image(path);
        // The picture has the widget's own size.
        QCOMPARE(image.size(), cs->getProfileGraph()->size());
        // Success writes nothing to the log.
        QVERIFY(console.isEmpty());
    }

    void savePictureFailureIsLogged() {
        CrossSection* cs = openSection();
        // Its folder does not exist, so the write must fail.
        const QString path = dir.filePath(QStringLiteral("missing/folder/picture.png"));
        QVERIFY(!cs->savePicture(cs->getScene(), path, QStringLiteral("*.png"),
                                 QStringLiteral("Unable to save Cross Section to ")));
        // The logged line is the given start followed by the path.
        QCOMPARE(console, QStringList{QStringLiteral("Unable to save Cross Section to ") + path});
        // The user sees it without opening the Log.
        FailureNotice* notice = FailureNotice::current();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("The picture could not be saved."));
        QCOMPARE(notice->informativeText(), path + QStringLiteral(" could not be written."));
        // Closed so the notice does not stay open into the next test.
        notice->close();
    }

    // An existing picture is not destroyed by a write that fails half-way: the format is
    // refused before the file is touched.
    void failedWriteKeepsTheOldFile() {
        CrossSection* cs = openSection();
        // An existing file, in a format not among the offered filters.
        const QString path = writeFile(QStringLiteral("keep.xyz"), "old");
        QVERIFY(!cs->savePicture(cs->getScene(), path, QStringLiteral("*.bmp"),
                                 QStringLiteral("Unable to save Cross Section to ")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The refused write leaves the old content in place.
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    // Through the file dialog: the selected filter decides the suffix; the scene is saved
    // without its decorations.
    void saveThroughTheDialog_data() {
        QTest::addColumn<bool>("scene");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        // Only the name is typed; the suffix comes from the filter.
        QTest::newRow("profile as jpeg") << false << "*.jpg"
                                         << "shot"
                                         << "shot.jpg" << QByteArray("jpeg");
        QTest::newRow("scene as tiff") << true << "*.tif"
                                       << "shot"
                                       << "shot.tif" << QByteArray("tiff");
        QTest::newRow("typed png under the jpeg filter") << true << "*.jpg"
                                                         << "section1.png"
                                                         << "section1.png" << QByteArray("png");
    }
    void saveThroughTheDialog() {
        QFETCH(bool, scene);
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        CrossSection* cs = openSection();
        QTemporaryDir out;
        QString caption;
        QStringList filters;
        // Takes the caption and filters, then points the dialog at the test's own folder.
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            filters = dialog->nameFilters();
            dialog->setDirectory(out.path());
            dialog->selectNameFilter(filter);
            // Typed as a user would: the name alone, in the dialog's folder.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(typed);
            // Cast so QDialog's accept runs, as the OK button would.
            static_cast<QDialog*>(dialog)->accept();
        });
        if (scene)
            cs->saveCrossSectionImage();
        else
            cs->saveProfileImage();
        QCOMPARE(caption,
                 scene ? QStringLiteral("Save Cross Section") : QStringLiteral("Save Profile"));
        // The filters offered, in this order.
        QCOMPARE(filters, (QStringList{"*.jpg", "*.png", "*.tif"}));
        QVERIFY2(QFile::exists(out.filePath(written)),
                 qPrintable(QDir(out.path()).entryList().join(',')));
        // Exactly one file, so nothing extra is written beside it.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(QImageReader::imageFormat(out.filePath(written)), format);
        // After saving the scene its decorations are left hidden.
        if (scene)
            QVERIFY(!cs->getScene()->getDecorationsVisible());
    }

    void cancelledDialogWritesNothing() {
        CrossSection* cs = openSection();
        // Cancel gives no file name, so nothing is written and nothing is logged.
        whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        cs->saveProfileImage();
        QVERIFY(console.isEmpty());
    }

    void yAxisDialogShowsTheCurrentAxis() {
        // Gravity unit 1 shows mGal: 1e-5 is shown as 1.
        setGravityUnit(1);
        CrossSection* cs = openSection();
        addSet(QStringLiteral("y"), "A\n0\t0\t0\t1e-5\n100\t0\t0\t2e-5\n200\t0\t0\t3e-5\n");
        cs->setObservationSet(1);
        YAxisUI dialog(cs);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Profile y-axis options"));
        QVERIFY(dialog.ui.automatic->isChecked());
        // With the automatic axis every manual field is disabled.
        QVERIFY(!dialog.ui.ymin->isEnabled());
        QVERIFY(!dialog.ui.tolabel->isEnabled());
        QVERIFY(!dialog.ui.tickintervalu->isEnabled());
        QCOMPARE(dialog.ui.ymin->text(), QStringLiteral("1"));
        QCOMPARE(dialog.ui.ymax->text(), QStringLiteral("3"));
        QCOMPARE(dialog.ui.tickinterval->text(), QStringLiteral("1"));
        QCOMPARE(dialog.ui.rangeu->text(), QStringLiteral("mGal"));
        // Choosing manual enables the fields.
        dialog.ui.manual->click();
        QVERIFY(dialog.ui.ymin->isEnabled() && dialog.ui.tick0label->isEnabled());
        // Letters are replaced by the last valid number when editing finishes.
        dialog.ui.ymax->setText(QStringLiteral("abc"));
        emit dialog.ui.ymax->editingFinished();
        QCOMPARE(dialog.ui.ymax->text(), QStringLiteral("3"));
        dialog.ui.ymax->setText(QStringLiteral("7.5"));
        emit dialog.ui.ymax->editingFinished();
        dialog.ui.ymax->setText(QStringLiteral("x"));
        emit dialog.ui.ymax->editingFinished();
        QCOMPARE(dialog.ui.ymax->text(), QStringLiteral("7.5"));
    }

    void yAxisDialogManualValues_data() {
        // Typed in mGal: 10 mGal is 1e-4 in the stored unit.
        QTest::addColumn<QStringList>("texts"); // ymin, ymax, tick0, interval in mGal
        QTest::addColumn<double>("ylow");
        QTest::addColumn<double>("yhigh");
        QTest::addColumn<double>("ytick0");
        QTest::addColumn<double>("ytickinterval");
        // The automatic axis before: 1e-5 .. 3e-5, tick at 0 every 1e-5.
        QTest::newRow("all taken")
            << QStringList{"0", "10", "1", "2"} << 0.0 << 1e-4 << 1e-5 << 2e-5;
        // An interval of 0.001 mGal over 10 mGal is 10000 ticks; it is refused, and the interval
        // stays at 1e-5.
        QTest::newRow("10000 ticks give 1 mGal")
            << QStringList{"0", "10", "1", "0.001"} << 0.0 << 1e-4 << 1e-5 << 1e-5;
        // A range with its minimum above its maximum is refused, so the previous 1e-5 to 3e-5
        // stays, while tick start and interval are taken.
        QTest::newRow("reversed range stays, the rest is taken")
            << QStringList{"10", "0", "1", "0.5"} << 1e-5 << 3e-5 << 1e-5 << 0.5e-5;
        // The tick start reads as 0; an interval of 0 is refused like a negative one, so it stays
        // 1e-5.
        QTest::newRow("letters count as 0")
            << QStringList{"0", "10", "x", "y"} << 0.0 << 1e-4 << 0.0 << 1e-5;
        QTest::newRow("negative interval refused")
            << QStringList{"0", "10", "1", "-2"} << 0.0 << 1e-4 << 1e-5 << 1e-5;
    }
    void yAxisDialogManualValues() {
        QFETCH(QStringList, texts);
        setGravityUnit(1);
        CrossSection* cs = openSection();
        addSet(QStringLiteral("y"), "A\n0\t0\t0\t1e-5\n100\t0\t0\t2e-5\n200\t0\t0\t3e-5\n");
        cs->setObservationSet(1);
        // Registered before the button opens the dialog.
        whenShown<YAxisUI>([texts](YAxisUI* dialog) {
            dialog->ui.manual->click();
            dialog->ui.ymin->setText(texts[0]);
            dialog->ui.ymax->setText(texts[1]);
            dialog->ui.tick0->setText(texts[2]);
            dialog->ui.tickinterval->setText(texts[3]);
            dialog->ui.applybutton->click();
        });
        cs->getForm().yaxisoptions->click();
        QVERIFY(!cs->getAutomaticYAxis());
        QFETCH(double, ylow);
        QFETCH(double, yhigh);
        QFETCH(double, ytick0);
        QFETCH(double, ytickinterval);
        QVERIFY(near(cs->getYlow(), ylow, 1e-15));
        QVERIFY(near(cs->getYhigh(), yhigh, 1e-15));
        QVERIFY(near(cs->getYtick0(), ytick0, 1e-15));
        QVERIFY2(near(cs->getYtickinterval(), ytickinterval, 1e-15),
                 qPrintable(QString::number(cs->getYtickinterval())));
        // The manual axis survives the next refresh and reaches the graph.
        cs->updateCrossSection();
        QVERIFY(near(cs->getProfileGraph()->getYhigh(), yhigh, 1e-15));
        QVERIFY(near(cs->getProfileGraph()->getYTickInterval(), ytickinterval, 1e-15));
    }

    void yAxisDialogCancelAndAutomatic() {
        CrossSection* cs = openSection();
        addSet(QStringLiteral("y"), "A\n0\t0\t0\t1e-5\n100\t0\t0\t2e-5\n200\t0\t0\t3e-5\n");
        cs->setObservationSet(1);
        // A manual axis of 0 to 1e-3 before the dialog opens.
        cs->setAutomaticYAxis(false);
        cs->setYlow(0);
        cs->setYhigh(1e-3);
        whenShown<YAxisUI>([](YAxisUI* dialog) {
            QVERIFY(dialog->ui.manual->isChecked());
            dialog->ui.ymin->setText(QStringLiteral("5"));
            // Cancel drops the typed minimum.
            dialog->ui.cancelbutton->click();
        });
        cs->openYAxisDialog();
        QVERIFY(!cs->getAutomaticYAxis());
        QCOMPARE(cs->getYhigh(), 1e-3);
        QCOMPARE(cs->getYlow(), 0.0);

        // Switching back to automatic and applying brings back the data's range, up to 3e-5.
        whenShown<YAxisUI>([](YAxisUI* dialog) {
            dialog->ui.automatic->click();
            dialog->ui.applybutton->click();
        });
        cs->openYAxisDialog();
        QVERIFY(cs->getAutomaticYAxis());
        QVERIFY(near(cs->getYhigh(), 3e-5, 1e-15));
    }

    // Coincident end points, stations all at one spot, NaN coordinates and values: the
    // window refreshes and paints without crash or hang and keeps finite axes.
    void degenerateSections_data() {
        QTest::addColumn<QByteArray>("stations");
        QTest::addColumn<bool>("automatic");
        // Both ends at the same spot give a line of zero length.
        QTest::newRow("coincident end points, manual bounds")
            << QByteArray("C\n5\t5\t0\t1e-5\n5\t5\t0\t2e-5\n") << false;
        QTest::newRow("all stations at one spot")
            << QByteArray("S\n5\t5\t0\t1e-5\n5\t5\t0\t1e-5\n") << true;
        QTest::newRow("all values equal")
            << QByteArray("E\n0\t0\t0\t1e-5\n100\t0\t0\t1e-5\n") << true;
        // NaN in each coordinate and in a value.
        QTest::newRow("NaN coordinates and values")
            << QByteArray("N\nnan\t0\t0\tnan\n100\tnan\t0\t1e-5\n200\t0\tnan\t2e-5\n") << true;
        QTest::newRow("far away station")
            << QByteArray("F\n0\t0\t0\t1e-5\n1e12\t0\t0\t2e-5\n50\t0\t-1e9\t3e-5\n") << true;
    }
    void degenerateSections() {
        QFETCH(QByteArray, stations);
        QFETCH(bool, automatic);
        CrossSection* cs = openSection();
        addSet(QStringLiteral("d"), stations);
        auto* sphere = new SphereItem(mainWindow.get());
        sphere->setPosition(Point3D(5, 5, -10));
        sphere->setRadius(3);
        sphere->setDensity(300);
        mainWindow->addMassItem(sphere);
        // Manual bounds are chosen before the set, then both end points are put on one spot.
        if (!automatic)
            cs->getForm().automaticcrossbounds->click();
        cs->setObservationSet(1);
        if (!automatic) {
            cs->setX1(5);
            cs->setY1(5);
            cs->setX2(5);
            cs->setY2(5);
        }
        // Five seconds at most for painting and the checks below.
        QElapsedTimer timer;
        timer.start();
        const QImage picture = cs->grab().toImage();
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!picture.isNull());
        // Distance, scale and ticks stay finite and positive for any of these sections.
        QVERIFY(std::isfinite(cs->alongLineDistance(7, 9)));
        QVERIFY(std::isfinite(cs->lengthToPixels(1)) && cs->lengthToPixels(1) > 0);
        QVERIFY(std::isfinite(cs->getXTickInterval()) && cs->getXTickInterval() > 0);
        const QPointF p = cs->sectionToPixel(0, 0);
        QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        // The hover box works over such a graph as well; a set left without a usable station
        // shows the graph's hint instead, with nothing to point at.
        ProfileGraph* graph = cs->getProfileGraph();
        // The hover box at a fixed pixel over the graph.
        graph->updateReadout(300, 60);
        // Without a usable station the graph shows its hint and no readout lines.
        if (graph->getDistances().empty())
            QVERIFY(!graph->getEmptyText().isEmpty() && graph->getReadoutLines().isEmpty());
        else
            QVERIFY(!graph->getReadoutLines().isEmpty());

        // A manual axis from a project file with an empty range and a useless interval.
        cs->setAutomaticYAxis(false);
        // An empty range and an interval far too small for any ticks.
        cs->setYlow(5e-5);
        cs->setYhigh(5e-5);
        cs->setYtickinterval(1e-300);
        timer.restart();
        QVERIFY(!cs->getProfileGraph()->grab().isNull());
        // A negative interval must paint as well.
        cs->setYtickinterval(-1e-5);
        QVERIFY(!cs->getProfileGraph()->grab().isNull());
        QVERIFY(timer.elapsed() < 5000);
    }

    void splitterStateRoundTrip() {
        CrossSection* cs = openSection();
        QSplitter* splitter = cs->getForm().splitter;
        splitter->setSizes({150, 400});
        const QList<int> saved = splitter->sizes();
        // Taken after the sizes were set, then restored over other sizes.
        const QByteArray state = cs->saveSplitterState();
        splitter->setSizes({400, 150});
        QVERIFY(splitter->sizes() != saved);
        cs->restoreSplitterState(state);
        QCOMPARE(splitter->sizes(), saved);
    }

    void clearModelClosesTheWindows() {
        openSection();
        openSection();
        QCOMPARE(static_cast<int>(mainWindow->getCrossSections().size()), 2);
        mainWindow->clearModel();
        // The list is emptied at once; the sub-windows go only later, hence QTRY.
        QVERIFY(mainWindow->getCrossSections().empty());
        QTRY_VERIFY(mainWindow->getWorkspace()->subWindowList().isEmpty());
    }
};

// Creates the application the widgets need and runs every private slot as a test.
QTEST_MAIN(TestCrossSection)
#include "tst_crosssection.moc"
