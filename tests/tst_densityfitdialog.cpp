// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/projectdocument.h"
#include "core/fitting/fitbody.h"
#include "core/kernels/fieldevaluation.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/observations/stationset.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/fitting/densityfitdialog.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// The misfit the program shows: every measured station of every set against the modeled
// value with the current offset.
double programRms(const MainWindow& window) {
    double sum = 0.0;
    int count = 0;
    for (const ObservationSet* set : window.getObservationSets()) {
        for (int i = 0; i < set->getNumberOfPoints(); ++i) {
            const double e = set->empiricalList()[static_cast<size_t>(i)];
            if (e == NODATA_VALUE)
                continue;
            const double r = e - set->getModeledGravity(i);
            sum += r * r;
            ++count;
        }
    }
    return std::sqrt(sum / count);
}

struct Example {
    QString saved = QDir::currentPath();
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    Example() {
        window->readProjectFile(QDir(QStringLiteral(TELLURIX_TEST_DATA "/../../examples"))
                                    .absoluteFilePath(QStringLiteral("basin.gravproj")));
    }
    ~Example() {
        window.reset();
        QDir::setCurrent(saved);
    }
    DensityFitDialog* openDialog() {
        window->fitDensitiesSlot();
        return window->findChild<DensityFitDialog*>();
    }
};

void setCell(QTableWidget* table, int row, int column, const QString& text) {
    table->item(row, column)->setText(text);
}

// Everything an undo has to bring back: each body's parameters and the offset's settings and
// value.
struct Snapshot {
    std::vector<MassItemState> bodies;
    OffsetSettings offset;
    double offsetValue = 0.0;

    explicit Snapshot(MainWindow& window)
        : offset(window.document()->offsetSettings()),
          offsetValue(window.document()->gravityOffset()) {
        for (const MassItem* item : window.getMassItems())
            bodies.push_back(item->state());
    }
    bool operator==(const Snapshot& o) const {
        return bodies == o.bodies && offset == o.offset && offsetValue == o.offsetValue;
    }
};

// A sphere over a gravity line and a magnetic line whose values a sphere of density 400 and
// susceptibility 0.03 (same remanence) made, on levels of 0.3 mGal and -35 nT.
struct JointProject {
    QTemporaryDir dir;
    QString saved = QDir::currentPath();
    std::unique_ptr<MainWindow> window;
    JointProject() {
        ProjectDocument owner;
        auto* truth = new SphereItem(&owner);
        truth->setDensity(400);
        truth->setPosition({0, 0, -100});
        truth->setRadius(50);
        truth->setMagnetization({0.03, 1.5, 60, -10});
        owner.appendMassItem(truth);
        const EarthField earth{50000.0, 65.0, -3.5};
        QString gravity = QStringLiteral("Gravity line\n");
        QString magnetic = QStringLiteral("Mag line\n");
        for (int i = 0; i < 9; ++i) {
            const double x = -400.0 + 100.0 * i;
            gravity += QStringLiteral("%1\t0\t0\t%2\n")
                           .arg(x)
                           .arg(fieldEffect(*truth, FieldKind::gravity, earth, x, 0, 0) * 1e5 + 0.3,
                                0, 'g', 17);
            magnetic +=
                QStringLiteral("%1\t0\t120\t%2\n")
                    .arg(x)
                    .arg(fieldEffect(*truth, FieldKind::magnetic, earth, x, 0, 120) * 1e9 - 35.0, 0,
                         'g', 17);
        }
        testsupport::writeBytes(dir.filePath("g.txt"), gravity.toUtf8());
        testsupport::writeBytes(dir.filePath("mag.txt"), magnetic.toUtf8());
        const QString project = testsupport::writeBytes(
            dir.filePath("joint.gravproj"),
            "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t0\t0\t0\nMASS\n"
            "SphereItem\tore\ttrue\ttrue\t#aaaaaa\t1000\t0\t0\t-100\t50\n"
            "magnetization\t0.05\t1.5\t60\t-10\nOBSERVATION SETS\n"
            "ObservationSet\tGravity line\tg.txt\t1\t0\n"
            "ObservationSet\tMag line\tmag.txt\t1\t0\nfield\tmagnetic\t50000\t65\t-3.5\n"
            "CROSS SECTIONS\nEND\n");
        window = std::make_unique<MainWindow>();
        window->readProjectFile(project);
    }
    ~JointProject() {
        window.reset();
        QDir::setCurrent(saved);
    }
};

// Ticks all three densities and the offset.
DensityFitDialog* fitEverything(Example& example) {
    DensityFitDialog* dialog = example.openDialog();
    if (dialog && !dialog->fitOffsetBox()->isChecked())
        dialog->fitOffsetBox()->click();
    return dialog;
}
} // namespace

class TestDensityFitDialog : public QObject {
    Q_OBJECT

private slots:
    // The example's three densities and the offset: the misfit falls well below where it
    // starts, and Apply leaves the program showing exactly the fitted misfit.
    void fitsTheExampleAndApplies() {
        Example example;
        const double start = programRms(*example.window);
        DensityFitDialog* dialog = example.openDialog();
        QVERIFY(dialog);
        // Three density rows, and as many susceptibility rows after them once the example
        // has a magnetic line.
        const std::vector<StationSet*>& sets = example.window->document()->stationSets();
        const bool magnetic = std::any_of(sets.begin(), sets.end(), [](const StationSet* set) {
            return set->getField() == FieldKind::magnetic;
        });
        QCOMPARE(dialog->bodyTable()->rowCount(), magnetic ? 6 : 3);
        QCOMPARE(dialog->rowOf(2, FittedProperty::susceptibility), magnetic ? 5 : -1);
        dialog->fitOffsetBox()->click();
        QVERIFY(dialog->fitOffsetBox()->isChecked());
        const DensityFitResult fit = dialog->result();
        QVERIFY2(fit.solved(), qPrintable(fit.message));
        QVERIFY(std::fabs(fit.rmsBefore - start) < 1e-12 * start);
        QVERIFY(fit.rmsAfter < 0.5 * start);
        QVERIFY(dialog->misfitLabel()->text().contains(QStringLiteral("mGal")));
        QVERIFY(dialog->applyButton()->isEnabled());

        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        const std::vector<MassItem*> items = example.window->getMassItems();
        for (size_t j = 0; j < items.size(); ++j)
            QCOMPARE(fittedValue(*items[j]), fit.values[j]);
        QCOMPARE(example.window->getOffsetType(), manual);
        QCOMPARE(example.window->getGravityOffset(), fit.offset);
        QVERIFY(std::fabs(programRms(*example.window) - fit.rmsAfter) < 1e-9 * fit.rmsAfter);
        QVERIFY(!example.window->isSaved());
        // Fitted again from the fitted state, nothing is left to gain.
        QVERIFY(std::fabs(dialog->result().rmsBefore - fit.rmsAfter) < 1e-9 * fit.rmsAfter);
    }

    // The live fit works while the dialog is open: closing it unticks the box, says so in
    // the status bar, and a later drag changes no density.
    void closingTheDialogEndsTheLiveFit() {
        Example example;
        DensityFitDialog* dialog = example.openDialog();
        dialog->keepFittedBox()->click();
        QVERIFY(example.window->liveDensityFit());
        dialog->close();
        QVERIFY(!example.window->liveDensityFit());
        QVERIFY(example.window->statusBar()->currentMessage().contains(
            QStringLiteral("Keep fitted while I drag is off")));
        auto* body = dynamic_cast<CylinderItem*>(example.window->getMassItems()[1]);
        QVERIFY(body);
        const double density = fittedValue(*example.window->getMassItems()[0]);
        body->setPosition(Point3D(body->getPosition().x + 50, 0, body->getPosition().z));
        QCOMPARE(fittedValue(*example.window->getMassItems()[0]), density);
    }

    // Apply is one step named after the fit; undo brings back every density, the offset's
    // mode and its value to the bit, redo the fitted ones.
    void applyIsOneUndoableStep() {
        Example example;
        QUndoStack* history = example.window->undoStack();
        const Snapshot start(*example.window);
        QCOMPARE(start.offset.type, bestfit);
        DensityFitDialog* dialog = fitEverything(example);
        QVERIFY(dialog && dialog->result().solved());
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        QCOMPARE(history->count(), 1);
        QCOMPARE(history->undoText(), QStringLiteral("Fit densities"));
        const Snapshot fitted(*example.window);
        QVERIFY(!(fitted == start));

        history->undo();
        QVERIFY(Snapshot(*example.window) == start);
        QVERIFY(example.window->isSaved());
        // The dialog follows the model back: the current values are the old ones again.
        QTRY_COMPARE(dialog->bodyTable()->item(1, DensityFitDialog::CurrentColumn)->text(),
                     QString::number(densityToDisplay(300), 'g', 6));
        history->redo();
        QVERIFY(Snapshot(*example.window) == fitted);
    }

    // With "Keep fitted while I drag" ticked, every change of a body fits the densities and
    // the offset again, and the change with what followed it is one step: a drag (a gesture,
    // many changes) or a single change made outside a gesture. Undo puts the densities back
    // as they were before it, never fitted again for the old geometry.
    void liveFitJoinsTheChangeThatMovedIt_data() {
        QTest::addColumn<bool>("gesture");
        QTest::newRow("drag") << true;
        QTest::newRow("single change") << false;
    }
    void liveFitJoinsTheChangeThatMovedIt() {
        QFETCH(bool, gesture);
        Example example;
        QUndoStack* history = example.window->undoStack();
        DensityFitDialog* dialog = fitEverything(example);
        QVERIFY(dialog);
        dialog->keepFittedBox()->click();
        // Ticking it fits at once, as its own step.
        QCOMPARE(history->count(), 1);
        const Snapshot before(*example.window);
        auto* gabbro = dynamic_cast<CylinderItem*>(example.window->getMassItems()[1]);
        QVERIFY(gabbro);

        Point3D at = gabbro->getPosition();
        if (gesture)
            example.window->document()->beginGesture(QStringLiteral("Move \u201cGabbro\u201d"));
        for (int step = 0; step < (gesture ? 5 : 1); ++step) {
            at.z -= 60;
            gabbro->setPosition(at);
        }
        if (gesture)
            example.window->document()->endGesture();
        QCOMPARE(history->count(), 2);
        const Snapshot dragged(*example.window);
        // The densities and the offset followed the new depth, and the program shows the
        // misfit of that fit.
        QVERIFY(dragged.bodies[0] != before.bodies[0]);
        QVERIFY(dragged.bodies[2] != before.bodies[2]);
        QVERIFY(dragged.bodies[1].density != before.bodies[1].density);
        QVERIFY(dragged.offset.manualOffset != before.offset.manualOffset);
        QCOMPARE(example.window->getGravityOffset(), dragged.offset.manualOffset);
        QVERIFY(std::fabs(programRms(*example.window) - dialog->result().rmsAfter) <
                1e-9 * dialog->result().rmsAfter);

        history->undo();
        QVERIFY(Snapshot(*example.window) == before);
        QCOMPARE(history->count(), 2);
        history->redo();
        QVERIFY(Snapshot(*example.window) == dragged);
    }

    // After any run of changes with the live fit on, its values are the ones a fit made
    // afresh for the final geometry gives, whatever moved (a fitted body, one not fitted) and
    // whatever came between (an undo, a body switched off); the table shows them once the
    // event loop has run.
    void liveFitEqualsAFreshFit_data() {
        QTest::addColumn<QString>("story");
        QTest::addColumn<bool>("fitTheOffset");
        QTest::addColumn<int>("regionalDegree");
        QTest::newRow("fitted body dragged") << "drag fitted" << true << 0;
        QTest::newRow("body not fitted dragged") << "drag fixed" << true << 0;
        QTest::newRow("best-fit offset left to the program") << "drag fitted" << false << 0;
        QTest::newRow("undo, then another body dragged") << "undo" << true << 0;
        QTest::newRow("a body switched off, then a drag") << "switch off" << true << 0;
        // The regional rides with the fitted offset: the model takes the refitted trend too.
        QTest::newRow("fitted plane follows a drag") << "drag fitted" << true << 1;
        QTest::newRow("best-fit plane left to the program") << "drag fitted" << false << 1;
    }
    void liveFitEqualsAFreshFit() {
        QFETCH(QString, story);
        QFETCH(bool, fitTheOffset);
        QFETCH(int, regionalDegree);
        Example example;
        if (regionalDegree > 0) {
            ProjectDocument& doc = *example.window->document();
            OffsetSettings settings = doc.offsetSettings();
            settings.regional.of(FieldKind::gravity).setDegree(regionalDegree);
            doc.changeOffset(settings, QStringLiteral("Plane"));
        }
        DensityFitDialog* dialog = example.openDialog();
        QVERIFY(dialog);
        QTableWidget* table = dialog->bodyTable();
        const std::vector<MassItem*> items = example.window->getMassItems();
        auto* basin = dynamic_cast<PolygonPrismItem*>(items[0]);
        QVERIFY(basin);
        // The basin is the body dragged; in one story it stays out of the fit.
        std::vector<int> fitted{0, 1, 2};
        if (story == "drag fixed") {
            table->item(0, DensityFitDialog::FitColumn)->setCheckState(Qt::Unchecked);
            fitted = {1, 2};
        }
        if (fitTheOffset)
            dialog->fitOffsetBox()->click();
        dialog->keepFittedBox()->click();
        const auto drag = [&](auto* body, int steps) {
            example.window->document()->beginGesture(QStringLiteral("Move"));
            for (int step = 0; step < steps; ++step) {
                Point3D at = body->getPosition();
                at.x += 40;
                at.z -= step % 2 ? 20 : 35;
                body->setPosition(at);
            }
            example.window->document()->endGesture();
        };
        drag(basin, 5);
        if (story == "undo") {
            // The undo moves the basin back without the live fit; the next change is another
            // body's, so only the undo can have told the fit where the basin is.
            example.window->undoStack()->undo();
            auto* gabbro = dynamic_cast<CylinderItem*>(items[1]);
            QVERIFY(gabbro);
            drag(gabbro, 2);
        } else if (story == "switch off") {
            items[2]->setActive(false);
            fitted = {0, 1};
            drag(basin, 3);
        }

        const DensityFitResult live = dialog->result();
        QVERIFY2(live.solved(), qPrintable(live.message));
        QCOMPARE(live.values.size(), fitted.size());
        for (size_t k = 0; k < fitted.size(); ++k)
            QCOMPARE(fittedValue(*items[static_cast<size_t>(fitted[k])]), live.values[k]);
        QCoreApplication::processEvents();
        for (int row : {0, 1}) {
            const QString shown =
                QString::number(densityToDisplay(fittedValue(*items[row])), 'g', 6);
            QCOMPARE(table->item(row, DensityFitDialog::CurrentColumn)->text(), shown);
            const bool isFitted = std::find(fitted.begin(), fitted.end(), row) != fitted.end();
            QCOMPARE(table->item(row, DensityFitDialog::FittedColumn)->text(),
                     isFitted ? shown : QString());
        }

        dialog->solve();
        const DensityFitResult fresh = dialog->result();
        QVERIFY2(fresh.solved(), qPrintable(fresh.message));
        const auto close = [](double a, double b, double scale) {
            return std::fabs(a - b) <= 1e-9 * scale;
        };
        for (size_t k = 0; k < fitted.size(); ++k)
            QVERIFY2(close(live.values[k], fresh.values[k], std::fabs(fresh.values[k])),
                     qPrintable(QStringLiteral("%1 against %2")
                                    .arg(live.values[k], 0, 'g', 17)
                                    .arg(fresh.values[k], 0, 'g', 17)));
        QVERIFY(close(live.offset, fresh.offset, fresh.rmsBefore + std::fabs(fresh.offset)));
        QVERIFY(close(live.rmsAfter, fresh.rmsAfter, fresh.rmsAfter));
        // The model holds the live fit already: nothing is left to gain.
        QVERIFY(close(fresh.rmsBefore, fresh.rmsAfter, fresh.rmsAfter));
    }

    // In a project with a magnetic set each body has a susceptibility row and a remanent
    // intensity row too, unticked at first; ticked, the susceptibility is fitted against the
    // magnetic set together with the density against the gravity set, each field with its
    // own offset, and Apply makes both one step.
    void fitsSusceptibilityWithTheDensity() {
        JointProject joint;
        joint.window->fitDensitiesSlot();
        auto* dialog = joint.window->findChild<DensityFitDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Fit properties"));
        QTableWidget* table = dialog->bodyTable();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(dialog->rowOf(0, FittedProperty::susceptibility), 1);
        QCOMPARE(dialog->rowOf(0, FittedProperty::remanence), 2);
        QCOMPARE(table->item(1, DensityFitDialog::NameColumn)->text(),
                 QStringLiteral("ore (susceptibility)"));
        QCOMPARE(table->item(1, DensityFitDialog::UnitColumn)->text(), QStringLiteral("SI"));
        QCOMPARE(table->item(2, DensityFitDialog::NameColumn)->text(),
                 QStringLiteral("ore (remanent intensity)"));
        QCOMPARE(table->item(2, DensityFitDialog::UnitColumn)->text(), QStringLiteral("A/m"));
        QCOMPARE(table->item(2, DensityFitDialog::LowerColumn)->text(), QStringLiteral("0"));
        QCOMPARE(table->item(2, DensityFitDialog::UpperColumn)->text(), QStringLiteral("100"));
        for (int row : {1, 2})
            QCOMPARE(table->item(row, DensityFitDialog::FitColumn)->checkState(), Qt::Unchecked);
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("weightingnote"));
        QVERIFY(note && note->text().contains(QStringLiteral("1 per mGal, E or nT")));
        QVERIFY(dialog->keepFittedBox()->isEnabled());

        table->item(1, DensityFitDialog::FitColumn)->setCheckState(Qt::Checked);
        const DensityFitResult fit = dialog->result();
        QVERIFY2(fit.solved(), qPrintable(fit.message));
        QCOMPARE(fit.values.size(), size_t(2));
        QVERIFY2(std::fabs(fit.values[0] - 400.0) < 1e-6,
                 qPrintable(QString::number(fit.values[0])));
        QVERIFY(std::fabs(fit.values[1] - 0.03) < 1e-9);
        QVERIFY(dialog->keepFittedBox()->isEnabled());
        QVERIFY2(dialog->misfitLabel()->text().contains(QStringLiteral("Magnetic RMS")) &&
                     dialog->misfitLabel()->text().contains(QStringLiteral("nT")),
                 qPrintable(dialog->misfitLabel()->text()));

        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        MassItem* ore = joint.window->getMassItems()[0];
        QCOMPARE(ore->getDensity(), fit.values[0]);
        QCOMPARE(ore->getMagnetization().susceptibility, fit.values[1]);
        QUndoStack* history = joint.window->undoStack();
        QCOMPARE(history->undoText(), QStringLiteral("Fit properties"));
        history->undo();
        QCOMPARE(ore->getDensity(), 1000.0);
        QCOMPARE(ore->getMagnetization().susceptibility, 0.05);

        // Without an intensity or a direction there is no remanence to fit: no direction is
        // made up for it.
        ore->setMagnetization({0.05, 0.0, 0.0, 0.0});
        DensityFitDialog fresh(joint.window->document(), joint.window.get());
        QVERIFY(!(fresh.bodyTable()->item(2, DensityFitDialog::FitColumn)->flags() &
                  Qt::ItemIsEnabled));
    }

    // The live fit of a body's magnetisation while it is dragged: the anomaly is the induced
    // part plus the remanent one, so the model the live fit leaves is the one a full
    // evaluation gives (no cached column scaled by a ratio of susceptibilities), and its
    // values are those a fit made afresh for the final geometry finds.
    void liveMagneticFitEqualsAFullEvaluation_data() {
        QTest::addColumn<QList<int>>("ticked"); // rows: density, susceptibility, remanence
        QTest::newRow("susceptibility, remanence held") << QList<int>{1};
        QTest::newRow("remanent intensity, susceptibility held") << QList<int>{2};
        QTest::newRow("density, susceptibility and remanence") << QList<int>{0, 1, 2};
    }
    void liveMagneticFitEqualsAFullEvaluation() {
        QFETCH(QList<int>, ticked);
        JointProject joint;
        DensityFitDialog* dialog = nullptr;
        joint.window->fitDensitiesSlot();
        dialog = joint.window->findChild<DensityFitDialog*>();
        QVERIFY(dialog);
        QTableWidget* table = dialog->bodyTable();
        for (int row = 0; row < table->rowCount(); ++row)
            table->item(row, DensityFitDialog::FitColumn)
                ->setCheckState(ticked.contains(row) ? Qt::Checked : Qt::Unchecked);
        dialog->fitOffsetBox()->click();
        QVERIFY(dialog->keepFittedBox()->isEnabled());
        dialog->keepFittedBox()->click();
        ProjectDocument& doc = *joint.window->document();
        auto* ore = dynamic_cast<SphereItem*>(joint.window->getMassItems()[0]);
        QVERIFY(ore);
        doc.beginGesture(QStringLiteral("Move"));
        for (int step = 0; step < 4; ++step) {
            Point3D at = ore->getPosition();
            at.x += 15;
            at.z -= step % 2 ? 10 : 25;
            ore->setPosition(at);
        }
        doc.endGesture();

        const DensityFitResult live = dialog->result();
        QVERIFY2(live.solved(), qPrintable(live.message));
        QCOMPARE(live.values.size(), size_t(ticked.size()));
        for (int k = 0; k < ticked.size(); ++k)
            QCOMPARE(PropertyFit::valueOf(*ore, static_cast<FittedProperty>(ticked[k])),
                     live.values[static_cast<size_t>(k)]);
        // Magnetic columns are evaluated again, to the bit; a density's are scaled.
        for (StationSet* set : doc.stationSets()) {
            const std::vector<double> kept = set->getSumGravityEffects();
            set->calculateGravityEffects();
            const std::vector<double>& full = set->getSumGravityEffects();
            if (set->getField() == FieldKind::magnetic) {
                QCOMPARE(kept, full);
                continue;
            }
            for (size_t i = 0; i < full.size(); ++i)
                QVERIFY(std::fabs(kept[i] - full[i]) <= 1e-13 * std::fabs(full[i]));
        }

        dialog->solve();
        const DensityFitResult fresh = dialog->result();
        QVERIFY2(fresh.solved(), qPrintable(fresh.message));
        for (size_t k = 0; k < fresh.values.size(); ++k)
            QVERIFY2(std::fabs(live.values[k] - fresh.values[k]) <=
                         1e-9 * std::fabs(fresh.values[k]),
                     qPrintable(QStringLiteral("%1 against %2")
                                    .arg(live.values[k], 0, 'g', 17)
                                    .arg(fresh.values[k], 0, 'g', 17)));
        // The model holds the live fit already: nothing is left to gain.
        QVERIFY(std::fabs(fresh.rmsBefore - fresh.rmsAfter) <= 1e-9 * fresh.rmsAfter + 1e-20);
    }

    // Each field's sigma box starts from its sets' noise: over two gravity lines with
    // different noises it is empty and each set counts with its own noise; a sigma typed
    // there stands for both, which moves the density; a sigma that is no positive number
    // is refused with a word why.
    void typedSigmaWeighsTheSets() {
        QTemporaryDir dir;
        const QString saved = QDir::currentPath();
        ProjectDocument owner;
        auto* truth = new SphereItem(&owner);
        truth->setDensity(1000);
        truth->setPosition({0, 0, -100});
        truth->setRadius(50);
        owner.appendMassItem(truth);
        for (const auto& [file, factor] : {std::pair{"a.txt", 1.0}, std::pair{"b.txt", 1.6}}) {
            QString text = QStringLiteral("line\n");
            for (int i = 0; i < 5; ++i) {
                const double x = -200.0 + 100.0 * i;
                text += QStringLiteral("%1\t0\t0\t%2\n")
                            .arg(x)
                            .arg(fieldEffect(*truth, FieldKind::gravity, EarthField(), x, 0, 0) *
                                     1e5 * factor,
                                 0, 'g', 17);
            }
            testsupport::writeBytes(dir.filePath(QLatin1String(file)), text.toUtf8());
        }
        const QString project = testsupport::writeBytes(
            dir.filePath("two.gravproj"),
            "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t0\t0\t0\t0\nMASS\n"
            "SphereItem\tore\ttrue\ttrue\t#aaaaaa\t500\t0\t0\t-100\t50\nOBSERVATION SETS\n"
            "ObservationSet\tA\ta.txt\t1\t0\nnoise\t0.01\n"
            "ObservationSet\tB\tb.txt\t1\t0\nnoise\t0.02\nCROSS SECTIONS\nEND\n");
        auto window = std::make_unique<MainWindow>();
        window->readProjectFile(project);
        // Owned by the window, which goes first.
        DensityFitDialog& dialog = *new DensityFitDialog(window->document(), window.get());
        QLineEdit* sigma = dialog.sigmaBox(FieldKind::gravity);
        QVERIFY(sigma);
        QCOMPARE(sigma->text(), QString());
        const struct {
            const char* typed;
            double density; // 0: no fit
        } cases[] = {{"", 1120.0}, {"0.5", 1300.0}, {"-1", 0.0}, {"", 1120.0}};
        for (const auto& c : cases) {
            sigma->setText(QLatin1String(c.typed));
            emit sigma->editingFinished();
            const DensityFitResult& fit = dialog.result();
            if (c.density == 0.0) {
                QVERIFY(!fit.solved());
                QVERIFY2(dialog.messageLabel()->text().contains(QStringLiteral("above 0")),
                         qPrintable(dialog.messageLabel()->text()));
                continue;
            }
            QVERIFY2(fit.solved(), qPrintable(fit.message));
            QVERIFY2(std::fabs(fit.values.at(0) - c.density) < 1e-6 * c.density,
                     qPrintable(QString::number(fit.values.at(0), 'g', 17)));
        }
        window.reset();
        QDir::setCurrent(saved);
    }

    // Escape in the section drawing during a drag with the live fit on puts back everything
    // the drag moved, to the bit: the dragged body, every followed density, the offset's mode
    // and value, the cached effects and the misfit. The history and the saved mark stay as
    // they were before the press.
    void escapeRestoresALiveFittedDrag() {
        Example example;
        example.window->resize(1300, 1000);
        example.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(example.window.get()));
        DensityFitDialog* dialog = fitEverything(example);
        QVERIFY(dialog);
        dialog->keepFittedBox()->click();
        QUndoStack* history = example.window->undoStack();
        history->setClean(); // as if just saved
        const int steps = history->count(), index = history->index();
        const int cleanIndex = history->cleanIndex();
        const bool saved = example.window->isSaved();
        const Snapshot before(*example.window);
        const double rmsBefore = programRms(*example.window);
        std::vector<std::vector<std::vector<double>>> cachesBefore;
        for (const ObservationSet* set : example.window->getObservationSets())
            cachesBefore.push_back(set->effectCache());

        QVERIFY(!example.window->getCrossSections().empty());
        CrossSectionScene* scene = example.window->getCrossSections().front()->getScene();
        scene->grab();
        const auto send = [scene](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, scene->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(scene, &event);
        };
        // The gabbro's move handle, dragged down and along in several steps.
        const QPoint handle = scene->getItemRects().at(1).center().toPoint();
        send(QEvent::MouseMove, handle, Qt::NoButton);
        send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
        for (int step = 1; step <= 5; ++step)
            send(QEvent::MouseMove, handle + QPoint(9 * step, 7 * step), Qt::LeftButton);
        const Snapshot dragged(*example.window);
        QVERIFY(dragged.bodies[1] != before.bodies[1]);
        QVERIFY(dragged.bodies[0].density != before.bodies[0].density);
        QVERIFY(dragged.offset.manualOffset != before.offset.manualOffset);

        QTest::keyClick(scene, Qt::Key_Escape);
        const Snapshot after(*example.window);
        for (size_t j = 0; j < before.bodies.size(); ++j)
            QVERIFY2(after.bodies[j] == before.bodies[j], qPrintable(QString::number(j)));
        QVERIFY(after.offset == before.offset);
        QCOMPARE(after.offsetValue, before.offsetValue);
        for (size_t k = 0; k < cachesBefore.size(); ++k)
            QVERIFY(example.window->getObservationSets()[k]->effectCache() == cachesBefore[k]);
        QCOMPARE(programRms(*example.window), rmsBefore);
        QCOMPARE(history->count(), steps);
        QCOMPARE(history->index(), index);
        QCOMPARE(history->cleanIndex(), cleanIndex);
        QVERIFY(history->isClean());
        QCOMPARE(example.window->isSaved(), saved);
        // The release that follows moves nothing.
        send(QEvent::MouseButtonRelease, handle + QPoint(60, 40), Qt::NoButton);
        QVERIFY(Snapshot(*example.window) == before);
        QCOMPARE(history->count(), steps);
    }

    // What the user types or ticks decides the fit; a fit that cannot be made says why and
    // cannot be applied.
    void formDrivesTheFit_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("solved");
        QTest::addColumn<QString>("messageHas");
        QTest::newRow("upper bound on the gabbro") << "bound" << true << "";
        QTest::newRow("bound that is no number") << "junk" << false << "is not a number";
        QTest::newRow("no set ticked") << "no sets" << false << "No station";
        QTest::newRow("two identical bodies") << "twin" << false << "cannot tell";
        QTest::newRow("two identical bodies, damped") << "twin damped" << true << "";
        QTest::newRow("a body with no effect") << "no effect" << false << "has no effect";
    }
    void formDrivesTheFit() {
        QFETCH(QString, change);
        QFETCH(bool, solved);
        QFETCH(QString, messageHas);
        Example example;
        if (change.startsWith("twin")) {
            example.window->getMassList()->setCurrentIndex(
                example.window->getMassIndexModel()->index(1, 0));
            example.window->duplicateMassItemSlot();
        }
        if (change == "no effect") {
            // A sphere of radius 0 weighs nothing whatever its density.
            auto* empty = new SphereItem(example.window.get());
            example.window->addMassItem(empty);
            empty->setName(QStringLiteral("Empty"));
            empty->setDensity(500);
        }
        DensityFitDialog* dialog = example.openDialog();
        QVERIFY(dialog);
        QTableWidget* table = dialog->bodyTable();
        if (change == "bound")
            setCell(table, 1, DensityFitDialog::UpperColumn, QStringLiteral("400"));
        else if (change == "junk")
            setCell(table, 0, DensityFitDialog::LowerColumn, QStringLiteral("heavy"));
        else if (change == "no sets")
            dialog->setList()->item(0)->setCheckState(Qt::Unchecked);
        else if (change == "twin damped")
            dialog->dampingSlider()->setValue(60);

        const DensityFitResult& fit = dialog->result();
        QCOMPARE(fit.solved(), solved);
        QCOMPARE(dialog->applyButton()->isEnabled(), solved);
        QVERIFY2(dialog->messageLabel()->text().contains(messageHas),
                 qPrintable(dialog->messageLabel()->text()));
        if (change == "bound") {
            // Below the free answer (about 576 kg/m^3), so the bound holds exactly.
            QCOMPARE(fit.values[1], densityFromDisplay(400));
            QVERIFY(fit.onBound[1]);
            QCOMPARE(table->item(1, DensityFitDialog::FittedColumn)->text(), QStringLiteral("400"));
        }
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString fitted = table->item(row, DensityFitDialog::FittedColumn)->text();
            QVERIFY(!fitted.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
            QCOMPARE(fitted.isEmpty(), !solved);
        }
    }
};

QTEST_MAIN(TestDensityFitDialog)
#include "tst_densityfitdialog.moc"
