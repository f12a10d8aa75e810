// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/projectdocument.h"
#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
#include "core/observations/gravityoffset.h"
#include "core/observations/offsettype.h"
#include "core/support/console.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/offsetui.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
using testsupport::fixture;
using testsupport::onNextModal;

// The window stores offsets in m/s^2. Values read or typed in mGal are compared after multiplying
// by this.
constexpr double mGal = 1e-5;

// Closes the next message box and remembers what it said.
struct MessageBoxCatcher {
    QString title;
    QString text;
    void arm() {
        onNextModal([this](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    }
};

// Item texts of a combo box in display order. An empty box gives an empty list.
QStringList entries(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}
} // namespace

// init builds a fresh MainWindow for every test and cleanup destroys it. No document state carries
// from one test to the next.
class TestGravityOffset : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window;
    // Every line sent to the console sink during a test. It is cleared after setup so that only
    // the action under test is compared.
    QStringList console;
    // Point into sets owned by the current window. They are only meaningful between addBothSets
    // and cleanup.
    ObservationSet* setA = nullptr;
    ObservationSet* setB = nullptr;

    // Sets A (empirical 1 and 2 mGal, one station without) and B (6 mGal at station 3),
    // read in mGal, owned by the main window.
    void addBothSets() {
        setA = new ObservationSet(fixture("obs_offset_a.txt"), 1, 0, window.get());
        window->addObservationSet(setA);
        setB = new ObservationSet(fixture("obs_offset_b.txt"), 1, 0, window.get());
        window->addObservationSet(setB);
        // Loading the sets may write to the console. Clearing here keeps those lines out of the
        // tests' expectations.
        console.clear();
    }

    SphereItem* addSphere() {
        // At (50, 0, -100) with radius 40 and density 1500. The sphere gives nonzero gravity sums
        // at the fixture stations, which bestFitFollowsTheActiveMark checks for station 0 of set
        // A.
        auto* sphere = new SphereItem(window.get());
        sphere->setPosition(Point3D(50, 0, -100));
        sphere->setRadius(40);
        sphere->setDensity(1500);
        window->addMassItem(sphere);
        return sphere;
    }

private slots:
    void init() {
        window = std::make_unique<MainWindow>();
        // Distance unit 0 shows metres and gravity unit 1 shows mGal. This is what the labels
        // checked in anchorPointList and dialogOpensOnTheCurrentSettings expect.
        setDistanceUnit(0);
        setGravityUnit(1);
        setConsoleSink([this](const QString& line) { console << line; });
        console.clear();
    }
    void cleanup() {
        // The window is destroyed while the sink still appends to console, a member that outlives
        // it. Only then is the sink removed.
        window.reset();
        setConsoleSink(nullptr);
    }

    void bestFitArithmetic_data() {
        QTest::addColumn<std::vector<double>>("empiricalA");
        QTest::addColumn<std::vector<double>>("sumsA");
        QTest::addColumn<std::vector<double>>("empiricalB");
        QTest::addColumn<std::vector<double>>("sumsB");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("count");
        const double none = NODATA_VALUE;
        // Only stations with an empirical value count. (1-0 + 2-0 + 6-0) / 3 = 3 over 3 stations.
        // The sums 50 and 7 belong to stations without one and are ignored.
        QTest::newRow("1, 2 and 6 across two sets")
            << std::vector<double>{1, none, 2} << std::vector<double>{0, 50, 0}
            << std::vector<double>{none, 6} << std::vector<double>{7, 0} << 3.0 << 3;
        // Empirical minus modelled sum, averaged: (10-9 + 20-18) / 2 = 1.5.
        QTest::newRow("sums are subtracted")
            << std::vector<double>{10, 20} << std::vector<double>{9, 18} << std::vector<double>{}
            << std::vector<double>{} << 1.5 << 2;
        // With no empirical value at all, the offset is 0 and the count is 0, with no division by
        // zero.
        QTest::newRow("no empirical value anywhere")
            << std::vector<double>{none} << std::vector<double>{4} << std::vector<double>{none}
            << std::vector<double>{5} << 0.0 << 0;
        QTest::newRow("no sets") << std::vector<double>{} << std::vector<double>{}
                                 << std::vector<double>{} << std::vector<double>{} << 0.0 << 0;
    }
    void bestFitArithmetic() {
        QFETCH(std::vector<double>, empiricalA);
        QFETCH(std::vector<double>, sumsA);
        QFETCH(std::vector<double>, empiricalB);
        QFETCH(std::vector<double>, sumsB);
        QFETCH(double, offset);
        QFETCH(int, count);
        // BestFit accumulates over every addStations call. The result is one average over all
        // stations of both sets, not an average of per-set averages.
        GravityOffset::BestFit fit;
        fit.addStations(empiricalA, sumsA);
        fit.addStations(empiricalB, sumsB);
        QCOMPARE(fit.offset(), offset);
        QCOMPARE(fit.stationCount(), static_cast<long long>(count));
    }

    void anchorArithmetic_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<double>("offset");
        // The anchor offset is the empirical value minus the modelled value: 10 - 2.5 = 7.5.
        QTest::newRow("tied") << 0 << int(GravityOffset::AnchorOutcome::Tied) << 7.5;
        QTest::newRow("no empirical value")
            << 1 << int(GravityOffset::AnchorOutcome::NoEmpirical) << 0.0;
        // An index outside the list, past its end or negative, gives NoAnchor with a zero offset
        // rather than reading out of range.
        QTest::newRow("past the end") << 2 << int(GravityOffset::AnchorOutcome::NoAnchor) << 0.0;
        QTest::newRow("negative") << -1 << int(GravityOffset::AnchorOutcome::NoAnchor) << 0.0;
    }
    void anchorArithmetic() {
        QFETCH(int, index);
        QFETCH(int, outcome);
        QFETCH(double, offset);
        const GravityOffset::Anchor tie = GravityOffset::anchor({10.0, NODATA_VALUE}, index, 2.5);
        QCOMPARE(int(tie.outcome), outcome);
        QCOMPARE(tie.offset, offset);
    }

    void startsInBestFitWithZero() {
        QCOMPARE(window->getOffsetType(), bestfit);
        QCOMPARE(window->getGravityOffset(), 0.0);
        QCOMPARE(window->getManualOffset(), 0.0);
    }

    // With no bodies every sum is 0, so the best fit is the mean of 1, 2 and 6 mGal.
    void bestFitOverTwoSets() {
        addBothSets();
        window->setOffsetType(bestfit);
        QCOMPARE(window->getGravityOffset(), 3 * mGal);
        // Changing the offset type marks the project as modified.
        QVERIFY(!window->isSaved());
        // A set without any empirical value adds nothing.
        window->addObservationSet(
            new ObservationSet(fixture("obs_offset_nodata.txt"), 1, 0, window.get()));
        // Adding a set does not by itself assert a new offset. The recalculation is called
        // explicitly before checking that the no-data set changed nothing.
        window->calculateGravityOffset();
        QCOMPARE(window->getGravityOffset(), 3 * mGal);
    }

    void bestFitFollowsTheActiveMark() {
        SphereItem* sphere = addSphere();
        addBothSets();
        window->setOffsetType(bestfit);
        const std::vector<double> sumsA = setA->getSumGravityEffects();
        const std::vector<double> sumsB = setB->getSumGravityEffects();
        QVERIFY(sumsA[0] > 0);
        // The residuals of the three stations with empirical values: set A's 0 and 2 and set B's
        // 3, each empirical value less the sphere's sum there.
        const double expected =
            (1 * mGal - sumsA[0] + 2 * mGal - sumsA[2] + 6 * mGal - sumsB[3]) / 3;
        QCOMPARE(window->getGravityOffset(), expected);
        // An inactive body drops out of the sums, so after recalculating, the offset is back to
        // the bodies-free 3 mGal.
        sphere->setActive(false);
        window->calculateGravityOffset();
        QCOMPARE(window->getGravityOffset(), 3 * mGal);
    }

    // The whole set's modeled values at once (what the cross sections draw) are each
    // station's own, bit for bit, with an inactive body left out and the offset added.
    void modeledValuesOfTheWholeSetAreEachStations() {
        SphereItem* sphere = addSphere();
        addSphere()->setActive(false);
        // A negative density together with an inactive second sphere makes both the sums and the
        // offset nonzero. The check below then covers the body being excluded and the offset being
        // added.
        sphere->setDensity(-150);
        addBothSets();
        window->setOffsetType(bestfit);
        QVERIFY(window->getGravityOffset() != 0.0);
        for (ObservationSet* set : {setA, setB}) {
            const std::vector<double> all = set->getModeledGravities();
            QCOMPARE(static_cast<int>(all.size()), set->getNumberOfPoints());
            for (int i = 0; i < set->getNumberOfPoints(); ++i)
                QVERIFY(all[static_cast<size_t>(i)] == set->getModeledGravity(i));
        }
    }

    void anchorTiesTheModelToTheStation() {
        addSphere();
        addBothSets();
        window->setOffsetType(anchor);
        window->setOffsetAnchor(setA, 2);
        QCOMPARE(window->getOffsetType(), anchor);
        QCOMPARE(window->getAnchorSet(), setA);
        QCOMPARE(window->getAnchorIndex(), 2);
        // Anchoring at set A's station 2 makes the offset its 2 mGal less the modelled sum there.
        QCOMPARE(window->getGravityOffset(), 2 * mGal - setA->getSumGravityEffect(2));
        // Adding 1 to both sides lets QCOMPARE's relative fuzzy comparison absorb rounding in
        // values of order 1e-5. Comparing such values directly would be exact.
        QCOMPARE(setA->getModeledGravity(2) + 1, setA->getEmpiricalData()[2] + 1);
        // A valid anchor writes nothing to the console.
        QVERIFY(console.isEmpty());
    }

    void anchorWithoutEmpiricalValueGivesZero_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << "Offset A";
        // A name with %2 and % checks that the console message inserts it literally and does not
        // treat it as argument placeholders.
        QTest::newRow("name with placeholders") << "Line %2 at 100%";
    }
    void anchorWithoutEmpiricalValueGivesZero() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath("named.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first line is the set's name. Station 0 has 1 mGal. Station 1 carries -999999, which
        // the test expects to be read as having no empirical value.
        file.write((name + "\n0\t0\t0\t1\n5\t0\t0\t-999999\n").toUtf8());
        file.close();
        auto* set = new ObservationSet(path, 1, 0, window.get());
        window->addObservationSet(set);
        window->setOffsetType(manual);
        window->setOffsetType(anchor);
        window->setOffsetAnchor(set, 0);
        // The anchor at station 0 has no bodies to subtract, so the offset is its 1 mGal.
        QCOMPARE(window->getGravityOffset(), 1 * mGal);
        console.clear();
        window->setOffsetAnchor(set, 1);
        QCOMPARE(window->getGravityOffset(), 0.0);
        // An anchor without an empirical value zeroes the offset and writes exactly one message
        // naming the set and the point.
        QCOMPARE(console, QStringList("Cannot set anchor point to Observation Set \"" + name +
                                      "\" point 1 because there is no empirical data at this "
                                      "point.\n  Gravity offset set to 0.0."));
    }

    void invalidAnchorKeepsTheLastOffset_data() {
        QTest::addColumn<QString>("anchorSet");
        QTest::addColumn<int>("index");
        QTest::newRow("no set") << "none" << 0;
        QTest::newRow("index past the end") << "listed" << 3;
        QTest::newRow("negative index") << "listed" << -1;
        QTest::newRow("set no longer in the list") << "unlisted" << 0;
    }
    void invalidAnchorKeepsTheLastOffset() {
        QFETCH(QString, anchorSet);
        QFETCH(int, index);
        addBothSets();
        // A set parented to the window but never added to it. The window must treat an anchor on
        // it as invalid.
        ObservationSet unlisted(fixture("obs_offset_a.txt"), 1, 0, window.get());
        window->setOffsetType(bestfit);
        QCOMPARE(window->getGravityOffset(), 3 * mGal);
        console.clear();
        ObservationSet* chosen = anchorSet == "none"     ? nullptr
                                 : anchorSet == "listed" ? setA
                                                         : &unlisted;
        // The anchor is set before switching to anchor mode. In every row the switch must leave
        // the best-fit 3 mGal in place and print nothing.
        window->setOffsetAnchor(chosen, index);
        window->setOffsetType(anchor);
        QCOMPARE(window->getGravityOffset(), 3 * mGal);
        QVERIFY(console.isEmpty());
    }

    void anchorSetReloadedWithFewerPoints() {
        addBothSets();
        window->setOffsetType(anchor);
        window->setOffsetAnchor(setB, 3);
        QCOMPARE(window->getGravityOffset(), 6 * mGal);
        // Set B is reloaded from a fixture with fewer points, so the anchor now refers to station
        // index 3 of a shorter list. The offset must keep its 6 mGal rather than change.
        setB->readFile(fixture("obs_line_a.txt"));
        setB->calculateGravityEffects();
        window->calculateGravityOffset();
        QCOMPARE(window->getGravityOffset(), 6 * mGal);
    }

    // The radios only switch which inputs can be used.
    void modeRadiosEnableTheirInputs_data() {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("anchorInputs");
        QTest::addColumn<bool>("manualInput");
        QTest::newRow("best fit") << "bestfit" << false << false;
        QTest::newRow("anchor") << "anchor" << true << false;
        QTest::newRow("manual") << "manual" << false << true;
    }
    void modeRadiosEnableTheirInputs() {
        QFETCH(QString, radio);
        QFETCH(bool, anchorInputs);
        QFETCH(bool, manualInput);
        OffsetUI dialog(window.get());
        dialog.show();
        // Start from the opposite state so that every input has to change.
        dialog.form().anchorset->setEnabled(!anchorInputs);
        dialog.form().anchorpoint->setEnabled(!anchorInputs);
        dialog.form().manualoffset->setEnabled(!manualInput);
        QTest::mouseClick(dialog.findChild<QRadioButton*>(radio), Qt::LeftButton);
        QCOMPARE(dialog.form().anchorset->isEnabled(), anchorInputs);
        QCOMPARE(dialog.form().anchorpoint->isEnabled(), anchorInputs);
        QCOMPARE(dialog.form().manualoffset->isEnabled(), manualInput);
        // The dialog must have exactly three radios, and the click must leave exactly one checked.
        QCOMPARE(dialog.findChildren<QRadioButton*>().size(), 3);
        int checked = 0;
        for (const QRadioButton* r : dialog.findChildren<QRadioButton*>())
            checked += r->isChecked();
        QCOMPARE(checked, 1);
    }

    void applyValidation_data() {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<int>("setEntry");
        QTest::addColumn<int>("pointEntry");
        QTest::addColumn<QString>("manualText");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("boxTitle");
        QTest::addColumn<QString>("boxText");
        const QString anchorTitle = "Invalid Anchor";
        const QString anchorText =
            "Please select a valid observation point to serve as your anchor.";
        const QString manualTitle = "Invalid Manual Offset";
        const QString manualText = "You entered an invalid manual offset.";
        // The combo entries map to 0: placeholder, 1: set A, 2: set B, 3: the no-data set. Best
        // fit ignores the manual text, so "junk" is accepted.
        QTest::newRow("best fit") << "bestfit" << 0 << 0 << "junk" << true << ""
                                  << "";
        // For set B, point entry 1 is its station 3. Entry 0 is the placeholder, which the
        // no-point row relies on.
        QTest::newRow("anchor with set and point") << "anchor" << 2 << 1 << "" << true << ""
                                                   << "";
        QTest::newRow("anchor without a set")
            << "anchor" << 0 << 0 << "" << false << anchorTitle << anchorText;
        QTest::newRow("anchor without a point")
            << "anchor" << 2 << 0 << "" << false << anchorTitle << anchorText;
        QTest::newRow("anchor on a set without empirical values")
            << "anchor" << 3 << 0 << "" << false << anchorTitle << anchorText;
        QTest::newRow("manual number") << "manual" << 0 << 0 << "-2.5e-1" << true << ""
                                       << "";
        QTest::newRow("manual word")
            << "manual" << 0 << 0 << "abc" << false << manualTitle << manualText;
        QTest::newRow("manual empty")
            << "manual" << 0 << 0 << "" << false << manualTitle << manualText;
        // "nan" must be refused even though it can be parsed as a number.
        QTest::newRow("manual nan")
            << "manual" << 0 << 0 << "nan" << false << manualTitle << manualText;
    }
    void applyValidation() {
        QFETCH(QString, radio);
        QFETCH(int, setEntry);
        QFETCH(int, pointEntry);
        QFETCH(QString, manualText);
        QFETCH(bool, accepted);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxText);
        addBothSets();
        window->addObservationSet(
            new ObservationSet(fixture("obs_offset_nodata.txt"), 1, 0, window.get()));
        OffsetUI dialog(window.get());
        OffsetUIClass& form = dialog.form();
        // The set list is refilled with fixed labels so that setEntry picks a known set. The set
        // is chosen before the point so that the point list exists for that set.
        form.anchorset->clear();
        form.anchorset->addItems({"Select Observationset", "Offset A", "Offset B", "No data"});
        form.anchorset->setCurrentIndex(setEntry);
        form.anchorpoint->setCurrentIndex(pointEntry);
        form.manualoffset->setText(manualText);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QRadioButton*>(radio), Qt::LeftButton);

        MessageBoxCatcher box;
        box.arm();
        QTest::mouseClick(form.applybutton, Qt::LeftButton);
        // An accepted dialog closes. A refused one stays open after its message box is dismissed.
        QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(box.title, boxTitle);
        QCOMPARE(box.text, boxText);
    }

    void anchorPointList() {
        setGravityUnit(1);
        setDistanceUnit(0);
        addBothSets();
        window->addObservationSet(
            new ObservationSet(fixture("obs_offset_nodata.txt"), 1, 0, window.get()));
        OffsetUI dialog(window.get());
        QComboBox* points = dialog.form().anchorpoint;
        QComboBox* sets = dialog.form().anchorset;
        sets->clear();
        sets->addItems({"Select Observationset", "Offset A", "Offset B", "No data"});
        QVERIFY(entries(points).isEmpty());
        sets->setCurrentIndex(1);
        // Only stations with an empirical value are listed, as index, coordinates with unit, then
        // value with unit. A placeholder entry comes first.
        QCOMPARE(entries(points), QStringList({"Select empirical data point",
                                               "0  (0, 0, 0)m  1mGal", "2  (200, 0, 0)m  2mGal"}));
        sets->setCurrentIndex(2);
        QCOMPARE(entries(points),
                 QStringList({"Select empirical data point", "3  (100, 250, 0)m  6mGal"}));
        sets->setCurrentIndex(3);
        // A set with no empirical value gets a single notice entry and no placeholder.
        QCOMPARE(entries(points), QStringList("[No empirical points in this observation set]"));
        // The labels are rebuilt in the new units when a set is chosen again. 100 m becomes 100 /
        // 0.3048 ft, and 6 mGal becomes 6e-05 m/s^2.
        setDistanceUnit(1);
        setGravityUnit(0);
        sets->setCurrentIndex(2);
        QCOMPARE(
            entries(points).last(),
            QStringLiteral("3  (%1, %2, 0)ft  6e-05m/s^2").arg(100 / 0.3048).arg(250 / 0.3048));
        // Choosing the placeholder set empties the point list.
        sets->setCurrentIndex(0);
        QVERIFY(entries(points).isEmpty());
    }

    void manualFieldKeepsTheLastValidNumber() {
        OffsetUI dialog(window.get());
        QLineEdit* field = dialog.form().manualoffset;
        dialog.setManualOffsetValue(1.23456789);
        // The field shows six significant digits, so 1.23456789 appears as 1.23457.
        QCOMPARE(field->text(), QStringLiteral("1.23457"));
        field->setText("4.5");
        dialog.setManualOffsetFromLineEdit();
        QCOMPARE(dialog.getManualOffsetValue(), 4.5);
        // Text that is not a number restores the field to the last valid value instead of storing
        // anything.
        field->setText("four");
        dialog.setManualOffsetFromLineEdit();
        QCOMPARE(field->text(), QStringLiteral("4.5"));
        QCOMPARE(dialog.getManualOffsetValue(), 4.5);
    }

    // openOffsetDialog: what the dialog shows when it opens.
    void dialogOpensOnTheCurrentSettings() {
        addBothSets();
        window->setOffsetAnchor(setB, 3);
        window->setOffsetType(anchor);
        QString title, unit, manualText;
        QStringList sets, points;
        int setEntry = -1, pointEntry = -1;
        bool anchorChecked = false, setsEnabled = false, manualEnabled = true;
        // The handler runs while openOffsetDialog is in its modal loop, so it records what the
        // dialog shows into locals and then cancels to return control.
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<OffsetUI*>(modal);
            QVERIFY(dialog);
            OffsetUIClass& form = dialog->form();
            title = dialog->windowTitle();
            sets = entries(form.anchorset);
            points = entries(form.anchorpoint);
            setEntry = form.anchorset->currentIndex();
            pointEntry = form.anchorpoint->currentIndex();
            anchorChecked = form.anchor->isChecked();
            setsEnabled = form.anchorset->isEnabled();
            manualEnabled = form.manualoffset->isEnabled();
            unit = form.manualoffsetu->text();
            manualText = form.manualoffset->text();
            form.cancelbutton->click();
        });
        window->openOffsetDialog();
        QCOMPARE(title, QStringLiteral("Offset options"));
        // The no-data set is not added in this test, so the list holds only the placeholder and
        // the two sets. Entry 2 is set B and point entry 1 is its station 3.
        QCOMPARE(sets, QStringList({"Select Observationset", "Offset A", "Offset B"}));
        QCOMPARE(setEntry, 2);
        QCOMPARE(points, QStringList({"Select empirical data point", "3  (100, 250, 0)m  6mGal"}));
        QCOMPARE(pointEntry, 1);
        QVERIFY(anchorChecked);
        QVERIFY(setsEnabled);
        // In anchor mode the manual field is disabled. It still shows the stored manual offset of
        // 0 with mGal as its unit.
        QVERIFY(!manualEnabled);
        QCOMPARE(unit, QStringLiteral("mGal"));
        QCOMPARE(manualText, QStringLiteral("0"));
    }

    void dialogChoosesAnAnchor() {
        addBothSets();
        onNextModal([](QWidget* modal) {
            OffsetUIClass& form = qobject_cast<OffsetUI*>(modal)->form();
            form.anchor->click();
            form.anchorset->setCurrentIndex(1);
            form.anchorpoint->setCurrentIndex(2); // "2  (200, 0, 0)m  2mGal"
            form.applybutton->click();
        });
        // Marking the project saved first lets the check below prove that applying the dialog
        // marks it modified again.
        window->setSaved(true);
        window->openOffsetDialog();
        QCOMPARE(window->getOffsetType(), anchor);
        QCOMPARE(window->getAnchorSet(), setA);
        QCOMPARE(window->getAnchorIndex(), 2);
        // No bodies exist, so anchoring at 2 mGal makes that the offset.
        QCOMPARE(window->getGravityOffset(), 2 * mGal);
        QVERIFY(!window->isSaved());
    }

    void dialogSetsAManualOffsetInDisplayUnits() {
        addBothSets();
        onNextModal([](QWidget* modal) {
            OffsetUIClass& form = qobject_cast<OffsetUI*>(modal)->form();
            form.manual->click();
            form.manualoffset->setText("-1.25");
            form.applybutton->click();
        });
        window->openOffsetDialog();
        QCOMPARE(window->getOffsetType(), manual);
        // -1.25 typed in mGal is stored as -1.25e-5. With no bodies, the modelled gravity at any
        // station is just the offset.
        QCOMPARE(window->getManualOffset(), -1.25 * mGal);
        QCOMPARE(window->getGravityOffset(), -1.25 * mGal);
        QCOMPARE(setA->getModeledGravity(0), -1.25 * mGal);
    }

    void cancelChangesNothingButRecalculates() {
        addBothSets();
        window->setOffsetType(bestfit);
        onNextModal([](QWidget* modal) {
            OffsetUIClass& form = qobject_cast<OffsetUI*>(modal)->form();
            form.manual->click();
            form.manualoffset->setText("7");
            form.cancelbutton->click();
        });
        // A station changed behind the offset's back: only a recalculation picks it up.
        setB->readFile(fixture("obs_offset_nodata.txt"));
        setB->calculateGravityEffects();
        window->setSaved(true);
        window->openOffsetDialog();
        // Cancel keeps best fit and the zero manual offset despite the typed 7. The project also
        // stays saved.
        QCOMPARE(window->getOffsetType(), bestfit);
        QCOMPARE(window->getManualOffset(), 0.0);
        QCOMPARE(window->getGravityOffset(), 1.5 * mGal);
        QVERIFY(window->isSaved());
    }

    void acceptingBestFitStoresTheManualField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("manualOffset");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("number") << "2.5" << 2.5 * mGal << QStringList();
        // Text that cannot be parsed stores a zero manual offset and writes one console line. The
        // active best-fit offset stays at 3 mGal either way.
        QTest::newRow("not a number")
            << "abc" << 0.0
            << QStringList("Manual gravity offset could not be parsed as a double.");
    }
    void acceptingBestFitStoresTheManualField() {
        QFETCH(QString, field);
        QFETCH(double, manualOffset);
        QFETCH(QStringList, messages);
        addBothSets();
        onNextModal([field](QWidget* modal) {
            OffsetUIClass& form = qobject_cast<OffsetUI*>(modal)->form();
            form.bestfit->click();
            form.manualoffset->setText(field);
            form.applybutton->click();
        });
        window->openOffsetDialog();
        QCOMPARE(window->getOffsetType(), bestfit);
        QCOMPARE(window->getManualOffset(), manualOffset);
        QCOMPARE(window->getGravityOffset(), 3 * mGal);
        QCOMPARE(console, messages);
    }

    // The other fields' manual offsets and regionals are typed in their own units beside the
    // gravity ones, and shown only where the project has something of that field.
    void dialogTypesEachFieldsOffsetAndRegional() {
        addBothSets();
        ProjectDocument& doc = *window->document();
        // A manual magnetic offset gives the project something of the magnetic field, which the
        // test expects to show the magnetic inputs. Nothing of the gradient field exists, so its
        // inputs stay hidden.
        OffsetSettings settings = doc.offsetSettings();
        settings.manualMagneticOffset = 5e-9;
        doc.changeOffset(settings, QStringLiteral("Offset"));
        bool gradientShown = true, magneticShown = false;
        onNextModal([&](QWidget* modal) {
            OffsetUIClass& form = qobject_cast<OffsetUI*>(modal)->form();
            gradientShown = !form.gradientInputs.offset->isHidden();
            magneticShown = !form.magneticInputs.offset->isHidden();
            form.manual->click();
            form.manualoffset->setText("2");
            form.magneticInputs.offset->setText("-35");
            form.magneticInputs.degree->setCurrentIndex(1);
            form.magneticInputs.coefficients->setText("0.02 -0.01");
            form.applybutton->click();
        });
        window->openOffsetDialog();
        QVERIFY(!gradientShown);
        QVERIFY(magneticShown);
        const OffsetSettings& typed = doc.offsetSettings();
        QCOMPARE(typed.type, manual);
        QCOMPARE(typed.manualOffset, 2 * mGal);
        // Magnetic values typed in the dialog are scaled by 1e-9: -35 becomes -35e-9, and the
        // coefficients 0.02 and -0.01 become 2e-11 and -1e-11.
        QCOMPARE(typed.manualMagneticOffset, -35e-9);
        const RegionalField& regional = typed.regional.of(FieldKind::magnetic);
        QCOMPARE(regional.degree, 1);
        QVERIFY(std::fabs(regional.coefficients.at(0) - 2e-11) < 1e-25);
        QVERIFY(std::fabs(regional.coefficients.at(1) + 1e-11) < 1e-25);
        // Only the magnetic regional was edited, so the gravity one stays constant.
        QVERIFY(typed.regional.of(FieldKind::gravity).isConstant());
        // In manual mode the document's magnetic offset is the manual magnetic offset just typed.
        QCOMPARE(doc.offsetOf(FieldKind::magnetic), -35e-9);
    }

    // A set's noise is typed in its unit from the Observation Set Index, as one step that
    // undo takes back; text that is no positive number is refused and asked again, empty
    // text clears it.
    void noiseIsTypedAsOneStep() {
        setGravityUnit(1);
        addBothSets();
        ProjectDocument& doc = *window->document();
        // Row 1 of the index is set B, the second set added.
        window->getObservationSetList()->setCurrentRow(1);
        const QStringList answers{"-2", "0.05"};
        int asked = 0;
        // Held in a std::function so the handler can re-register itself. The refused "-2" brings
        // up a message box, and its handler re-arms for the second input dialog. The input handler
        // re-arms before accepting so that it is in place when the follow-up modal opens.
        std::function<void(QWidget*)> answer = [&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->button(QMessageBox::Ok)->click();
                onNextModal(answer);
                return;
            }
            auto* input = qobject_cast<QInputDialog*>(modal);
            QVERIFY(input);
            input->setTextValue(answers.value(asked++));
            if (asked < answers.size())
                onNextModal(answer);
            input->accept();
        };
        onNextModal(answer);
        QAction* entry = nullptr;
        // The Noise entry is found by its text among the list's actions and triggered directly, as
        // its context menu would.
        for (QAction* action : window->getObservationSetList()->actions())
            if (action->text() == QLatin1String("Noise..."))
                entry = action;
        QVERIFY(entry);
        entry->trigger();
        // Two input dialogs were shown: the refused answer and the accepted one.
        QCOMPARE(asked, 2);
        QCOMPARE(setB->getNoise(), 0.05 * mGal);
        QCOMPARE(setA->getNoise(), 0.0);
        // The undo text names the set in curly quotes. A single undo restores the earlier noise of
        // 0, and redo brings back 0.05 mGal.
        QCOMPARE(doc.undoStack()->undoText(),
                 QStringLiteral("Set the noise of \u201cOffset B\u201d"));
        doc.undoStack()->undo();
        QCOMPARE(setB->getNoise(), 0.0);
        doc.undoStack()->redo();
        QCOMPARE(setB->getNoise(), 0.05 * mGal);
    }

    // Should an accept ever get through with the anchor mode but no set, best fit is used.
    void anchorWithoutSetFallsBackToBestFit() {
        addBothSets();
        window->setOffsetType(manual);
        onNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<OffsetUI*>(modal);
            dialog->form().anchor->click();
            dialog->form().anchorset->setCurrentIndex(0);
            // Calling accept directly skips the Apply button's validation. The window must then
            // handle anchor mode with no set chosen.
            dialog->accept();
        });
        window->openOffsetDialog();
        QCOMPARE(window->getOffsetType(), bestfit);
        QCOMPARE(window->getGravityOffset(), 3 * mGal);
    }
};

QTEST_MAIN(TestGravityOffset)
#include "tst_gravityoffset.moc"
