// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/displayunits.h"
#include "core/model/massrowgeometry.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "gui/crosssection/crosssection.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <cmath>
#include <functional>
#include <vector>

namespace {
// Joins the file name onto the test data directory that the build passes in as TELLURIX_TEST_DATA.
// For example, fixture("registry_line_a.txt") gives that directory, a slash, then the name. The
// tests below load their observation sets from here without going through a file dialog.
QString fixture(const char* name) {
    return QStringLiteral(TELLURIX_TEST_DATA "/") + QLatin1String(name);
}

// Answers the next modal widget that `match` accepts, from inside that widget's own event
// loop, so that slots which run a modal dialog can be driven without blocking the test.
class ModalAnswer : public QObject {
public:
    // Slots that call exec() on a dialog do not return until the dialog closes, so the test cannot
    // act after the call. This timer fires every 5 ms, also inside the dialog's own nested event
    // loop, and looks for the active modal widget. Create the object before the slot that opens
    // the dialog. An answerer that never finds a match keeps polling until it is destroyed at the
    // end of the test function.
    ModalAnswer(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action)
        : match(std::move(match)), action(std::move(action)) {
        // The lambda captures only `this`, so it must reach the members through this->. The
        // constructor parameters of the same name were moved from, and they cannot be captured
        // here anyway.
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Stays silent while no modal widget is up, or while the modal widget belongs to
            // another answerer. Several ModalAnswer objects can therefore wait side by side, each
            // for its own dialog.
            if (!modal || !this->match(modal))
                return;
            // The timer stops before the action runs. An action that opens a further modal dialog,
            // such as a colour chooser clicked from inside an editor, starts yet another nested
            // loop. Without this stop, the same answerer could fire again in that loop and answer
            // twice.
            timer.stop();
            ++answered;
            this->action(modal);
        });
        // Polling starts at once, so a dialog opened right after construction is found within a
        // few milliseconds.
        timer.start(5);
    }
    // The number of dialogs this object answered: either 0 or 1, because the timer stops after the
    // first match. The tests compare it with the number of dialogs they expect the slot to open.
    int answered = 0;

private:
    std::function<bool(QWidget*)> match;
    std::function<void(QWidget*)> action;
    QTimer timer;
};

// Builds a matcher that compares a widget's objectName with the given text. The pointer is
// captured, not copied, so only string literals or other text that outlives the answerer should be
// passed.
std::function<bool(QWidget*)> named(const char* objectName) {
    return [objectName](QWidget* w) { return w->objectName() == QLatin1String(objectName); };
}

// qobject_cast also accepts subclasses. isA<QDialog> therefore matches a QFileDialog, QColorDialog
// or QMessageBox as well as a plain dialog.
template <typename T> bool isA(QWidget* w) {
    return qobject_cast<T*>(w) != nullptr;
}

// findChild searches the whole subtree by objectName. When no widget has the name, a warning names
// it before nullptr comes back, so the log shows which widget was missing.
template <typename T> T* child(QWidget* w, const char* objectName) {
    T* found = w->findChild<T*>(QLatin1String(objectName));
    if (!found)
        qWarning("no child %s", objectName);
    return found;
}

// Objects given to deleteLater are only destroyed when their DeferredDelete events are delivered.
// Passing nullptr delivers these events for every object. processEvents then handles anything that
// those deletions posted in turn. The tests call this before they check that a QPointer has become
// null or that a sub-window has gone.
void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The vertical effect of a homogeneous sphere seen from outside: G M dz / r^3.
double sphereEffect(const Point3D& station, const Point3D& centre, double radius, double density) {
    // dz is the station's height minus the centre's height, so a station above a body of positive
    // density gets a positive effect.
    const double dx = station.x - centre.x, dy = station.y - centre.y, dz = station.z - centre.z;
    // The straight-line distance r between station and centre. Outside the sphere, the whole mass
    // acts as if it sat at the centre.
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The mass is volume times density: 4/3 pi r^3 rho. For radius 60 and density 800: 4.18879 *
    // 216000 * 800 is about 7.238e8 kg.
    const double mass = 4.0 / 3.0 * 3.141592653589793 * radius * radius * radius * density;
    // G times mass times dz over r cubed gives the vertical component. With the values above, for
    // a station at (100, 0, 0) over a centre at (100, 0, -150): dz = r = 150, and 6.67408e-11 *
    // 7.238e8 / 22500 is about 2.147e-6 m/s^2, or 0.2147 mGal.
    return 6.67408e-11 * mass * dz / (r * r * r);
}

// This is a relative comparison, scaled by the larger of the two magnitudes. With the default
// 1e-9, the values 1 and 1 + 1e-10 count as equal. The 1e-300 term adds an absolute floor near
// zero, where a purely relative test would demand exact equality.
bool close(double a, double b, double relative = 1e-9) {
    return std::fabs(a - b) <= relative * std::max(std::fabs(a), std::fabs(b)) + 1e-300;
}

// The name, position, radius and density are all set before addMassItem. Changes to an item that
// is not yet in the list do not count as edits, as editedItemRecomputesInOrder checks. The window
// owns the sphere through the parent pointer.
SphereItem* addSphere(MainWindow& mw, const QString& name, Point3D centre, double radius,
                      double density) {
    auto* sphere = new SphereItem(&mw);
    sphere->setName(name);
    sphere->setPosition(centre);
    sphere->setRadius(radius);
    sphere->setDensity(density);
    mw.addMassItem(sphere);
    return sphere;
}

// Builds the set straight from a fixture file and registers it. This skips the file dialog and the
// units dialog that createObservationSetFileSlot opens.
ObservationSet* addSet(MainWindow& mw, const char* file) {
    auto* set = new ObservationSet(fixture(file), 1, 0, &mw);
    mw.addObservationSet(set);
    return set;
}

// Sets the Mass Index's current row. The slots that remove, duplicate, move or edit a body all act
// on this row.
void selectMassRow(MainWindow& mw, int row) {
    mw.getMassList()->setCurrentIndex(mw.getMassIndexModel()->index(row));
}

// Makes the set's list entry current. openObservationSetTable, removeObservationSetSlot and
// reloadObservationSetSlot act on the current entry.
void selectSet(MainWindow& mw, ObservationSet* set) {
    mw.getObservationSetList()->setCurrentItem(set->getListItem());
}

// Every cache has one column per item, in list order, holding that item's effect.
void verifyCachesFollowItems(const MainWindow& mw) {
    const std::vector<MassItem*> items = mw.getMassItems();
    for (const ObservationSet* set : mw.getObservationSets()) {
        const auto& cache = set->effectCache();
        QCOMPARE(cache.size(), set->pointList().size());
        for (size_t i = 0; i < cache.size(); ++i) {
            QCOMPARE(cache[i].size(), items.size());
            const Point3D p = set->pointList()[i];
            for (size_t j = 0; j < items.size(); ++j)
                QVERIFY2(close(cache[i][j], items[j]->getGravityEffect(p.x, p.y, p.z), 1e-12),
                         qPrintable(QStringLiteral("point %1 column %2").arg(i).arg(j)));
        }
    }
}

QStringList column(ObservationSetTable* table, int c) {
    QStringList texts;
    QTableWidget* cells = table->tableWidget();
    for (int r = 0; r < cells->rowCount(); ++r)
        texts << (cells->item(r, c) ? cells->item(r, c)->text() : QStringLiteral("<none>"));
    return texts;
}

// Reads the horizontal header texts from left to right. Every column is expected to have a header
// item.
QStringList headers(ObservationSetTable* table) {
    QStringList texts;
    QTableWidget* cells = table->tableWidget();
    for (int c = 0; c < cells->columnCount(); ++c)
        texts << cells->horizontalHeaderItem(c)->text();
    return texts;
}

// What the modeled column must read: the set's own modeled values in the display unit.
QStringList modeledTexts(const ObservationSet* set) {
    QStringList texts;
    for (int i = 0; i < set->getNumberOfPoints(); ++i)
        texts << QString::number(gravityToDisplay(set->getModeledGravity(i)), 'g', 6);
    return texts;
}

// The best-fit offset, computed independently of the window: the mean of measured minus summed
// effect, over every station in the given sets that has a measurement. Stations holding
// NODATA_VALUE are skipped. With no measured station at all, the result is 0.0.
double bestFitOffset(const std::vector<const ObservationSet*>& sets) {
    double sum = 0.0;
    int n = 0;
    for (const ObservationSet* set : sets)
        for (int i = 0; i < set->getNumberOfPoints(); ++i)
            if (set->empiricalList()[i] != NODATA_VALUE) {
                sum += set->empiricalList()[i] - set->getSumGravityEffect(i);
                ++n;
            }
    return n ? sum / n : 0.0;
}

// Turns a row number and a part of the row into a pixel inside the list's viewport.
// MassRowGeometry splits the row's visual rectangle into its marks, its colour square and its name
// area.
QPoint markPixel(MainWindow& mw, int row, MassRowGeometry::Hit part) {
    const QRect rowRect = mw.getMassList()->visualRect(mw.getMassIndexModel()->index(row));
    const MassRowGeometry geometry(rowRect);
    switch (part) {
    case MassRowGeometry::Hit::ActiveMark:
        return geometry.activeMark.center();
    case MassRowGeometry::Hit::VisibleMark:
        return geometry.visibleMark.center();
    case MassRowGeometry::Hit::ColorSquare:
        return geometry.colorSquare.center();
    case MassRowGeometry::Hit::None:
        break;
    }
    // Hit::None means the name: a point 10 px right of the name area's left edge, at half the
    // row's side height, clear of every square.
    return geometry.nameArea.topLeft() + QPoint(10, geometry.side / 2);
}
} // namespace

// Each test builds its own MainWindow. Display units, however, are global settings, which is why
// cleanup resets them.
class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function. The distance, density and gravity units live outside the
    // window, so a test that changes them would otherwise change the texts of the tests after it.
    // Unit 1 for gravity gives the "mGal" headers the other tests expect.
    void cleanup() {
        setDistanceUnit(0);
        setDensityUnit(0);
        setGravityUnit(1);
        // Deletes any windows and tables that are still waiting for deferred deletion before the
        // next test starts.
        flushDeferredDeletes();
    }

    // The whole first loop: a set from its file, a sphere from the editor, the data table.
    void theLoopComparesEmpiricalAndModeled() {
        // This test follows the whole path from loading a set to comparing values: the file dialog
        // and units dialog, the list entry, the table, a new sphere from the editor, and the
        // active mark turned off and on again.
        MainWindow mw;
        mw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mw));

        // Checks the dialog's title and that it allows several existing files, then picks the
        // first line fixture. The units dialog that follows is served by the second answerer while
        // the slot is still running.
        ModalAnswer file(isA<QFileDialog>, [](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Observation Set"));
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            dialog->selectFile(fixture("registry_line_a.txt"));
            static_cast<QDialog*>(dialog)->accept();
        });
        ModalAnswer units(named("ObservationSetUnitsUIClass"),
                          [](QWidget* w) { child<QPushButton>(w, "okbutton")->click(); });
        // Returns only after both dialogs have closed. By then the set is loaded, listed and part
        // of the offset.
        mw.createObservationSetFileSlot();
        // Exactly one file dialog and one units dialog were shown.
        QCOMPARE(file.answered + units.answered, 2);
        QCOMPARE(mw.getObservationSets().size(), size_t(1));
        ObservationSet* set = mw.getObservationSets().front();
        QCOMPARE(mw.getObservationSetList()->count(), 1);
        QCOMPARE(mw.getObservationSetList()->item(0)->text(), QStringLiteral("Line A"));
        QCOMPARE(set->getListItem(), mw.getObservationSetList()->item(0));
        // Without items the best fit is the mean empirical value, including the new set's.
        QVERIFY(close(mw.getGravityOffset(), (1.2 + 0.8 + 0.5) / 3 * 1e-5));

        // The table opens for the current set, so the set is selected first.
        selectSet(mw, set);
        mw.openObservationSetTable();
        ObservationSetTable* table = set->getTable();
        QVERIFY(table);
        QCOMPARE(table->titleLabel()->text(), QStringLiteral("Line A"));
        QCOMPARE(
            headers(table),
            (QStringList{QStringLiteral("Location (m)"), QStringLiteral("Measured (mGal)"),
                         QStringLiteral("Modeled (mGal)"), QStringLiteral("Residual (mGal)")}));
        // The location column shows (x, y, z) in metres. Only the fourth station has a height,
        // 10.5.
        QCOMPARE(column(table, 0),
                 (QStringList{"(0, 0, 0)", "(100, 0, 0)", "(200, 0, 0)", "(300, 0, 10.5)"}));
        // The second station has no measurement, so its cell is empty. In empiricalList it holds
        // NODATA_VALUE, which is why the means below divide by 3 and not by 4.
        QCOMPARE(column(table, 1), (QStringList{"1.2", "", "0.8", "0.5"}));
        // Modeled values are computed, not entered, so their cells are read-only.
        QVERIFY(!(table->tableWidget()->item(0, 2)->flags() & Qt::ItemIsEditable));

        // The spy is created before the sphere, so that it catches the row update the Mass Index
        // sends for the new body.
        QSignalSpy rowsShown(mw.getMassIndexModel(), &QAbstractItemModel::dataChanged);
        // Fills in the editor and applies. Fields that are not touched, such as y, keep the
        // editor's defaults.
        ModalAnswer editor(named("EditSphereUIClass"), [](QWidget* w) {
            child<QLineEdit>(w, "name")->setText(QStringLiteral("Ore body"));
            child<QDoubleSpinBox>(w, "density")->setValue(800);
            child<QDoubleSpinBox>(w, "x")->setValue(100);
            child<QDoubleSpinBox>(w, "z")->setValue(-150);
            child<QDoubleSpinBox>(w, "radius")->setValue(60);
            child<QPushButton>(w, "applybutton")->click();
        });
        // The editor runs modally inside this call. The sphere joins the list only after Apply.
        mw.createSphereItemSlot();
        QCOMPARE(editor.answered, 1);
        QCOMPARE(mw.getMassItems().size(), size_t(1));
        QCOMPARE(mw.getMassIndexModel()->data(mw.getMassIndexModel()->index(0)).toString(),
                 QStringLiteral("Ore body"));
        QVERIFY(!rowsShown.isEmpty());
        QCOMPARE(rowsShown.last().at(0).toModelIndex().row(), 0);

        // Independent expectation: sphere effects plus the best-fit offset over the three
        // stations that carry an empirical value.
        const Point3D centre(100, 0, -150);
        // For station 1 at (100, 0, 0), straight over the centre, the effect is about 2.147e-6
        // m/s^2. The offset then averages measured minus effect over stations 0, 2 and 3.
        std::vector<double> effect;
        double residualSum = 0.0;
        for (int i = 0; i < 4; ++i) {
            effect.push_back(sphereEffect(set->pointList()[i], centre, 60, 800));
            if (set->empiricalList()[i] != NODATA_VALUE)
                residualSum += set->empiricalList()[i] - effect.back();
        }
        const double offset = residualSum / 3;
        // The window's best-fit offset must equal this independent mean.
        QVERIFY(close(mw.getGravityOffset(), offset));
        // Every modeled value is the station's sphere effect plus the shared offset, including the
        // value at the unmeasured station 1.
        for (int i = 0; i < 4; ++i)
            QVERIFY(close(set->getModeledGravity(i), effect[i] + offset));
        // The open table already shows the new values, without being reopened.
        QCOMPARE(column(table, 2), modeledTexts(set));
        // Adding a body marks the project as changed.
        QVERIFY(!mw.isSaved());

        // A click on the active mark's pixel drops the sphere from every sum.
        const QStringList withSphere = column(table, 2);
        // A single click on the active mark turns the sphere off, without opening any dialog.
        QTest::mouseClick(mw.getMassList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          markPixel(mw, 0, MassRowGeometry::Hit::ActiveMark));
        QVERIFY(!mw.getMassItems().front()->isActive());
        const double empiricalMean = (1.2 + 0.8 + 0.5) / 3 * 1e-5;
        // With no active body, every modeled value is just the offset. The offset falls back to
        // the mean of the measurements: 2.5 / 3 = 0.833333 mGal.
        QVERIFY(close(mw.getGravityOffset(), empiricalMean));
        QVERIFY(column(table, 2) != withSphere);
        const QString mean = QString::number(empiricalMean * 1e5, 'g', 6);
        // All four modeled cells therefore read the same text, "0.833333".
        QCOMPARE(column(table, 2), QStringList() << mean << mean << mean << mean);
        // The cached effect stays; only the sum ignores it.
        QVERIFY(close(set->effectCache()[1][0], effect[1], 1e-12));

        // A second click turns the sphere back on. The table then returns to exactly the texts it
        // showed before.
        QTest::mouseClick(mw.getMassList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          markPixel(mw, 0, MassRowGeometry::Hit::ActiveMark));
        QCOMPARE(column(table, 2), withSphere);
    }

    // A double click edits the item, unless it lands on a mark or the colour square: there it is
    // two clicks on that square.
    void doubleClickEditsUnlessOnASquare_data() {
        // "editors" is the number of edit dialogs expected after the double click: one on the
        // name, none on either mark.
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("editors");
        QTest::newRow("on the name") << int(MassRowGeometry::Hit::None) << 1;
        QTest::newRow("on the active mark") << int(MassRowGeometry::Hit::ActiveMark) << 0;
        QTest::newRow("on the visible mark") << int(MassRowGeometry::Hit::VisibleMark) << 0;
    }
    // The double click is sent as a real one: a click, then the second press as a double click.
    // Both land on the same part of the row.
    void doubleClickEditsUnlessOnASquare() {
        QFETCH(int, part);
        QFETCH(int, editors);
        MainWindow mw;
        mw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mw));
        SphereItem* sphere = addSphere(mw, QStringLiteral("only"), Point3D(0, 0, -100), 30, 500);
        QWidget* viewport = mw.getMassList()->viewport();
        const QPoint at = markPixel(mw, 0, MassRowGeometry::Hit(part));
        QCursor::setPos(viewport->mapToGlobal(at)); // test clicks do not move the pointer
        // Rejects any dialog that opens, and counts it. A double click on a mark must leave the
        // count at 0.
        ModalAnswer editor(isA<QDialog>, [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QSignalSpy doubleClicks(mw.getMassList(), &QAbstractItemView::doubleClicked);
        // As the system delivers a double click: a click, then the second press as a double click.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        // The view reports one double click in every case. The part under the pointer decides
        // whether an editor follows.
        QCOMPARE(doubleClicks.count(), 1);
        QCOMPARE(editor.answered, editors);
        // Each click flipped a mark it landed on, so the marks are as they were.
        QVERIFY(sphere->isActive());
        QVERIFY(sphere->isVisible());
    }

    // The two ways to back out: cancel the file dialog, or pick a file and then cancel the units
    // dialog.
    void cancelledObservationSetAddsNothing_data() {
        QTest::addColumn<bool>("pickFile");
        QTest::newRow("file dialog cancelled") << false;
        QTest::newRow("units dialog cancelled") << true;
    }
    void cancelledObservationSetAddsNothing() {
        QFETCH(bool, pickFile);
        MainWindow mw;
        // The file is always selected, but it is only accepted when the row asks for it. A
        // rejected file dialog must stop the slot before the units dialog.
        ModalAnswer file(isA<QFileDialog>, [pickFile](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            dialog->selectFile(fixture("registry_line_a.txt"));
            if (pickFile)
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
        });
        ModalAnswer units(named("ObservationSetUnitsUIClass"),
                          [](QWidget* w) { child<QPushButton>(w, "cancelbutton")->click(); });
        mw.createObservationSetFileSlot();
        // The units dialog is only reached after a file was picked.
        QCOMPARE(units.answered, pickFile ? 1 : 0);
        // In both cases no set, no list entry and no unsaved change remain.
        QVERIFY(mw.getObservationSets().empty());
        QCOMPARE(mw.getObservationSetList()->count(), 0);
        QVERIFY(mw.isSaved());
    }

    // Each row clicks one part of the second body's row and states the expected active and visible
    // flags, colour and saved flag afterwards.
    void massListClicks_data() {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("colorAnswer"); // 0 no dialog expected, 1 cancel, 2 pick
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("saved");
        const QColor start(30, 60, 90);
        using Hit = MassRowGeometry::Hit;
        // The visible mark hides the body. This is a change to the project, so the saved flag
        // clears.
        QTest::newRow("visible mark")
            << int(Hit::VisibleMark) << 0 << true << false << start << false;
        // Nothing chosen, nothing changed: no step to undo and nothing to save.
        QTest::newRow("colour square, chooser cancelled")
            << int(Hit::ColorSquare) << 1 << true << true << start << true;
        // Only a colour that is actually accepted is written to the body and counts as a change.
        QTest::newRow("colour square, colour picked")
            << int(Hit::ColorSquare) << 2 << true << true << QColor(250, 5, 5) << false;
        // A click on the name only moves the selection to that row.
        QTest::newRow("name only selects") << int(Hit::None) << 0 << true << true << start << true;
    }
    void massListClicks() {
        QFETCH(int, part);
        QFETCH(int, colorAnswer);
        QFETCH(bool, active);
        QFETCH(bool, visible);
        QFETCH(QColor, color);
        QFETCH(bool, saved);
        MainWindow mw;
        mw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mw));
        ObservationSet* set = addSet(mw, "registry_line_a.txt");
        // Two bodies, so the clicked row is 1. The check on currentIndex then shows that the click
        // selected the row it landed on.
        addSphere(mw, QStringLiteral("first"), Point3D(0, 0, -100), 30, 500);
        SphereItem* sphere = addSphere(mw, QStringLiteral("second"), Point3D(200, 0, -80), 20, 900);
        sphere->setColor(QColor(30, 60, 90));
        mw.setOffsetType(bestfit); // adding items leaves the offset to the editors
        // The modeled values at stations 0 and 3 are taken before the click. Visibility and colour
        // must not change any gravity value, so they are compared afterwards.
        const std::vector<double> modeled{set->getModeledGravity(0), set->getModeledGravity(3)};
        // The flag is set after all the setup, so that only the click itself can clear it.
        mw.setSaved(true);

        // The chooser is given a new colour before it closes, so a rejected chooser is known to
        // write nothing back. In rows that expect no chooser, this answerer never fires.
        ModalAnswer chooser(isA<QColorDialog>, [colorAnswer](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            dialog->setCurrentColor(QColor(250, 5, 5));
            if (colorAnswer == 2)
                dialog->accept();
            else
                dialog->reject();
        });
        QTest::mouseClick(mw.getMassList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          markPixel(mw, 1, MassRowGeometry::Hit(part)));
        QCOMPARE(chooser.answered, colorAnswer ? 1 : 0);
        QCOMPARE(sphere->isActive(), active);
        QCOMPARE(sphere->isVisible(), visible);
        QCOMPARE(sphere->getColor(), color);
        QCOMPARE(sphere->getName(), QStringLiteral("second"));
        QCOMPARE(mw.isSaved(), saved);
        // Whatever part was clicked, row 1 becomes the current row.
        QCOMPARE(mw.getMassList()->currentIndex().row(), 1);
        QVERIFY(close(set->getModeledGravity(0), modeled[0]));
        QVERIFY(close(set->getModeledGravity(3), modeled[1]));
    }

    // Moving up on the first row or down on the last row leaves the order, the caches and the
    // saved flag as they were.
    void moveUpAndDown_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("up on the first row") << 0 << true << QStringList{"a", "b", "c"};
        QTest::newRow("down on the last row") << 2 << false << QStringList{"a", "b", "c"};
        QTest::newRow("up on the middle row") << 1 << true << QStringList{"b", "a", "c"};
        QTest::newRow("down on the first row") << 0 << false << QStringList{"b", "a", "c"};
        QTest::newRow("down on the middle row") << 1 << false << QStringList{"a", "c", "b"};
    }
    void moveUpAndDown() {
        QFETCH(int, row);
        QFETCH(bool, up);
        QFETCH(QStringList, order);
        MainWindow mw;
        ObservationSet* set = addSet(mw, "registry_line_a.txt");
        addSet(mw, "registry_line_b.txt");
        addSphere(mw, "a", Point3D(0, 0, -100), 30, 500);
        addSphere(mw, "b", Point3D(150, 100, -60), 20, -300);
        addSphere(mw, "c", Point3D(300, 0, -200), 80, 250);
        selectMassRow(mw, row);
        selectSet(mw, set);
        mw.openObservationSetTable();
        mw.setSaved(true);
        // This copy of the caches lets the no-move rows check that nothing was rewritten.
        const auto cacheBefore = set->effectCache();
        QSignalSpy rowsShown(mw.getMassIndexModel(), &QAbstractItemModel::dataChanged);

        if (up)
            mw.sendMassItemUpSlot();
        else
            mw.sendMassItemDownSlot();

        QStringList names;
        for (int r = 0; r < 3; ++r)
            names << mw.getMassIndexModel()->data(mw.getMassIndexModel()->index(r)).toString();
        QCOMPARE(names, order);
        // The current index keeps its row number, not its item. For example, after "up on the
        // middle row" the current row is still 1, which now holds "a".
        QCOMPARE(mw.getMassList()->currentIndex().row(), row);
        // The cache columns must have been swapped along with the items.
        verifyCachesFollowItems(mw);
        const bool moved = order != QStringList{"a", "b", "c"};
        // Only a real move marks the project as changed.
        QCOMPARE(mw.isSaved(), !moved);
        if (!moved) {
            QVERIFY(set->effectCache() == cacheBefore);
            QVERIFY(rowsShown.isEmpty());
        } else {
            // Both swapped rows are announced so the list shows the new order.
            QSet<int> announced;
            // Collects every row in each dataChanged range, from topLeft to bottomRight. For "down
            // on the middle row", rows 1 and 2 must both appear.
            for (const QList<QVariant>& signal : rowsShown)
                for (int r = signal.at(0).toModelIndex().row();
                     r <= signal.at(1).toModelIndex().row(); ++r)
                    announced.insert(r);
            const int other = up ? row - 1 : row + 1;
            QVERIFY(announced.contains(row) && announced.contains(other));
        }
        // The table's modeled column must still match, because the sum does not depend on the
        // order of the items.
        QCOMPARE(column(set->getTable(), 2), modeledTexts(set));
    }

    // The keys reach the Mass Index's selected body wherever the focus is in the main window,
    // and do nothing without a selection.
    void keysActOnTheSelectedBody_data() {
        // A selectedRow of -1 means no current row. A false focusInList puts the keyboard focus on
        // the workspace instead of the list.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<bool>("focusInList");
        QTest::addColumn<QStringList>("namesAfter");
        QTest::addColumn<int>("editorsOpened");
        const int none = Qt::NoModifier;
        const QStringList all{"a", "b", "c"};
        // Delete removes the selected body "b" without asking. No editor opens.
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << 1 << true << QStringList{"a", "c"}
                                << 0;
        QTest::newRow("delete from the workspace")
            << int(Qt::Key_Delete) << none << 2 << false << QStringList{"a", "b"} << 0;
        QTest::newRow("delete without selection")
            << int(Qt::Key_Delete) << none << -1 << true << all << 0;
        // Ctrl+D inserts the copy straight after the original.
        QTest::newRow("duplicate") << int(Qt::Key_D) << int(Qt::ControlModifier) << 1 << true
                                   << QStringList{"a", "b", "b (copy)", "c"} << 0;
        // F2 opens the editor once. It is cancelled, so the names stay the same.
        QTest::newRow("edit") << int(Qt::Key_F2) << none << 1 << true << all << 1;
        QTest::newRow("edit without selection")
            << int(Qt::Key_F2) << none << -1 << true << all << 0;
    }
    void keysActOnTheSelectedBody() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, selectedRow);
        QFETCH(bool, focusInList);
        QFETCH(QStringList, namesAfter);
        QFETCH(int, editorsOpened);
        MainWindow mw;
        addSphere(mw, "a", Point3D(0, 0, -100), 30, 500);
        addSphere(mw, "b", Point3D(150, 100, -60), 20, -300);
        addSphere(mw, "c", Point3D(300, 0, -200), 80, 250);
        mw.show();
        // Shortcuts only reach an active window, so the test waits until the window is active.
        mw.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mw));
        if (selectedRow >= 0)
            selectMassRow(mw, selectedRow);
        else
            mw.getMassList()->setCurrentIndex(QModelIndex());
        QWidget* target = focusInList ? static_cast<QWidget*>(mw.getMassList())
                                      : static_cast<QWidget*>(mw.getWorkspace());
        target->setFocus();

        // Closes any editor that F2 opens with Cancel, so the body is left unchanged.
        ModalAnswer editor(named("EditSphereUIClass"),
                           [](QWidget* w) { child<QPushButton>(w, "cancelbutton")->click(); });
        QTest::keyClick(target, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(editor.answered, editorsOpened);
        QStringList names;
        for (const MassItem* item : mw.getMassItems())
            names << item->getName();
        QCOMPARE(names, namesAfter);
        // A removal asks nothing, but says how to take it back.
        const bool removed = names.size() < 3;
        // The status bar shows the undo hint only when a body was removed.
        QCOMPARE(mw.statusBar()->currentMessage().contains(QStringLiteral("Ctrl+Z to undo")),
                 removed);
        // For each removed name, the whole message must match, with curly quotes around the name
        // and an em dash before the hint.
        for (const QString& gone : QStringList{"a", "b", "c"})
            if (removed && !names.contains(gone))
                QCOMPARE(mw.statusBar()->currentMessage(),
                         QStringLiteral("Removed \u201c%1\u201d \u2014 Ctrl+Z to undo").arg(gone));
    }

    // Duplicates and removes bodies while a table is open, and checks that the cache columns, the
    // offset and the table keep up.
    void duplicateAndRemoveKeepColumnsInOrder() {
        MainWindow mw;
        ObservationSet* a = addSet(mw, "registry_line_a.txt");
        ObservationSet* b = addSet(mw, "registry_line_b.txt");
        addSphere(mw, "a", Point3D(0, 0, -100), 30, 500);
        SphereItem* middle = addSphere(mw, "b", Point3D(150, 100, -60), 20, -300);
        addSphere(mw, "c", Point3D(300, 0, -200), 80, 250);
        selectSet(mw, b);
        mw.openObservationSetTable();
        // The tester watches every insert and remove signal of the Mass Index model and fails the
        // test as soon as the model reports something inconsistent.
        QAbstractItemModelTester tester(mw.getMassIndexModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        selectMassRow(mw, 1);
        // Duplicating row 1 gives the order a, b, b (copy), c. The original keeps its pointer and
        // stays the current row.
        mw.duplicateMassItemSlot();
        std::vector<MassItem*> items = mw.getMassItems();
        QCOMPARE(items.size(), size_t(4));
        QCOMPARE(items[1], static_cast<MassItem*>(middle));
        QVERIFY(items[2] != items[1]);
        QCOMPARE(items[2]->getName(), QStringLiteral("b (copy)"));
        QCOMPARE(items[2]->getTypeName(), QStringLiteral("SphereItem"));
        QCOMPARE(items[3]->getName(), QStringLiteral("c"));
        QCOMPARE(mw.getMassIndexModel()->rowCount(), 4);
        QCOMPARE(mw.getMassList()->currentIndex().row(), 1);
        verifyCachesFollowItems(mw);
        // The offset is recomputed over both sets with the new column counted.
        QVERIFY(close(mw.getGravityOffset(), bestFitOffset({a, b})));
        QCOMPARE(column(b->getTable(), 2), modeledTexts(b));

        // The copy is independent: changing it leaves the original's column alone.
        static_cast<SphereItem*>(items[2])->setRadius(50);
        // Changing the copy's radius does not touch the original, so the two do not share data.
        QCOMPARE(middle->getRadius(), 20.0);
        verifyCachesFollowItems(mw);

        selectMassRow(mw, 0);
        mw.setSaved(true);
        // Removing row 0, "a", leaves b, b (copy), c. The removal marks the project as changed.
        mw.removeMassItemSlot();
        items = mw.getMassItems();
        QCOMPARE(items.size(), size_t(3));
        QCOMPARE(items[0], static_cast<MassItem*>(middle));
        QVERIFY(!mw.isSaved());
        verifyCachesFollowItems(mw);
        QVERIFY(close(mw.getGravityOffset(), bestFitOffset({a, b})));
        QCOMPARE(column(b->getTable(), 2), modeledTexts(b));

        selectMassRow(mw, 2);
        // Row 2 is now "c", so b and its copy remain.
        mw.removeMassItemSlot();
        QCOMPARE(mw.getMassItems().size(), size_t(2));
        QCOMPARE(mw.getMassIndexModel()->rowCount(), 2);
        verifyCachesFollowItems(mw);

        // Without a current row these do nothing at all.
        mw.getMassList()->setCurrentIndex(QModelIndex());
        mw.setSaved(true);
        mw.removeMassItemSlot();
        mw.duplicateMassItemSlot();
        mw.sendMassItemUpSlot();
        QCOMPARE(mw.getMassItems().size(), size_t(2));
        QVERIFY(mw.isSaved());
    }

    // A changed body first updates every cache, then the offset, then the open tables. Each step
    // reads the results of the step before it.
    void editedItemRecomputesInOrder() {
        MainWindow mw;
        ObservationSet* set = addSet(mw, "registry_line_a.txt");
        SphereItem* sphere = addSphere(mw, "s", Point3D(0, 0, -100), 30, 500);
        selectSet(mw, set);
        mw.openObservationSetTable();
        const QStringList before = column(set->getTable(), 2);
        // Caches first, then the offset, then the tables show both.
        sphere->setDensity(5000);
        verifyCachesFollowItems(mw);
        QVERIFY(close(mw.getGravityOffset(), bestFitOffset({set})));
        QCOMPARE(column(set->getTable(), 2), modeledTexts(set));
        // The density rose tenfold, so the modeled column must show new texts.
        QVERIFY(column(set->getTable(), 2) != before);

        // A renamed item is shown at once, without any gravity work.
        QSignalSpy rowsShown(mw.getMassIndexModel(), &QAbstractItemModel::dataChanged);
        mw.setSaved(true);
        sphere->setName(QStringLiteral("renamed"));
        // A rename sends exactly one row update. No gravity work is done.
        QCOMPARE(rowsShown.count(), 1);
        QVERIFY(!mw.isSaved());
        // An item that is not in the list is no part of the project: its change is no edit.
        SphereItem stranger(&mw);
        mw.setSaved(true);
        stranger.setRadius(10);
        QVERIFY(mw.isSaved());
        verifyCachesFollowItems(mw);
    }

    // The rows combine an offset mode with removing either the anchor set or the other set.
    // "answer" is the button pressed if the question comes, and "modeAfter" is the expected mode
    // afterwards.
    void removeObservationSet_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("removeAnchorSet");
        QTest::addColumn<int>("answer"); // the button pressed if the question comes
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("modeAfter");
        // Only the anchor set in anchor mode raises the question. "No" keeps everything as it was.
        QTest::newRow("anchor set, answered No")
            << int(anchor) << true << int(QMessageBox::No) << true << false << int(anchor);
        // "Yes" removes the set, drops the anchor and changes to the best-fit offset.
        QTest::newRow("anchor set, answered Yes")
            << int(anchor) << true << int(QMessageBox::Yes) << true << true << int(bestfit);
        QTest::newRow("other set in anchor mode")
            << int(anchor) << false << int(QMessageBox::Yes) << false << true << int(anchor);
        // In manual mode the stored anchor set goes without a question, and the mode stays manual.
        QTest::newRow("stored anchor set in manual mode")
            << int(manual) << true << int(QMessageBox::Yes) << false << true << int(manual);
    }
    void removeObservationSet() {
        QFETCH(int, mode);
        QFETCH(bool, removeAnchorSet);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, removed);
        QFETCH(int, modeAfter);
        MainWindow mw;
        ObservationSet* a = addSet(mw, "registry_line_a.txt");
        ObservationSet* b = addSet(mw, "registry_line_b.txt");
        addSphere(mw, "s", Point3D(100, 100, -100), 50, 600);
        // The anchor is set in anchor mode, and only then is the row's mode chosen. This way even
        // manual mode starts with a as the stored anchor set.
        mw.setOffsetType(anchor);
        mw.setOffsetAnchor(a, 2);
        mw.setOffsetType(Offsettype(mode));
        // Both tables are opened, so that the removed set's table can be seen to close while the
        // survivor's table stays.
        for (ObservationSet* set : {a, b}) {
            selectSet(mw, set);
            mw.openObservationSetTable();
        }
        const double offsetBefore = mw.getGravityOffset();
        ObservationSet* target = removeAnchorSet ? a : b;
        ObservationSet* survivor = removeAnchorSet ? b : a;
        const QString survivorName = survivor->getName();
        selectSet(mw, target);
        mw.setSaved(true);

        // Checks the exact question, the help text and the Yes/No buttons, then presses the row's
        // button.
        ModalAnswer question(isA<QMessageBox>, [answer](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QCOMPARE(box->text(),
                     QStringLiteral("Your model's offset is currently anchored to this "
                                    "observation set. If you remove this observation set, a "
                                    "best-fit offset will be applied. (You can edit your offset "
                                    "parameters from Model->Offset options)"));
            QCOMPARE(box->informativeText(), QStringLiteral("Remove this observation set?"));
            QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        mw.removeObservationSetSlot();
        // The removed set's table window is deleted later, so the deletes are flushed before the
        // sub-windows are counted.
        flushDeferredDeletes();

        QCOMPARE(question.answered, asked ? 1 : 0);
        QCOMPARE(int(mw.getOffsetType()), modeAfter);
        // A refused removal leaves the sets, the anchor, the offset, the list, the table and the
        // saved flag exactly as before.
        if (!removed) {
            QCOMPARE(mw.getObservationSets().size(), size_t(2));
            QCOMPARE(mw.getAnchorSet(), a);
            QCOMPARE(mw.getGravityOffset(), offsetBefore);
            QCOMPARE(mw.getObservationSetList()->count(), 2);
            QVERIFY(a->getTable());
            QVERIFY(mw.isSaved());
            return;
        }
        QCOMPARE(mw.getObservationSets(), std::vector<ObservationSet*>{survivor});
        QCOMPARE(mw.getObservationSetList()->count(), 1);
        QCOMPARE(mw.getObservationSetList()->item(0), survivor->getListItem());
        QCOMPARE(mw.getObservationSetList()->item(0)->text(), survivorName);
        // The anchor is cleared when its own set goes, whatever the mode. Removing the other set
        // keeps a as the anchor.
        QCOMPARE(mw.getAnchorSet(), removeAnchorSet ? nullptr : a);
        // Only the survivor's table window remains.
        QCOMPARE(mw.getWorkspace()->subWindowList().size(), 1);
        QVERIFY(!mw.isSaved());
        if (modeAfter == bestfit) {
            // The best fit no longer counts the removed set, and the open table shows it.
            QVERIFY(close(mw.getGravityOffset(), bestFitOffset({survivor})));
        }
        QCOMPARE(column(survivor->getTable(), 2), modeledTexts(survivor));
        // The survivor's entry still leads to its set.
        selectSet(mw, survivor);
        mw.setSaved(true);
        // The survivor's list entry must still lead to its set. Reloading it marks the project as
        // changed and refreshes its table.
        mw.reloadObservationSetSlot();
        QVERIFY(!mw.isSaved());
        QCOMPARE(column(survivor->getTable(), 2), modeledTexts(survivor));
    }

    void sphereEditorWritesBack_data() {
        QTest::addColumn<bool>("apply");
        QTest::newRow("Apply") << true;
        QTest::newRow("Cancel") << false;
    }
    // Records the sphere's whole state at every notification. This shows in which order the
    // editor's Apply writes its fields, and that Cancel writes none.
    void sphereEditorWritesBack() {
        QFETCH(bool, apply);
        struct Snapshot {
            bool renamed;
            QString name;
            bool active, visible;
            QColor color;
            double density;
            Point3D centre;
            double radius;
        };
        // Name changes arrive through massItemNameHasChanged, all other changes through
        // massItemHasChanged. The flag in each snapshot tells the two apart.
        struct Recorder : MassItemObserver {
            SphereItem* sphere = nullptr;
            std::vector<Snapshot> log;
            void record(bool renamed) {
                log.push_back({renamed, sphere->getName(), sphere->isActive(), sphere->isVisible(),
                               sphere->getColor(), sphere->getDensity(), sphere->getPosition(),
                               sphere->getRadius()});
            }
            void massItemHasChanged(MassItem*) override { record(false); }
            void massItemNameHasChanged(MassItem*) override { record(true); }
        } recorder;
        // A private observer sees the order of the write-back; the window stays out of it.
        SphereItem sphere(&recorder);
        // The recorder reads the sphere through this pointer at every callback, so each log entry
        // shows how far the write-back had come.
        recorder.sphere = &sphere;
        sphere.setName(QStringLiteral("old"));
        sphere.setColor(QColor(1, 2, 3));
        sphere.setDensity(100);
        sphere.setPosition(Point3D(1, 2, 3));
        sphere.setRadius(4);
        // The setup's own notifications are dropped, so the log starts with the editor's writes.
        recorder.log.clear();

        MainWindow mw;
        // Runs in the colour dialog's loop, which is nested inside the editor's loop. It checks
        // that the chooser starts from the sphere's current colour.
        ModalAnswer colour(isA<QColorDialog>, [](QWidget* w) {
            auto* dialog = qobject_cast<QColorDialog*>(w);
            QCOMPARE(dialog->currentColor(), QColor(1, 2, 3));
            dialog->setCurrentColor(QColor(200, 100, 50));
            dialog->accept();
        });
        QColor swatchAfterChoice;
        ModalAnswer editor(named("EditSphereUIClass"), [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Edit Sphere Item"));
            QCOMPARE(child<QLineEdit>(w, "name")->text(), QStringLiteral("old"));
            QCOMPARE(child<QDoubleSpinBox>(w, "radius")->value(), 4.0);
            QCOMPARE(child<QDoubleSpinBox>(w, "z")->value(), 3.0);
            child<QLineEdit>(w, "name")->setText(QStringLiteral("new"));
            child<QCheckBox>(w, "active")->setChecked(false);
            child<QCheckBox>(w, "visible")->setChecked(false);
            // Opens the colour chooser from inside the editor. The click returns only after the
            // answerer above has accepted a colour.
            child<QPushButton>(w, "color")->click();
            // The centre pixel of the colour button's 16x16 icon shows the chosen colour, before
            // anything is applied.
            swatchAfterChoice =
                child<QPushButton>(w, "color")->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
            child<QDoubleSpinBox>(w, "density")->setValue(200);
            child<QDoubleSpinBox>(w, "x")->setValue(10);
            child<QDoubleSpinBox>(w, "y")->setValue(20);
            child<QDoubleSpinBox>(w, "z")->setValue(-30);
            child<QDoubleSpinBox>(w, "radius")->setValue(40);
            child<QPushButton>(w, apply ? "applybutton" : "cancelbutton")->click();
        });
        // The sphere is edited directly, even though it is not in the window's list.
        mw.editSphereItemSlot(&sphere);
        QCOMPARE(editor.answered, 1);
        QCOMPARE(colour.answered, 1);
        // The swatch follows the choice even in the Cancel row.
        QCOMPARE(swatchAfterChoice, QColor(200, 100, 50));

        if (!apply) {
            // Cancel writes nothing at all, not even the colour picked in the chooser.
            QVERIFY(recorder.log.empty());
            QCOMPARE(sphere.getName(), QStringLiteral("old"));
            QCOMPARE(sphere.getColor(), QColor(1, 2, 3));
            QCOMPARE(sphere.getRadius(), 4.0);
            QVERIFY(sphere.isActive());
            return;
        }
        // Entry k shows the first k + 1 fields written and the rest still old.
        const Snapshot expected[] = {
            {true, "new", true, true, QColor(1, 2, 3), 100, Point3D(1, 2, 3), 4},
            {false, "new", false, true, QColor(1, 2, 3), 100, Point3D(1, 2, 3), 4},
            {false, "new", false, false, QColor(1, 2, 3), 100, Point3D(1, 2, 3), 4},
            {true, "new", false, false, QColor(200, 100, 50), 100, Point3D(1, 2, 3), 4},
            {false, "new", false, false, QColor(200, 100, 50), 200, Point3D(1, 2, 3), 4},
            {false, "new", false, false, QColor(200, 100, 50), 200, Point3D(10, 20, -30), 4},
            {false, "new", false, false, QColor(200, 100, 50), 200, Point3D(10, 20, -30), 40},
        };
        // Seven notifications in this order: name, active, visible, colour, density, one for the
        // whole position, and radius. The colour step arrives through the name callback.
        QCOMPARE(recorder.log.size(), std::size(expected));
        for (size_t k = 0; k < recorder.log.size(); ++k) {
            const Snapshot& got = recorder.log[k];
            const Snapshot& want = expected[k];
            const QString step = QStringLiteral("write %1").arg(k);
            // QVERIFY2 names the failing step, for example "write 3".
            QVERIFY2(got.renamed == want.renamed && got.name == want.name &&
                         got.active == want.active && got.visible == want.visible &&
                         got.color == want.color && got.density == want.density &&
                         got.centre.x == want.centre.x && got.centre.y == want.centre.y &&
                         got.centre.z == want.centre.z && got.radius == want.radius,
                     qPrintable(step));
        }
    }

    // The sphere is stored in SI units. 0.3048 m shows as 1.0 ft, and 2500 kg/m^3 as 2.5 g/cm^3.
    // An entered 2.6 g/cm^3 must be stored as 2600 kg/m^3.
    void sphereEditorUsesDisplayUnits_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("density");
        QTest::addColumn<double>("shownRadius");
        QTest::addColumn<double>("shownDensity");
        QTest::addColumn<double>("enteredDensity");
        QTest::addColumn<double>("storedDensity");
        QTest::newRow("metres, kg/m^3") << 0 << 0 << 0.3048 << 2500.0 << 2600.0 << 2600.0;
        QTest::newRow("feet, g/cm^3") << 1 << 1 << 1.0 << 2.5 << 2.6 << 2600.0;
    }
    void sphereEditorUsesDisplayUnits() {
        QFETCH(int, distance);
        QFETCH(int, density);
        QFETCH(double, shownRadius);
        QFETCH(double, shownDensity);
        QFETCH(double, enteredDensity);
        QFETCH(double, storedDensity);
        MainWindow mw;
        // The centre's z is -10 times the radius, so the z field must show -10 * shownRadius in
        // either unit.
        SphereItem* sphere = addSphere(mw, "s", Point3D(0.3048, 0, -3.048), 0.3048, 2500);
        // The units change after the sphere is added. cleanup puts them back after the test.
        setDistanceUnit(distance);
        setDensityUnit(density);
        ModalAnswer editor(named("EditSphereUIClass"), [&](QWidget* w) {
            QCOMPARE(child<QDoubleSpinBox>(w, "radius")->value(), shownRadius);
            QCOMPARE(child<QDoubleSpinBox>(w, "density")->value(), shownDensity);
            QCOMPARE(child<QDoubleSpinBox>(w, "z")->value(), -10 * shownRadius);
            // Each distance field and the density field carry the label of the current unit.
            for (const char* unit : {"xu", "yu", "zu", "radiusu"})
                QCOMPARE(child<QLabel>(w, unit)->text(), distanceUnitLabel());
            QCOMPARE(child<QLabel>(w, "densityu")->text(), densityUnitLabel());
            child<QDoubleSpinBox>(w, "density")->setValue(enteredDensity);
            child<QPushButton>(w, "applybutton")->click();
        });
        selectMassRow(mw, 0);
        // Opens the editor for the current row, which is the only sphere.
        mw.editMassItemSlot();
        QCOMPARE(editor.answered, 1);
        // Only the density was changed. Radius and z go through the display units and back, and
        // must stay within 1e-12 of their old values.
        QVERIFY(close(sphere->getRadius(), 0.3048, 1e-12));
        QVERIFY(close(sphere->getPosition().z, -3.048, 1e-12));
        QVERIFY(close(sphere->getDensity(), storedDensity, 1e-12));
    }

    // The chooser for new bodies must close before the body's editor opens. If the editor is
    // cancelled, it must not leave a body behind.
    void chooserClosesAndOpensTheEditor() {
        MainWindow mw;
        mw.show();
        mw.createMassItemSlot();
        QDialog* chooser = mw.findChild<QDialog*>(QStringLiteral("CreateMassUIClass"));
        QVERIFY(chooser);
        QVERIFY(chooser->isVisible());
        QVERIFY(chooser->isModal());
        QCOMPARE(chooser->windowTitle(), QStringLiteral("Create Mass Item"));
        // The chooser opens at a fixed size of 301 by 141 pixels.
        QCOMPARE(chooser->size(), QSize(301, 141));
        QStringList labels;
        for (const char* name : {"label", "label_2", "label_3", "label_4"})
            labels << child<QLabel>(chooser, name)->text();
        QCOMPARE(labels, (QStringList{"Sphere", "Cylinder", "Polygon prism", "Cloud"}));
        for (const char* name :
             {"createSphere", "createCylinder", "createPolygonPrism", "createCloud"})
            QCOMPARE(child<QPushButton>(chooser, name)->text(), QStringLiteral("Create"));

        // The QPointer becomes null once the chooser is deleted.
        const QPointer<QDialog> watched(chooser);
        bool chooserOpenWithEditor = true;
        ModalAnswer editor(named("EditSphereUIClass"), [&](QWidget* w) {
            // Records whether the chooser was still showing at the moment the editor came up.
            chooserOpenWithEditor = watched && watched->isVisible();
            child<QPushButton>(w, "cancelbutton")->click();
        });
        child<QPushButton>(chooser, "createSphere")->click();
        QCOMPARE(editor.answered, 1);
        // The chooser had already closed before the editor opened.
        QVERIFY(!chooserOpenWithEditor);
        flushDeferredDeletes();
        // The chooser itself is deleted once deferred deletes are delivered.
        QVERIFY(!watched);
        // Cancelled: no nameless sphere of radius 0 is left behind.
        QVERIFY(mw.getMassItems().empty());
        QVERIFY(mw.isSaved());
    }

    // Cancel in the editor a creation opened means the body was not wanted: it goes again,
    // from the list, the caches and the sections, and the saved flag is as it was. Apply
    // keeps it.
    void cancelInTheFirstEditorTakesTheNewBodyAway_data() {
        // Four kinds of body, each with three rows, gives twelve rows. The kind numbers match the
        // order of the create slots below.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("savedBefore");
        QTest::addColumn<bool>("apply");
        const char* kinds[] = {"sphere", "cylinder", "prism", "cloud"};
        for (int kind = 0; kind < 4; ++kind) {
            QTest::addRow("%s, cancel, saved", kinds[kind]) << kind << true << false;
            QTest::addRow("%s, cancel, unsaved", kinds[kind]) << kind << false << false;
            QTest::addRow("%s, apply", kinds[kind]) << kind << true << true;
        }
    }
    void cancelInTheFirstEditorTakesTheNewBodyAway() {
        QFETCH(int, kind);
        QFETCH(bool, savedBefore);
        QFETCH(bool, apply);
        MainWindow mw;
        mw.show();
        ObservationSet* set = addSet(mw, "registry_line_a.txt");
        SphereItem* kept = addSphere(mw, QStringLiteral("kept"), Point3D(0, 0, -100), 10, 500);
        mw.setSaved(savedBefore);
        const double before = set->getSumGravityEffect(0);
        // Any modal widget with a cancelbutton child counts as an editor. This matches all four
        // editors without knowing their names.
        ModalAnswer editor(
            [](QWidget* w) { return w->findChild<QPushButton*>(QStringLiteral("cancelbutton")); },
            [apply](QWidget* w) {
                child<QPushButton>(w, apply ? "applybutton" : "cancelbutton")->click();
            });
        // An array of pointers to member functions, indexed by kind in the order of the data rows:
        // sphere, cylinder, prism, cloud.
        void (MainWindow::*create[])() = {
            &MainWindow::createSphereItemSlot, &MainWindow::createCylinderItemSlot,
            &MainWindow::createPolygonPrismItemSlot, &MainWindow::createCloudItemSlot};
        (mw.*create[kind])();
        QCOMPARE(editor.answered, 1);
        // After Cancel only "kept" remains. After Apply the new body follows it.
        QCOMPARE(mw.getMassItems().size(), size_t(apply ? 2 : 1));
        QCOMPARE(mw.getMassItems().front(), static_cast<MassItem*>(kept));
        QCOMPARE(mw.getMassIndexModel()->rowCount(), apply ? 2 : 1);
        // Station 0's cache row has one column per body that is still in the list.
        QCOMPARE(set->effectCache().front().size(), size_t(apply ? 2 : 1));
        // A new body has a density (a cloud no points yet), so only a cancelled one adds
        // nothing.
        if (!apply || kind == 3)
            QCOMPARE(set->getSumGravityEffect(0), before);
        // Cancel gives back the saved flag as it was before. Apply always marks the project as
        // changed.
        QCOMPARE(mw.isSaved(), apply ? false : savedBefore);
    }

    // A set has at most one table window, and display unit changes reach it. It detaches when its
    // window closes or when its set is removed.
    void tableFollowsItsWindow() {
        MainWindow mw;
        mw.show();
        ObservationSet* set = addSet(mw, "registry_line_a.txt");
        ObservationSet* empty = addSet(mw, "registry_only_name.txt");
        addSphere(mw, "s", Point3D(100, 0, -100), 30, 500);

        selectSet(mw, set);
        mw.openObservationSetTable();
        // A second open request reuses the existing window, so there is still only one sub-window.
        mw.openObservationSetTable();
        QCOMPARE(mw.getWorkspace()->subWindowList().size(), 1);
        ObservationSetTable* table = set->getTable();
        QCOMPARE(table->windowTitle(), QStringLiteral("Data Table"));
        QCOMPARE(table->getObservationSet(), set);

        // A set with only a name still gets a table with four columns, no rows and a title that
        // says nothing was measured.
        selectSet(mw, empty);
        mw.openObservationSetTable();
        QCOMPARE(mw.getWorkspace()->subWindowList().size(), 2);
        QCOMPARE(empty->getTable()->tableWidget()->columnCount(), 4);
        QCOMPARE(empty->getTable()->tableWidget()->rowCount(), 0);
        QCOMPARE(empty->getTable()->titleLabel()->text(), QStringLiteral("Nothing measured yet"));

        // New display units reach the open table through the UI push alone.
        setDistanceUnit(1);
        setGravityUnit(0);
        mw.pushUiGravityUpdate();
        QCOMPARE(headers(table), (QStringList{"Location (ft)", "Measured (m/s^2)",
                                              "Modeled (m/s^2)", "Residual (m/s^2)"}));
        // 300 m / 0.3048 = 984.252 ft and 10.5 m / 0.3048 = 34.4488 ft, to six digits.
        QCOMPARE(column(table, 0).last(), QStringLiteral("(984.252, 0, 34.4488)"));
        // 1.2 mGal is 1.2e-05 m/s^2.
        QCOMPARE(column(table, 1).first(), QStringLiteral("1.2e-05"));
        QCOMPARE(column(table, 2), modeledTexts(set));

        // Closing the window detaches the table; the next "Open table" builds a fresh one.
        const QPointer<ObservationSetTable> closedTable(table);
        // The table's parent widget is its sub-window. Closing it deletes the table later and
        // clears the set's pointer to it.
        set->getTable()->parentWidget()->close();
        flushDeferredDeletes();
        QVERIFY(!closedTable);
        QVERIFY(!set->getTable());
        selectSet(mw, set);
        mw.openObservationSetTable();
        QVERIFY(set->getTable());
        QCOMPARE(set->getTable()->tableWidget()->rowCount(), 4);
        QCOMPARE(column(set->getTable(), 2), modeledTexts(set));

        // Removing a set with its table open closes the table; nothing reaches the set later.
        const QPointer<ObservationSetTable> removedTable(set->getTable());
        mw.removeObservationSetSlot();
        // Directly after removal, the table is either gone or no longer points to its set.
        QVERIFY(!removedTable || !removedTable->getObservationSet());
        flushDeferredDeletes();
        QVERIFY(!removedTable);
        QCOMPARE(mw.getWorkspace()->subWindowList().size(), 1);
        // A density change refreshes every table that is still open. A table still attached to the
        // removed set would be reached here.
        mw.getMassItems().front()->setDensity(10); // refreshes every remaining table
        QCOMPARE(mw.getObservationSets().size(), size_t(1));
    }

    // Clearing the model releases the bodies, sets, sections and tables. The offset type and value
    // stay, only the anchor goes, and the window can be used again.
    void clearModelReleasesEverything() {
        MainWindow mw;
        mw.show();
        ObservationSet* a = addSet(mw, "registry_line_a.txt");
        addSet(mw, "registry_line_b.txt");
        addSphere(mw, "s", Point3D(100, 0, -100), 30, 500);
        addSphere(mw, "t", Point3D(0, 0, -50), 10, 500);
        mw.setOffsetType(anchor);
        mw.setOffsetAnchor(a, 0);
        // The anchored offset is taken before clearing, to check that clearModel keeps it.
        const double offset = mw.getGravityOffset();
        selectSet(mw, a);
        mw.openObservationSetTable();
        const QPointer<ObservationSetTable> table(a->getTable());
        QAbstractItemModelTester tester(mw.getMassIndexModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A cross section is opened, so that clearing can be seen to close it too.
        CrossSection* section = mw.addCrossSectionSlot();
        const QPointer<CrossSection> openSection(section);

        mw.clearModel();
        QVERIFY(mw.getMassItems().empty());
        QVERIFY(mw.getObservationSets().empty());
        QVERIFY(mw.getCrossSections().empty());
        QVERIFY(!openSection);
        QCOMPARE(mw.getMassIndexModel()->rowCount(), 0);
        QCOMPARE(mw.getObservationSetList()->count(), 0);
        QCOMPARE(mw.getAnchorSet(), nullptr);
        // The mode stays anchored even though the anchor set is gone.
        QCOMPARE(mw.getOffsetType(), anchor);
        QCOMPARE(mw.getGravityOffset(), offset);
        // A cleared window counts as saved and shows the title for a new project.
        QVERIFY(mw.isSaved());
        QCOMPARE(mw.windowTitle(), QStringLiteral("Tellurix: New Project"));
        flushDeferredDeletes();
        // The table window is only deleted once deferred deletes have been delivered.
        QVERIFY(!table);
        QVERIFY(mw.getWorkspace()->subWindowList().isEmpty());

        // The emptied window works as new.
        addSet(mw, "registry_line_a.txt");
        addSphere(mw, "again", Point3D(0, 0, -100), 30, 500);
        verifyCachesFollowItems(mw);
    }
};

// Creates the application object and runs every private slot in declaration order, with cleanup
// after each one.
QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
