#include "app/mainwindow.h"
#include "document/projectdocument.h"
#include "fitting/densityfitdialog.h"
#include "fitting/fitbody.h"
#include "model/cylinderitem.h"
#include "model/displayunits.h"
#include "model/massitem.h"
#include "model/sphereitem.h"
#include "observations/observationset.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QUndoStack>
#include <QtTest>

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
        QCOMPARE(dialog->bodyTable()->rowCount(), 3);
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
