// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/massitemobserver.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/model/strikeextent.h"
#include "gui/forms/numberfield.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/model/editclouditemui.h"
#include "gui/model/editcylinderitemui.h"
#include "gui/model/editpolygonprismitemui.h"
#include "gui/model/massindexmodel.h"
#include "gui/model/snapazimuthdialog.h"
#include "gui/observations/observationset.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Runs `act` on the next modal dialog that opens, from inside its event loop. A test that
// expects no dialog must delete the returned timer.
QPointer<QTimer> onNextModal(std::function<void(QWidget*)> act) {
    // Parented to the application object, so the timer outlives the calling slot's stack frame;
    // the QPointer handed back becomes null once deleteLater has run, so a caller that deletes it
    // afterwards can tell whether it already fired.
    QPointer<QTimer> timer = new QTimer(qApp);
    // The timer only ticks while an event loop runs, which during a test is the modal dialog's own
    // exec loop, so polling every 5 ms finds the dialog from inside it.
    timer->setInterval(5);
    // The lambda copies both the QPointer and the std::function, so it stays usable after
    // onNextModal has returned and its argument is gone.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Ticks before any dialog opens find no modal widget and return, so the timer keeps
        // polling until one appears.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before act runs: act may click a button that opens another modal, whose exec
        // loop would otherwise deliver further ticks and run act a second time on the new dialog.
        timer->stop();
        // deleteLater rather than delete, because this code is running inside the timer's own
        // timeout signal.
        timer->deleteLater();
        act(modal);
    });
    timer->start();
    return timer;
}

// Records, for every notification of an item, its kind and which of the item's fields
// differ from the previous notification, so the order of the write-back shows.
struct RecordingObserver : MassItemObserver {
    // Returns the watched fields as strings, in the same order as fieldNames; when left empty,
    // both start and record treat the item as having no fields at all.
    std::function<QStringList()> snapshot;
    // Needs at least as many entries as snapshot returns, since record looks up a name by each
    // position of the snapshot.
    QStringList fieldNames;
    // The state at start or at the last notification; while it is empty, the next record lists
    // every field as changed.
    QStringList previous;
    // One entry per notification, written as kind:fields, for example "changed:density", or
    // "renamed:" when no watched field differs from the notification before it.
    QStringList events;

    // Compares the fresh snapshot position by position against previous. Example: previous
    // {"a","1"}, now {"b","1"}, with fieldNames {"name","active"}, and a rename notification gives
    // "renamed:name".
    void record(const char* kind) {
        const QStringList now = snapshot ? snapshot() : QStringList();
        QStringList changed;
        for (int i = 0; i < now.size(); ++i)
            if (previous.isEmpty() || now[i] != previous[i])
                changed << fieldNames[i];
        // Changed names are joined with '+', so two fields written under one notification show up
        // together, as in "changed:unit+points".
        events << QStringLiteral("%1:%2").arg(QLatin1String(kind), changed.join(QLatin1Char('+')));
        // Advancing the baseline makes each event list only what its own notification changed, not
        // everything changed since start.
        previous = now;
    }
    // Both MassItemObserver hooks log under their own kind, so a rename is kept apart from other
    // changes in the recorded order.
    void massItemHasChanged(MassItem*) override { record("changed"); }
    void massItemNameHasChanged(MassItem*) override { record("renamed"); }
    // Called after the form has been filled and before Apply, so the baseline is the item as
    // stored and the event list holds only the write-back's notifications.
    void start() {
        previous = snapshot ? snapshot() : QStringList();
        events.clear();
    }
};

// The five fields every kind shares, in the order the tests' fieldNames start with; density is
// printed with 17 significant digits, so any change to the double shows.
QStringList baseSnapshot(const MassItem& item) {
    return {item.getName(), QString::number(item.isActive()), QString::number(item.isVisible()),
            item.getColor().name(), QString::number(item.getDensity(), 'g', 17)};
}
// Seventeen significant digits are enough to tell any two distinct doubles apart, so even a
// one-ulp move of a coordinate shows up as a changed field.
QString pointText(const Point3D& p) {
    return QStringLiteral("%1 %2 %3")
        .arg(p.x, 0, 'g', 17)
        .arg(p.y, 0, 'g', 17)
        .arg(p.z, 0, 'g', 17);
}

// findChild searches every descendant by objectName; a missing widget gives null and a warning
// that names it, before the caller uses the result.
template <typename Widget> Widget* child(QWidget* parent, const char* name) {
    auto* widget = parent->findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// Fills the fields every editor shares with values that differ from the item's.
void changeSharedFields(QWidget* editor) {
    // Sets the name, both flags and the position; colour and density are left for each test to
    // handle on its own.
    child<QLineEdit>(editor, "name")->setText(QStringLiteral("renamed"));
    child<QCheckBox>(editor, "active")->setChecked(false);
    child<QCheckBox>(editor, "visible")->setChecked(false);
    // These are display values; init resets the distance unit to metres, so 11, -12, -13 are
    // stored as they are, which cylinderWritesBackInOrder checks.
    child<QDoubleSpinBox>(editor, "x")->setValue(11);
    child<QDoubleSpinBox>(editor, "y")->setValue(-12);
    child<QDoubleSpinBox>(editor, "z")->setValue(-13);
}

} // namespace

// The editors are driven either directly or through the main window's edit slots; the one window
// is shared by all slots for its observation sets, model and undo stack.
class TestKindEditors : public QObject {
    Q_OBJECT

private:
    // Created once in initTestCase; slots that add items or sets to its model call clearModel, so
    // later slots do not see them.
    std::unique_ptr<MainWindow> window;
    // The working directory at start; the saved-project slot restores it after itself, and
    // cleanupTestCase restores it once more after the window is destroyed.
    QString startDirectory;

private slots:
    void initTestCase() {
        startDirectory = QDir::currentPath();
        window = std::make_unique<MainWindow>();
    }
    void cleanupTestCase() {
        window.reset();
        QDir::setCurrent(startDirectory);
    }
    // Display units are global state, so each slot starts at index 0 (metres, kg/m^3, kg) whatever
    // the slot before it switched to.
    void init() {
        setDistanceUnit(0);
        setDensityUnit(0);
        setMassUnit(0);
    }

    // ---- shared behaviour ----

    void formsCarryTheirTitlesAndUnits() {
        // Index 1 of each unit is feet, g/cm^3 and pounds, as the labels checked below show.
        setDistanceUnit(1);
        setDensityUnit(1);
        setMassUnit(1);
        CylinderItem cylinder(nullptr);
        EditCylinderItemUI cylinderEditor(nullptr, &cylinder, nullptr);
        QCOMPARE(cylinderEditor.windowTitle(), QStringLiteral("Edit Cylinder Item"));
        QCOMPARE(child<QLabel>(&cylinderEditor, "radiusu")->text(), QStringLiteral("ft"));
        QCOMPARE(child<QLabel>(&cylinderEditor, "densityu")->text(), QStringLiteral("g/cm^3"));
        QCOMPARE(child<QLabel>(&cylinderEditor, "azimuthu")->text(), QStringLiteral("deg."));
        QCOMPARE(child<QPushButton>(&cylinderEditor, "snapazimuth")->text(), QStringLiteral("..."));
        // A radius cannot be entered below zero, while the point mass further down can go as low
        // as -1e9.
        QCOMPARE(child<QDoubleSpinBox>(&cylinderEditor, "radius")->minimum(), 0.0);
        // The x field is a NumberField, found through its QDoubleSpinBox base; NumberField is the
        // type that does the strtod-style reading tested later.
        QVERIFY(qobject_cast<NumberField*>(child<QDoubleSpinBox>(&cylinderEditor, "x")));

        PolygonPrismItem prism(nullptr);
        EditPolygonPrismItemUI prismEditor(nullptr, &prism, nullptr);
        QCOMPARE(prismEditor.windowTitle(), QStringLiteral("Edit Polygon Prism Item"));
        QCOMPARE(prismEditor.minimumSize(), QSize(900, 306));
        auto* table = child<QTableWidget>(&prismEditor, "vertices");
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("x"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("z"));
        QCOMPARE(table->contextMenuPolicy(), Qt::ActionsContextMenu);
        // The table's context menu holds exactly one action, the row deletion that
        // deleteTheSelectedRows triggers through actions().first().
        QCOMPARE(table->actions().size(), 1);
        QCOMPARE(table->actions().first()->text(), QStringLiteral("Delete these rows"));
        QCOMPARE(child<QPushButton>(&prismEditor, "addvertex")->text(), QStringLiteral("+"));

        CloudItem cloud(nullptr);
        EditCloudItemUI cloudEditor(nullptr, &cloud, nullptr);
        QCOMPARE(cloudEditor.windowTitle(), QStringLiteral("Edit Cloud Item"));
        QCOMPARE(child<QLabel>(&cloudEditor, "pointmassu")->text(), QStringLiteral("lb"));
        QCOMPARE(child<QLabel>(&cloudEditor, "xu")->text(), QStringLiteral("ft"));
        auto* unit = child<QComboBox>(&cloudEditor, "unit");
        QCOMPARE(unit->count(), 2);
        QCOMPARE(unit->itemText(0), QStringLiteral("m"));
        QCOMPARE(unit->itemText(1), QStringLiteral("ft"));
        QCOMPARE(child<QDoubleSpinBox>(&cloudEditor, "pointmass")->minimum(), -1e9);
    }

    // The colour chooser starts from the stored colour each time, and only Apply stores
    // the colour picked.
    void colourChooserStartsFromTheStoredColour() {
        // The observer only receives notifications here; no snapshot is set, so its events are not
        // inspected.
        RecordingObserver observer;
        CylinderItem cylinder(&observer);
        cylinder.setColor(QColor(10, 20, 30));
        EditCylinderItemUI editor(nullptr, &cylinder, nullptr);
        QColor initial;
        // Two rounds with different picks: because nothing is stored before Apply, the second
        // round must still open on the stored colour and not on the red picked first.
        for (const QColor& pick : {QColor(200, 0, 0), QColor(0, 200, 0)}) {
            // Registered before the slot is called, because selectColorSlot blocks in the
            // chooser's exec until the lambda accepts it.
            onNextModal([&initial, pick](QWidget* modal) {
                auto* chooser = qobject_cast<QColorDialog*>(modal);
                QVERIFY(chooser);
                initial = chooser->currentColor();
                chooser->setCurrentColor(pick);
                chooser->accept();
            });
            editor.selectColorSlot();
            QCOMPARE(initial, QColor(10, 20, 30));
        }
        onNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        editor.selectColorSlot(); // cancelled: keeps the green just chosen
        // Neither the picks nor the cancel have reached the item yet.
        QCOMPARE(cylinder.getColor(), QColor(10, 20, 30));
        // Accepting stores the last accepted pick, green; the cancelled round in between did not
        // clear it.
        editor.accept();
        QCOMPARE(cylinder.getColor(), QColor(0, 200, 0));
    }

    // ---- cylinder editor ----

    void cylinderRoundTripInDisplayUnits_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("density");
        QTest::addColumn<double>("shownRadius");
        QTest::addColumn<double>("shownDensity");
        // In SI the 30.48 m radius shows as 30.48 and the density as 2670 kg/m^3.
        QTest::newRow("SI") << 0 << 0 << 30.48 << 2670.0;
        // In feet 30.48 / 0.3048 = 100, and 2670 kg/m^3 / 1000 = 2.67 g/cm^3.
        QTest::newRow("feet and g/cm^3") << 1 << 1 << 100.0 << 2.67;
    }
    void cylinderRoundTripInDisplayUnits() {
        QFETCH(int, distance);
        QFETCH(int, density);
        QFETCH(double, shownRadius);
        QFETCH(double, shownDensity);
        setDistanceUnit(distance);
        setDensityUnit(density);
        CylinderItem cylinder(nullptr);
        // Stored in metres: 100 ft is 30.48 m. The position below is likewise 1 ft and -10 ft in
        // metres.
        cylinder.setRadius(100 * 0.3048);
        cylinder.setDensity(2670);
        cylinder.setPosition(Point3D(0.3048, 0, -3.048));
        EditCylinderItemUI editor(nullptr, &cylinder, nullptr);
        QCOMPARE(child<QDoubleSpinBox>(&editor, "radius")->value(), shownRadius);
        QCOMPARE(child<QDoubleSpinBox>(&editor, "density")->value(), shownDensity);
        // Accepting without edits has to give back the stored metres, so the conversion to display
        // units and back must leave no trace.
        editor.accept();
        QCOMPARE(cylinder.getRadius(), 100 * 0.3048);
        QCOMPARE(cylinder.getDensity(), 2670.0);
        QCOMPARE(cylinder.getPosition().z, -3.048);
    }

    void cylinderWritesBackInOrder() {
        RecordingObserver observer;
        CylinderItem cylinder(&observer);
        // Same order as the snapshot lambda below: the five base fields, then position, azimuth
        // and radius.
        observer.fieldNames = QStringList{"name",    "active",   "visible", "color",
                                          "density", "position", "azimuth", "radius"};
        observer.snapshot = [&cylinder] {
            return baseSnapshot(cylinder) << pointText(cylinder.getPosition())
                                          << QString::number(cylinder.getAzimuth(), 'g', 17)
                                          << QString::number(cylinder.getRadius(), 'g', 17);
        };
        EditCylinderItemUI editor(nullptr, &cylinder, nullptr);
        changeSharedFields(&editor);
        // A negative density is accepted and stored as typed.
        child<QDoubleSpinBox>(&editor, "density")->setValue(-300);
        // Beyond a full turn on purpose: the write-back keeps 400 as typed.
        child<QDoubleSpinBox>(&editor, "azimuth")->setValue(400);
        child<QDoubleSpinBox>(&editor, "radius")->setValue(25);
        // Taken after the form has been changed, which shows that editing the form alone notified
        // nothing.
        observer.start();
        QTest::mouseClick(child<QPushButton>(&editor, "applybutton"), Qt::LeftButton);
        // One notification per field, in write-back order; the fourth is a rename notification in
        // which no watched field differs, coming between the visible flag and the density.
        QCOMPARE(observer.events, (QStringList{"renamed:name", "changed:active", "changed:visible",
                                               "renamed:", "changed:density", "changed:position",
                                               "changed:azimuth", "changed:radius"}));
        QCOMPARE(cylinder.getAzimuth(), 400.0); // no normalisation
        QCOMPARE(cylinder.getPosition(), Point3D(11, -12, -13));
    }

    void cancelWritesNothing() {
        RecordingObserver observer;
        CylinderItem cylinder(&observer);
        PolygonPrismItem prism(&observer);
        CloudItem cloud(&observer);
        // An empty snapshot makes every event a bare "kind:", so any notification at all would
        // leave events non-empty.
        observer.snapshot = [] { return QStringList(); };
        // Started before the editors are built, so notifications during construction would also be
        // caught.
        observer.start();
        EditCylinderItemUI cylinderEditor(nullptr, &cylinder, nullptr);
        EditPolygonPrismItemUI prismEditor(nullptr, &prism, nullptr);
        EditCloudItemUI cloudEditor(nullptr, &cloud, nullptr);
        // The three editor types share only QDialog, hence the list of base pointers.
        for (QDialog* editor :
             std::initializer_list<QDialog*>{&cylinderEditor, &prismEditor, &cloudEditor}) {
            changeSharedFields(editor);
            QTest::mouseClick(child<QPushButton>(editor, "cancelbutton"), Qt::LeftButton);
            QCOMPARE(editor->result(), int(QDialog::Rejected));
        }
        QVERIFY(observer.events.isEmpty());
        // The name typed as "renamed" never reached the cylinder.
        QCOMPARE(cylinder.getName(), QString());
    }

    // The axis is turned across the chosen set's line: east-running line -> 0, north -> 270,
    // west -> 180.
    void snapAzimuth_data() {
        QTest::addColumn<double>("lastX");
        QTest::addColumn<double>("lastY");
        QTest::addColumn<double>("expected");
        // The axis is turned 90 degrees back from the line's bearing, mod 360: east 90 -> 0, north
        // 0 -> 270, west 270 -> 180, north-east 45 -> 315.
        QTest::newRow("line east") << 100.0 << 0.0 << 0.0;
        QTest::newRow("line north") << 0.0 << 100.0 << 270.0;
        QTest::newRow("line west") << -100.0 << 0.0 << 180.0;
        QTest::newRow("line north-east") << 100.0 << 100.0 << 315.0;
    }
    void snapAzimuth() {
        QFETCH(double, lastX);
        QFETCH(double, lastY);
        QFETCH(double, expected);
        QTemporaryDir dir;
        // A first set whose line runs north, so the dialog has two sets to offer and the test has
        // to pick the second one to get its expected azimuth.
        const QByteArray decoy = "decoy\n0\t0\t0\t-999999\n0\t50\t0\t-999999\n";
        // The survey line runs from the origin to (lastX, lastY), so its bearing comes from the
        // data row.
        const QByteArray line = "survey\n0\t0\t0\t-999999\n" + QByteArray::number(lastX) + "\t" +
                                QByteArray::number(lastY) + "\t0\t-999999\n";
        // Added in this order, so the dialog's combo box lists "decoy" first and "survey" second.
        window->addObservationSet(new ObservationSet(
            testsupport::writeBytes(dir.filePath("a.txt"), decoy), 0, 0, window.get()));
        window->addObservationSet(new ObservationSet(
            testsupport::writeBytes(dir.filePath("b.txt"), line), 0, 0, window.get()));

        CylinderItem cylinder(nullptr);
        cylinder.setAzimuth(45);
        // Given the main window, so the snap dialog can list its observation sets; the stored
        // azimuth of 45 must survive.
        EditCylinderItemUI cylinderEditor(nullptr, &cylinder, window.get());
        PolygonPrismItem prism(nullptr);
        EditPolygonPrismItemUI prismEditor(nullptr, &prism, window.get());
        // Both axis editors carry the snap button and go through the same dialog.
        for (QDialog* editor : std::initializer_list<QDialog*>{&cylinderEditor, &prismEditor}) {
            QStringList offered;
            onNextModal([&offered](QWidget* modal) {
                QCOMPARE(modal->windowTitle(), QStringLiteral("Snap azimuth"));
                auto* sets = modal->findChild<QComboBox*>();
                for (int i = 0; i < sets->count(); ++i)
                    offered << sets->itemText(i);
                // Index 1 is "survey", the line whose bearing the row sets.
                sets->setCurrentIndex(1);
                qobject_cast<QDialog*>(modal)->accept();
            });
            QTest::mouseClick(child<QPushButton>(editor, "snapazimuth"), Qt::LeftButton);
            QCOMPARE(offered, (QStringList{"decoy", "survey"}));
            QCOMPARE(child<QDoubleSpinBox>(editor, "azimuth")->value(), expected);
        }
        // Snapping fills only the form; without Apply the item keeps its 45.
        QCOMPARE(cylinder.getAzimuth(), 45.0); // only the field changes

        // Cancel leaves the field alone.
        child<QDoubleSpinBox>(&cylinderEditor, "azimuth")->setValue(12);
        onNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        // Called directly rather than through the button; the rejected dialog leaves the 12 just
        // set.
        cylinderEditor.snapAzimuthSlot();
        QCOMPARE(child<QDoubleSpinBox>(&cylinderEditor, "azimuth")->value(), 12.0);

        // Removes both observation sets from the shared window for the slots after this one.
        window->clearModel();
    }

    void snapWithoutSetsChangesNothing() {
        window->clearModel();
        CylinderItem cylinder(nullptr);
        cylinder.setAzimuth(33);
        EditCylinderItemUI editor(nullptr, &cylinder, window.get());
        // With no sets, accepting the dialog has no line to snap to, so the field keeps 33.
        onNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
        editor.snapAzimuthSlot();
        QCOMPARE(child<QDoubleSpinBox>(&editor, "azimuth")->value(), 33.0);
    }

    void snapRule_data() {
        QTest::addColumn<double>("line");
        QTest::addColumn<double>("expected");
        // Same rule as above, applied to the bearing alone: (line - 90) mod 360.
        QTest::newRow("east") << 90.0 << 0.0;
        QTest::newRow("north") << 0.0 << 270.0;
        // -135 - 90 = -225, plus 360 gives 135.
        QTest::newRow("south-west") << -135.0 << 135.0;
        // 89.99999999 - 90 = -1e-8 must wrap to 359.99999999 rather than stay negative; the
        // tolerance of 1e-9 allows for rounding in that subtraction.
        QTest::newRow("just below a full turn") << 89.99999999 << 359.99999999;
    }
    void snapRule() {
        QFETCH(double, line);
        QFETCH(double, expected);
        QVERIFY(std::fabs(SnapAzimuthDialog::azimuthAcross(line) - expected) < 1e-9);
    }

    // ---- polygon prism editor ----

    // Corners show with up to 12 significant digits, and a cell left as shown keeps its
    // corner to the bit: opening and applying the editor moves no corner.
    void prismTableShowsTwelveSignificantDigits_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("z");
        QTest::addColumn<QString>("shownX");
        QTest::addColumn<QString>("shownZ");
        // Sixteen significant digits stored; the cell shows them cut to 12, "-684.320712695".
        QTest::newRow("a dragged corner")
            << 0 << -684.3207126950001 << -2000.000123 << "-684.320712695"
            << "-2000.000123";
        // Like %g at 12 digits: 1.5e-7 is too small for plain notation, and a 13-digit integer is
        // too long for it.
        QTest::newRow("exponent form") << 0 << 1.5e-7 << 1234567890123.0 << "1.5e-07"
                                       << "1.23456789012e+12";
        QTest::newRow("beyond 12 digits") << 0 << 1.0 / 3.0 << -2.0 / 3.0 << "0.333333333333"
                                          << "-0.666666666667";
        // 30.48 m / 0.3048 is exactly 100 ft; -1/3 m / 0.3048 = -1.0936132983377... ft, shown to
        // 12 digits.
        QTest::newRow("feet") << 1 << 100 * 0.3048 << -1.0 / 3.0 << "100"
                              << "-1.09361329834";
    }
    void prismTableShowsTwelveSignificantDigits() {
        QFETCH(int, distance);
        QFETCH(double, x);
        QFETCH(double, z);
        QFETCH(QString, shownX);
        QFETCH(QString, shownZ);
        setDistanceUnit(distance);
        PolygonPrismItem prism(nullptr);
        // A vertex's second coordinate is the table's z column; the third stays 0.
        prism.setVertices({Point3D(x, z, 0), Point3D(0, -5, 0), Point3D(7, -5, 0)});
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        auto* table = child<QTableWidget>(&editor, "vertices");
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->item(0, 0)->text(), shownX);
        QCOMPARE(table->item(0, 1)->text(), shownZ);
        // Turned twice, the cells are where they were, exact values and all.
        child<QPushButton>(&editor, "reversevertices")->click();
        child<QPushButton>(&editor, "reversevertices")->click();
        editor.accept();
        // The cell's text has only 12 digits, yet the stored corner comes back bit for bit, since
        // the cell was never edited.
        QCOMPARE(prism.getVertices()[0], Point3D(x, z, 0));
        // A corner typed anew is read as typed.
        EditPolygonPrismItemUI again(nullptr, &prism, nullptr);
        // Typed text replaces the shown one and is read as a number in the display unit.
        child<QTableWidget>(&again, "vertices")->item(0, 0)->setText(QStringLiteral("8e2"));
        again.accept();
        // In metres 800 stays 800; in the feet row it is 800 ft, stored as 243.84 m.
        QCOMPARE(prism.getVertices()[0], Point3D(distanceFromDisplay(800), z, 0));
    }

    // A typing slip in a vertex cell stays on screen, marked, and Apply refuses with a
    // message instead of turning the vertex into 0.
    void cellValidation_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("stored");
        QTest::newRow("a word") << "abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        // A decimal comma is refused, as are NaN and infinity below, even though strtod would read
        // them.
        QTest::newRow("decimal comma") << "1,5" << false << 0.0;
        QTest::newRow("not a number") << "nan" << false << 0.0;
        QTest::newRow("infinity") << "-inf" << false << 0.0;
        // Trailing whitespace after the number is accepted.
        QTest::newRow("trailing tab") << "7\t" << true << 7.0;
        QTest::newRow("negative with exponent") << "-1.5e3" << true << -1500.0;
        QTest::newRow("plain") << "42" << true << 42.0;
    }
    void cellValidation() {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(double, stored);
        PolygonPrismItem prism(nullptr);
        prism.setVertices({Point3D(1, 2, 0)});
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        // Shown so that the later isVisible check tells whether the refusal left the editor open.
        editor.show();
        auto* table = child<QTableWidget>(&editor, "vertices");
        // The refused text stays in the cell as typed; it is not reset to a number.
        table->item(0, 1)->setText(typed);
        QCOMPARE(table->item(0, 1)->text(), typed);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("1"));
        // Only an unreadable cell carries a tooltip, which is how the mark on it is checked here.
        QCOMPARE(table->item(0, 1)->toolTip().isEmpty(), valid);

        // Registered before the click, because Apply opens the message box modally and blocks
        // until the lambda accepts it.
        QString refusal;
        if (!valid)
            testsupport::whenModal<QMessageBox>([&refusal](QMessageBox* box) {
                refusal = box->text();
                box->accept();
            });
        QTest::mouseClick(child<QPushButton>(&editor, "applybutton"), Qt::LeftButton);
        if (valid) {
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            QCOMPARE(prism.getVertices(), std::vector<Point3D>{Point3D(1, stored, 0)});
            return;
        }
        // Waits until the box has been seen and answered.
        QTRY_VERIFY(!refusal.isEmpty());
        QCOMPARE(refusal, QStringLiteral("Every vertex needs two numbers. Correct the cells marked "
                                         "red, then apply again."));
        QVERIFY(editor.isVisible());
        // The vertex keeps its old z of 2, not 0.
        QCOMPARE(prism.getVertices(), std::vector<Point3D>{Point3D(1, 2, 0)});
        // Accepting some other way changes nothing either.
        editor.accept();
        QCOMPARE(prism.getVertices(), std::vector<Point3D>{Point3D(1, 2, 0)});
    }

    // The editor points out a counter-clockwise list while it is one, and one button turns it.
    void counterClockwiseListIsPointedOut() {
        PolygonPrismItem prism(nullptr);
        // Shoelace sum over (x, z): 0 + (50*-80 - 0) + (0 - (-50)*(-80)) = -8000, negative, so
        // this order runs clockwise.
        const std::vector<Point3D> clockwise{Point3D(-50, 0, 0), Point3D(50, 0, 0),
                                             Point3D(0, -80, 0)};
        const std::vector<Point3D> counterClockwise(clockwise.rbegin(), clockwise.rend());
        prism.setVertices(counterClockwise);
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        // Shown so that the warning's and the button's visibility can be checked.
        editor.show();
        auto* warning = child<QLabel>(&editor, "orientationwarning");
        auto* reverse = child<QPushButton>(&editor, "reversevertices");
        QVERIFY(warning->isVisible() && reverse->isVisible());
        QCOMPARE(warning->text(), QStringLiteral("These vertices run counter-clockwise: the "
                                                 "prism's effect has the opposite sign."));
        // After the reverse the table is clockwise, and its first row is (-50, 0).
        QTest::mouseClick(reverse, Qt::LeftButton);
        QVERIFY(!warning->isVisible());
        auto* table = child<QTableWidget>(&editor, "vertices");
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("-50"));
        QCOMPARE(table->item(2, 1)->text(), QStringLiteral("-80"));
        // Typing the list back the other way round brings the warning back.
        table->item(0, 0)->setText(QStringLiteral("0"));
        table->item(0, 1)->setText(QStringLiteral("-80"));
        table->item(2, 0)->setText(QStringLiteral("-50"));
        table->item(2, 1)->setText(QStringLiteral("0"));
        QVERIFY(warning->isVisible());
        QTest::mouseClick(reverse, Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&editor, "applybutton"), Qt::LeftButton);
        QCOMPARE(prism.getVertices(), clockwise);
        QVERIFY(!child<QPushButton>(&editor, "addvertex")->toolTip().isEmpty());
    }

    void addVertexStartsOnTheLastOne() {
        PolygonPrismItem prism(nullptr);
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        auto* table = child<QTableWidget>(&editor, "vertices");
        auto* plus = child<QPushButton>(&editor, "addvertex");
        // On an empty table the first new row starts at "0.0", "0.0".
        QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("0.0"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("0.0"));
        table->item(0, 0)->setText(QStringLiteral("10"));
        table->item(0, 1)->setText(QStringLiteral("-5"));
        // Later rows copy the last row's text, here "10" and "-5".
        QTest::mouseClick(plus, Qt::LeftButton);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("10"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("-5"));
        editor.accept();
        // Duplicate corners are stored as they are.
        QCOMPARE(prism.getVertices(),
                 (std::vector<Point3D>{Point3D(10, -5, 0), Point3D(10, -5, 0)}));
    }

    void deleteTheSelectedRows_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<double>>("left");
        // Corner i has x = i, so the x values left are the indices of the rows kept: removing 1
        // and 3 leaves 0, 2, 4.
        QTest::newRow("rows 1 and 3") << QList<int>{1, 3} << QList<double>{0, 2, 4};
        // Selection order and repeats make no difference: rows 0, 3, 4 go and rows 1, 2 stay.
        QTest::newRow("selected bottom-up, overlapping")
            << QList<int>{4, 3, 3, 0} << QList<double>{1, 2};
        QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << QList<double>{};
        // Triggered with nothing selected, the action deletes no rows.
        QTest::newRow("none") << QList<int>{} << QList<double>{0, 1, 2, 3, 4};
    }
    void deleteTheSelectedRows() {
        QFETCH(QList<int>, selected);
        QFETCH(QList<double>, left);
        PolygonPrismItem prism(nullptr);
        std::vector<Point3D> corners;
        for (int i = 0; i < 5; ++i)
            corners.emplace_back(i, -i, 0);
        prism.setVertices(corners);
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        auto* table = child<QTableWidget>(&editor, "vertices");
        // Both columns of each row are selected, as a user's row selection would be.
        for (int row : selected)
            table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 1), true);
        table->actions().first()->trigger();
        // The selection is cleared once its rows are gone.
        QVERIFY(table->selectedRanges().isEmpty());
        QCOMPARE(table->rowCount(), left.size());
        for (int r = 0; r < left.size(); ++r)
            QCOMPARE(table->item(r, 0)->text().toDouble(), left[r]);
    }

    void prismWritesBackInOrder() {
        RecordingObserver observer;
        PolygonPrismItem prism(&observer);
        prism.setVertices({Point3D(1, -2, 0), Point3D(3, -4, 0), Point3D(5, -6, 0)});
        // As for the cylinder, except that the vertex list takes radius's place at the end.
        observer.fieldNames = QStringList{"name",    "active",   "visible", "color",
                                          "density", "position", "azimuth", "vertices"};
        observer.snapshot = [&prism] {
            QStringList corners;
            for (const Point3D& v : prism.getVertices())
                corners << pointText(v);
            return baseSnapshot(prism)
                   << pointText(prism.getPosition()) << QString::number(prism.getAzimuth(), 'g', 17)
                   << corners.join(QLatin1Char(';'));
        };
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        changeSharedFields(&editor);
        child<QDoubleSpinBox>(&editor, "density")->setValue(2500);
        child<QDoubleSpinBox>(&editor, "azimuth")->setValue(-30);
        auto* table = child<QTableWidget>(&editor, "vertices");
        // Only the x of the second corner changes, to 8, so the vertices event must come from that
        // one cell.
        table->item(1, 0)->setText(QStringLiteral("8"));
        observer.start();
        QTest::mouseClick(child<QPushButton>(&editor, "applybutton"), Qt::LeftButton);
        QCOMPARE(observer.events, (QStringList{"renamed:name", "changed:active", "changed:visible",
                                               "renamed:", "changed:density", "changed:position",
                                               "changed:azimuth", "changed:vertices"}));
        QCOMPARE(prism.getVertices()[1], Point3D(8, -4, 0));
    }

    void emptyTableStoresNoVertices() {
        PolygonPrismItem prism(nullptr);
        prism.setVertices({Point3D(-10, -50, 0), Point3D(10, -50, 0), Point3D(0, -80, 0)});
        prism.setDensity(1000);
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        auto* table = child<QTableWidget>(&editor, "vertices");
        // Deletes every row, leaving the table empty.
        table->selectAll();
        table->actions().first()->trigger();
        editor.accept();
        QVERIFY(prism.getVertices().empty());
        // A prism with no corners contributes nothing, even with a density of 1000.
        QCOMPARE(prism.getGravityEffect(0, 0, 0), 0.0);
    }

    // Every number field reads what C's strtod reads, in the display unit, and refuses the
    // rest where it is seen: the field turns red and Apply says why.
    void numbersAreTypedAsStrtodReadsThem_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("densityUnit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("stored");
        // Each row is read the way C's strtod reads it; density rows use the density unit of the
        // row.
        QTest::newRow("exponent") << "density" << 0 << "8e2" << true << 800.0;
        QTest::newRow("exponent with a fraction") << "density" << 0 << "1.5e6" << true << 1.5e6;
        QTest::newRow("capital E, negative power") << "density" << 0 << "-2.5E-1" << true << -0.25;
        // 2.67 g/cm^3 is stored as 2670 kg/m^3.
        QTest::newRow("display unit g/cm^3") << "density" << 1 << "2.67e0" << true << 2670.0;
        // Hexadecimal is taken because strtod takes it: 0x10 is 16.
        QTest::newRow("hexadecimal, as strtod") << "x" << 0 << "0x10" << true << 16.0;
        QTest::newRow("leading point") << "radius" << 0 << ".5" << true << 0.5;
        // 1e400 overflows a double and is refused.
        QTest::newRow("beyond a double") << "density" << 0 << "1e400" << false << 0.0;
        // strtod would stop after "3" here; text left over makes the field unreadable.
        QTest::newRow("exponent not finished") << "density" << 0 << "3e" << false << 0.0;
        QTest::newRow("a bare sign") << "z" << 0 << "-" << false << 0.0;
    }
    void numbersAreTypedAsStrtodReadsThem() {
        QFETCH(QString, field);
        QFETCH(int, densityUnit);
        QFETCH(QString, typed);
        QFETCH(bool, readable);
        QFETCH(double, stored);
        setDensityUnit(densityUnit);
        CylinderItem cylinder(nullptr);
        cylinder.setRadius(10); // a radius of 0 is refused on its own
        EditCylinderItemUI editor(nullptr, &cylinder, nullptr);
        // Shown so that focus and typed keys reach the spin box.
        editor.show();
        auto* number = child<QDoubleSpinBox>(&editor, qPrintable(field));
        number->setFocus();
        // Selecting first makes the keys replace the shown value instead of adding to it.
        number->selectAll();
        QTest::keyClicks(number, typed);
        // The spin box's own line edit, which holds the raw text and the red style sheet.
        auto* text = number->findChild<QLineEdit*>();
        QCOMPARE(text->text(), typed);
        // A style sheet is set only while the text is unreadable.
        QCOMPARE(text->styleSheet().isEmpty(), readable);
        QString refusal;
        if (!readable)
            testsupport::whenModal<QMessageBox>([&refusal](QMessageBox* box) {
                refusal = box->text();
                box->accept();
            });
        QTest::mouseClick(child<QPushButton>(&editor, "applybutton"), Qt::LeftButton);
        // Reads back the stored value that belongs to the row's field.
        const auto value = [&cylinder, &field] {
            return field == QLatin1String("density")  ? cylinder.getDensity()
                   : field == QLatin1String("radius") ? cylinder.getRadius()
                   : field == QLatin1String("x")      ? cylinder.getPosition().x
                                                      : cylinder.getPosition().z;
        };
        if (readable) {
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            QCOMPARE(value(), stored);
            return;
        }
        QTRY_VERIFY(refusal.contains(QStringLiteral("marked red")));
        QVERIFY(editor.isVisible());
        // The refused rows use density and z, which on a new cylinder are 0 and stay so.
        QCOMPARE(value(), 0.0);
    }

    // Letters are no number: they are not even taken as typed, and the field keeps its name.
    void lettersAreRefusedAsTheyAreTyped() {
        CylinderItem cylinder(nullptr);
        cylinder.setDensity(2670);
        EditCylinderItemUI editor(nullptr, &cylinder, nullptr);
        editor.show();
        auto* density = child<QDoubleSpinBox>(&editor, "density");
        density->setFocus();
        density->selectAll();
        // "0x10" is taken, but an x with no digit before it is dropped as it is typed, so only "1"
        // arrives.
        QTest::keyClicks(density, QStringLiteral("x1"));
        QCOMPARE(density->findChild<QLineEdit*>()->text(), QStringLiteral("1"));
        editor.accept();
        QCOMPARE(cylinder.getDensity(), 1.0);
    }

    // An editor opened and applied without a change leaves every digit of every kind as it
    // was, in any display unit, and the history gets no step.
    void applyWithoutAChangeKeepsEveryDigit_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("units");
        // Four kinds, each in SI and in feet with g/cm^3 and pounds.
        for (const char* kind : {"sphere", "cylinder", "prism", "cloud"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, SI").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << 0;
            QTest::newRow(
                qPrintable(QStringLiteral("%1, feet and g/cm^3").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << 1;
        }
    }
    void applyWithoutAChangeKeepsEveryDigit() {
        QFETCH(QString, kind);
        QFETCH(int, units);
        setDistanceUnit(units);
        setDensityUnit(units);
        setMassUnit(units);
        window->clearModel();
        // Coordinates with 16 to 17 significant digits, more than a 12-digit display keeps, so a
        // round trip through the shown text would move them.
        const Point3D at(-684.3207126950001, 5216379.490000001, -1234.5678901234567);
        MassItem* item = nullptr;
        if (kind == QLatin1String("sphere")) {
            auto* sphere = new SphereItem(window.get());
            sphere->setRadius(123.45678901234567);
            sphere->setPosition(at);
            item = sphere;
        } else if (kind == QLatin1String("cylinder")) {
            auto* cylinder = new CylinderItem(window.get());
            // 0.1 + 0.2 is 0.30000000000000004, not 0.3.
            cylinder->setRadius(0.1 + 0.2);
            cylinder->setAzimuth(12.345678901234567);
            cylinder->setPosition(at);
            item = cylinder;
        } else if (kind == QLatin1String("prism")) {
            auto* prism = new PolygonPrismItem(window.get());
            prism->setVertices({Point3D(-684.3207126950001, -10.000000000000002, 0),
                                Point3D(300.1, -10, 0), Point3D(0.30000000000000004, -500, 0)});
            prism->setPosition(at);
            item = prism;
        } else {
            auto* cloud = new CloudItem(window.get());
            cloud->setPointMass(1515643.7353212345);
            cloud->setPosition(at);
            item = cloud;
        }
        item->setDensity(2670.1234567890123);
        Magnetization m;
        m.susceptibility = 0.1 + 0.2;
        m.remanentIntensity = 1.2345678901234567;
        m.remanentInclination = -61.23456789012345;
        // The double just below 360, which a round trip through fewer digits would move to 360.
        m.remanentDeclination = 359.99999999999994;
        // Only a cloud uses a volume per point; the others keep 0.
        m.volumePerPoint = kind == QLatin1String("cloud") ? 1010.4291568812345 : 0.0;
        item->setMagnetization(m);
        // The item goes into the window's model, where editing goes through the undo stack.
        window->addMassItem(item);
        // The full state before the edit, to be compared as a whole afterwards.
        const MassItemState before = item->state();
        const int steps = window->undoStack()->count();
        // Clicks Apply without touching any field, in whichever editor the slot opens.
        onNextModal([](QWidget* modal) {
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("applybutton")),
                              Qt::LeftButton);
        });
        // Each edit slot blocks in its editor and returns true when Apply was taken.
        if (auto* sphere = dynamic_cast<SphereItem*>(item))
            QVERIFY(window->editSphereItemSlot(sphere));
        else if (auto* cylinder = dynamic_cast<CylinderItem*>(item))
            QVERIFY(window->editCylinderItemSlot(cylinder));
        else if (auto* prism = dynamic_cast<PolygonPrismItem*>(item))
            QVERIFY(window->editPolygonPrismItemSlot(prism));
        else
            QVERIFY(window->editCloudItemSlot(dynamic_cast<CloudItem*>(item)));
        // Equal state means every field kept its value through display and back.
        QVERIFY(item->state() == before);
        QCOMPARE(item->getPosition().x, -684.3207126950001);
        // An apply without a change pushes no undo step.
        QCOMPARE(window->undoStack()->count(), steps);
        window->clearModel();
    }

    // Every editor shows the magnetic properties beside the density (a cloud's volume per
    // point too) and writes what was typed with the rest of the edit as one step, which the
    // Mass Index's tooltip then names. An inclination beyond the pole is refused and changes
    // nothing.
    void magneticPropertiesAreOneStepWithTheDensity_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("inclination");
        QTest::addColumn<bool>("applied");
        for (const char* kind : {"sphere", "cylinder", "prism", "cloud"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << "60" << true;
        // 95 is beyond the pole at 90 and is refused.
        QTest::newRow("prism, inclination beyond the pole") << "prism"
                                                            << "95" << false;
    }
    void magneticPropertiesAreOneStepWithTheDensity() {
        QFETCH(QString, kind);
        QFETCH(QString, inclination);
        QFETCH(bool, applied);
        window->clearModel();
        MassItem* item = nullptr;
        const bool isCloud = kind == QLatin1String("cloud");
        if (kind == QLatin1String("sphere")) {
            auto* sphere = new SphereItem(window.get());
            sphere->setRadius(50);
            item = sphere;
        } else if (kind == QLatin1String("cylinder")) {
            auto* cylinder = new CylinderItem(window.get());
            cylinder->setRadius(50);
            item = cylinder;
        } else if (kind == QLatin1String("prism")) {
            auto* prism = new PolygonPrismItem(window.get());
            prism->setVertices({Point3D(-50, 0, 0), Point3D(50, 0, 0), Point3D(0, -80, 0)});
            item = prism;
        } else {
            item = new CloudItem(window.get());
        }
        window->addMassItem(item);
        const MassItemState before = item->state();
        const int steps = window->undoStack()->count();
        // Types into the spin box's line edit after selecting its text, as a user replacing the
        // value would.
        const auto type = [](QWidget* form, const char* name, const QString& text) {
            auto* field = child<QDoubleSpinBox>(form, name)->findChild<QLineEdit*>();
            field->selectAll();
            QTest::keyClicks(field, text);
        };
        // The whole edit happens inside the editor's modal loop that the slot opens below.
        onNextModal([&](QWidget* modal) {
            // A cloud has a point mass where the other kinds have a density.
            type(modal, isCloud ? "pointmass" : "density", QStringLiteral("250"));
            type(modal, "susceptibility", QStringLiteral("3.5e-2"));
            type(modal, "remanentintensity", QStringLiteral("1.5"));
            type(modal, "remanentinclination", inclination);
            type(modal, "remanentdeclination", QStringLiteral("-10"));
            if (isCloud)
                type(modal, "volumeperpoint", QStringLiteral("8"));
            QCOMPARE(child<QLabel>(modal, "susceptibilityu")->text(), QStringLiteral("SI"));
            if (applied) {
                QTest::mouseClick(child<QPushButton>(modal, "applybutton"), Qt::LeftButton);
                return;
            }
            // The refusal says why in a box of its own; the editor then stays open.
            onNextModal([](QWidget* box) { box->close(); });
            QTest::mouseClick(child<QPushButton>(modal, "applybutton"), Qt::LeftButton);
            QVERIFY(modal->isVisible());
            // Cancelling makes the slot return false, which the row expects.
            QTest::mouseClick(child<QPushButton>(modal, "cancelbutton"), Qt::LeftButton);
        });
        bool accepted = false;
        if (auto* sphere = dynamic_cast<SphereItem*>(item))
            accepted = window->editSphereItemSlot(sphere);
        else if (auto* cylinder = dynamic_cast<CylinderItem*>(item))
            accepted = window->editCylinderItemSlot(cylinder);
        else if (auto* prism = dynamic_cast<PolygonPrismItem*>(item))
            accepted = window->editPolygonPrismItemSlot(prism);
        else
            accepted = window->editCloudItemSlot(dynamic_cast<CloudItem*>(item));
        QCOMPARE(accepted, applied);
        // A refused edit leaves the state and the undo stack as they were.
        if (!applied) {
            QVERIFY(item->state() == before);
            QCOMPARE(window->undoStack()->count(), steps);
            return;
        }
        // 0.035 is the "3.5e-2" typed; the volume per point is 8 for a cloud and 0 for every other
        // kind.
        const Magnetization typed{0.035, 1.5, 60, -10, isCloud ? 8.0 : 0.0};
        QVERIFY(item->getMagnetization() == typed);
        QCOMPARE(isCloud ? dynamic_cast<CloudItem*>(item)->getPointMass() : item->getDensity(),
                 250.0);
        // Density, magnetisation and everything else make up one undo step.
        QCOMPARE(window->undoStack()->count(), steps + 1);
        const QString tip = MassIndexModel::toolTipOf(*item);
        QVERIFY2(tip.contains(QStringLiteral("susceptibility \u03c7 0.035 SI")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Mr 1.5 A/m, Ir 60\u00b0, Dr -10\u00b0")),
                 qPrintable(tip));
        // Only a cloud's tooltip names the volume per point.
        QCOMPARE(tip.contains(QStringLiteral("volume per point 8 m\u00b3")), isCloud);
        // One undo takes back the whole edit, magnetisation included, and redo brings it all back.
        window->undoStack()->undo();
        QVERIFY(item->state() == before);
        window->undoStack()->redo();
        QVERIFY(item->getMagnetization() == typed);
    }

    // ---- strike lengths, both axis editors ----

    // Lengths show in display units, empty for an infinite side; a field left as shown keeps
    // the exact stored length, a cleared one makes its side infinite.
    void strikeLengthFields_data() {
        QTest::addColumn<bool>("prismEditor");
        QTest::addColumn<int>("distance");
        QTest::addColumn<QString>("shownBehind");
        QTest::addColumn<QString>("typedAhead");
        QTest::addColumn<bool>("clearBehind");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        // Stored for an infinite side and shown as an empty field.
        const double inf = StrikeExtent::infinite;
        const double stored = 1234.56789012345;
        // The stored metres times 3.280839895013123 (1/0.3048), to 12 significant digits.
        const QString inFeet = QString::number(stored * 3.280839895013123, 'g', 12);
        // In metres 1234.56789012345 shows as "1234.56789012"; 1500 is typed into the empty ahead
        // field.
        QTest::newRow("cylinder, metres, ahead typed") << false << 0 << "1234.56789012"
                                                       << "1500" << false << 1500.0 << stored;
        // Ahead stays empty and behind is cleared, so both sides become infinite.
        QTest::newRow("prism, feet, behind cleared")
            << true << 1 << inFeet << "" << true << inf << inf;
        // 5000 ft is stored as 1524 m, while behind, left as shown, keeps its exact stored metres.
        QTest::newRow("prism, feet, ahead typed in feet")
            << true << 1 << inFeet << "5000" << false << 5000 * 0.3048 << stored;
        // The minus sign is dropped as it is typed, leaving 20.
        QTest::newRow("a minus sign cannot be typed") << false << 0 << "1234.56789012"
                                                      << "-20" << false << 20.0 << stored;
    }
    void strikeLengthFields() {
        QFETCH(bool, prismEditor);
        QFETCH(int, distance);
        QFETCH(QString, shownBehind);
        QFETCH(QString, typedAhead);
        QFETCH(bool, clearBehind);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        setDistanceUnit(distance);
        // Ahead starts infinite and behind at a length with more digits than the display shows.
        const StrikeExtent start{StrikeExtent::infinite, 1234.56789012345};
        CylinderItem cylinder(nullptr);
        cylinder.setStrikeExtent(start);
        PolygonPrismItem prism(nullptr);
        prism.setStrikeExtent(start);
        // Held as a QDialog, so either editor can fill the same slot.
        std::unique_ptr<QDialog> editor;
        if (prismEditor)
            editor = std::make_unique<EditPolygonPrismItemUI>(nullptr, &prism, nullptr);
        else
            editor = std::make_unique<EditCylinderItemUI>(nullptr, &cylinder, nullptr);
        auto* aheadField = child<QLineEdit>(editor.get(), "strikeahead");
        auto* behindField = child<QLineEdit>(editor.get(), "strikebehind");
        QCOMPARE(aheadField->text(), QString());
        QCOMPARE(aheadField->placeholderText(), QStringLiteral("infinite"));
        QCOMPARE(behindField->text(), shownBehind);
        QCOMPARE(child<QLabel>(editor.get(), "strikebehindu")->text(), distanceUnitLabel());
        // Typed into the empty ahead field; an empty string types nothing and leaves it infinite.
        QTest::keyClicks(aheadField, typedAhead);
        if (clearBehind)
            behindField->clear();
        editor->accept();
        const StrikeExtent got = prismEditor ? prism.getStrikeExtent() : cylinder.getStrikeExtent();
        QCOMPARE(got, StrikeExtent({ahead, behind}));
    }

    // Opening and applying in feet must not nudge a length typed in metres.
    void untouchedLengthsStayExact() {
        PolygonPrismItem prism(nullptr);
        prism.setStrikeExtent({1500, 1500});
        setDistanceUnit(1);
        EditPolygonPrismItemUI editor(nullptr, &prism, nullptr);
        // 1500 m / 0.3048 = 4921.2598425197 ft, shown to 12 digits.
        QCOMPARE(child<QLineEdit>(&editor, "strikeahead")->text(), QStringLiteral("4921.25984252"));
        editor.accept();
        // 4921.25984252 * 0.3048 is not 1500 exactly, so the untouched field has to keep the
        // stored metres instead of reading its text back.
        QCOMPARE(prism.getStrikeExtent(), StrikeExtent({1500, 1500}));
    }

    // ---- cloud editor ----

    void sourceOfAnUnsavedProjectIsAbsolute() {
        // An empty project file stands for an unsaved project.
        window->setCurrentProjectFile(QString());
        QVERIFY(window->getCurrentProjectFile().isEmpty());
        CloudItem cloud(nullptr);
        EditCloudItemUI editor(nullptr, &cloud, window.get());
        QTemporaryDir dir;
        const QString file = testsupport::writeBytes(dir.filePath("c.txt"), "1\t2\t3\n");
        bool asked = false;
        // No path-type question is expected here, so the watch is kept and deleted afterwards as
        // onNextModal requires.
        QPointer<QTimer> watch = onNextModal([&asked](QWidget* modal) {
            asked = true;
            qobject_cast<QDialog*>(modal)->accept();
        });
        // With no project folder to be relative to, the path is taken as absolute without asking.
        editor.useSourceFile(file);
        QCOMPARE(child<QLineEdit>(&editor, "source")->text(), file);
        QVERIFY(!asked);
        // Null if the watch has already fired and been deleted; deleting null is a no-op.
        delete watch.data();
        QVERIFY(cloud.getSource().isEmpty()); // read on Apply only
    }

    void sourcePathTypeOfASavedProject_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<QString>("expected");
        // Relative to the project folder, which is the folder of p.gravproj.
        QTest::newRow("relative, subfolder") << "project/clouds/c.txt" << true << "clouds/c.txt";
        // A file outside that folder gets a path that goes up one level first.
        QTest::newRow("relative, outside the project folder")
            << "elsewhere/c.txt" << true << "../elsewhere/c.txt";
        // An empty expected value means the field shows the absolute path unchanged.
        QTest::newRow("absolute") << "project/clouds/c.txt" << false << "";
    }
    void sourcePathTypeOfASavedProject() {
        QFETCH(QString, file);
        QFETCH(bool, relative);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The folders must exist before writeBytes puts files into them.
        QDir(dir.path()).mkpath(QStringLiteral("project/clouds"));
        QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
        const QString absolute = testsupport::writeBytes(dir.filePath(file), "1\t2\t3\n");
        // Only the path matters here; its folder, dir/project, is what relative paths refer to.
        window->setCurrentProjectFile(dir.filePath(QStringLiteral("project/p.gravproj")));

        CloudItem cloud(nullptr);
        EditCloudItemUI editor(nullptr, &cloud, window.get());
        QString question;
        // The question dialog defaults to an absolute path; relative rows tick the relative option
        // before closing it.
        onNextModal([&question, relative](QWidget* modal) {
            question = modal->windowTitle();
            if (relative)
                modal->findChild<QRadioButton*>(QStringLiteral("relativepath"))->setChecked(true);
            modal->close(); // closing decides as OK does
        });
        editor.useSourceFile(absolute);
        QCOMPARE(question, QStringLiteral("Choose path type"));
        QCOMPARE(child<QLineEdit>(&editor, "source")->text(),
                 expected.isEmpty() ? absolute : expected);
        // On Apply the relative text is resolved against the project folder and its single point
        // is read.
        editor.accept();
        QCOMPARE(cloud.getPoints().size(), size_t(1)); // resolved against the project folder
        // Back to an unsaved project and the starting directory for the slots after this one.
        window->setCurrentProjectFile(QString());
        QDir::setCurrent(startDirectory);
    }

    void browseOpensTheFileChooser() {
        window->setCurrentProjectFile(QString());
        QTemporaryDir dir;
        const QString file = testsupport::writeBytes(dir.filePath("points.txt"), "1\t2\t3\n");
        CloudItem cloud(nullptr);
        EditCloudItemUI editor(nullptr, &cloud, window.get());
        QString title;
        // Succeeds only when the chooser is a QFileDialog widget inside this process.
        onNextModal([&title, file](QWidget* modal) {
            auto* chooser = qobject_cast<QFileDialog*>(modal);
            QVERIFY(chooser);
            title = chooser->windowTitle();
            // Selecting and accepting puts the absolute path into the source field.
            chooser->selectFile(file);
            static_cast<QDialog*>(chooser)->accept();
        });
        QTest::mouseClick(child<QPushButton>(&editor, "browse"), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Set Point Cloud source"));
        QCOMPARE(child<QLineEdit>(&editor, "source")->text(), file);
    }

    void invalidSourceEmptiesTheCloud() {
        QTemporaryDir dir;
        CloudItem cloud(nullptr);
        // setSource reads the file at once: one point from the one row.
        cloud.setSource(testsupport::writeBytes(dir.filePath("c.txt"), "1\t2\t3\n"));
        QCOMPARE(cloud.getPoints().size(), size_t(1));
        EditCloudItemUI editor(nullptr, &cloud, nullptr);
        // Text that names no file.
        child<QLineEdit>(&editor, "source")->setText(QStringLiteral("[invalid source]"));
        editor.accept();
        // Applying an unreadable source empties the points but keeps the text as typed.
        QVERIFY(cloud.getPoints().empty());
        QCOMPARE(cloud.getSource(), QStringLiteral("[invalid source]"));
        EditCloudItemUI reopened(nullptr, &cloud, nullptr);
        // A reopened editor shows the stored text, not a blank field.
        QCOMPARE(child<QLineEdit>(&reopened, "source")->text(), QStringLiteral("[invalid source]"));
    }

    void switchingToFeetRescalesThePoints() {
        QTemporaryDir dir;
        CloudItem cloud(nullptr);
        cloud.setSource(testsupport::writeBytes(dir.filePath("c.txt"), "10\t-20\t30\n"));
        EditCloudItemUI editor(nullptr, &cloud, nullptr);
        // The cloud's source starts in metres, index 0.
        QCOMPARE(child<QComboBox>(&editor, "unit")->currentIndex(), 0);
        child<QComboBox>(&editor, "unit")->setCurrentIndex(1);
        editor.accept();
        QCOMPARE(cloud.getSourceUnit(), 1);
        // Switching to feet re-reads the file with each coordinate times 0.3048.
        QCOMPARE(cloud.getPoints().front(), Point3D(10 * 0.3048, -20 * 0.3048, 30 * 0.3048));
        // The cloud's unit is its own; the global display unit stays metres.
        QCOMPARE(distanceUnit, 0);
    }

    void pointMassInPounds() {
        setMassUnit(1);
        CloudItem cloud(nullptr);
        cloud.setPointMass(1);
        EditCloudItemUI editor(nullptr, &cloud, nullptr);
        // 1 kg is 1 / 0.45359237 = 2.2046226218... lb; the check allows 1e-12.
        QVERIFY(std::fabs(child<QDoubleSpinBox>(&editor, "pointmass")->value() - 1 / 0.45359237) <
                1e-12);
        // Left alone, the field gives back the mass it was filled with, not its pounds.
        editor.accept();
        QCOMPARE(cloud.getPointMass(), 1.0);
    }

    void cloudWritesBackInOrder() {
        QTemporaryDir dir;
        const QString file = testsupport::writeBytes(dir.filePath("c.txt"), "1\t2\t3\n4\t5\t6\n");
        RecordingObserver observer;
        CloudItem cloud(&observer);
        // Field order of the cloud snapshot: the base five, then source, unit, points, point mass
        // and position.
        observer.fieldNames = QStringList{"name",   "active", "visible", "color",     "density",
                                          "source", "unit",   "points",  "pointmass", "position"};
        observer.snapshot = [&cloud] {
            QStringList points;
            for (const Point3D& p : cloud.getPoints())
                points << pointText(p);
            return baseSnapshot(cloud)
                   << cloud.getSource() << QString::number(cloud.getSourceUnit())
                   << points.join(QLatin1Char(';'))
                   << QString::number(cloud.getPointMass(), 'g', 17)
                   << pointText(cloud.getPosition());
        };
        EditCloudItemUI editor(nullptr, &cloud, nullptr);
        changeSharedFields(&editor);
        child<QLineEdit>(&editor, "source")->setText(file);
        // Feet, so the reload scales the points and "changed:unit+points" shows.
        child<QComboBox>(&editor, "unit")->setCurrentIndex(1);
        // A negative point mass is accepted.
        child<QDoubleSpinBox>(&editor, "pointmass")->setValue(-5);
        observer.start();
        QTest::mouseClick(child<QPushButton>(&editor, "applybutton"), Qt::LeftButton);
        // The unit is stored silently and applies to the reload; the path is recorded once
        // the points are read, so the next notification shows it.
        QCOMPARE(observer.events, (QStringList{"renamed:name", "changed:active", "changed:visible",
                                               "renamed:", "changed:unit+points",
                                               "changed:source+pointmass", "changed:position"}));
        QCOMPARE(cloud.getSource(), file);
        // The second row, (4, 5, 6), read in feet.
        QCOMPARE(cloud.getPoints().back(), Point3D(4 * 0.3048, 5 * 0.3048, 6 * 0.3048));
    }

    void mainWindowSlotsRunTheEditors() {
        CylinderItem cylinder(nullptr);
        onNextModal([](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Edit Cylinder Item"));
            // Set directly on the spin box, inside the cylinder editor's modal loop.
            modal->findChild<QDoubleSpinBox*>(QStringLiteral("radius"))->setValue(9);
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("applybutton")),
                              Qt::LeftButton);
        });
        window->editCylinderItemSlot(&cylinder);
        QCOMPARE(cylinder.getRadius(), 9.0);

        PolygonPrismItem prism(nullptr);
        onNextModal([](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Edit Polygon Prism Item"));
            // One added row at (0, 0) before Apply gives a single vertex.
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("addvertex")),
                              Qt::LeftButton);
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("applybutton")),
                              Qt::LeftButton);
        });
        window->editPolygonPrismItemSlot(&prism);
        QCOMPARE(prism.getVertices().size(), size_t(1));

        CloudItem cloud(nullptr);
        onNextModal([](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), QStringLiteral("Edit Cloud Item"));
            // Cancelling the cloud editor leaves its source empty.
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cancelbutton")),
                              Qt::LeftButton);
        });
        window->editCloudItemSlot(&cloud);
        QCOMPARE(cloud.getSource(), QString());
    }
};

// A full QApplication, because these tests create widgets and modal dialogs.
QTEST_MAIN(TestKindEditors)
#include "tst_kindeditors.moc"
