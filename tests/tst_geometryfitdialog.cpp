// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/document/projectdocument.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "gui/fitting/geometryfitdialog.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <cmath>

namespace {
// A line of stations over a sphere 450 m deep with radius 180 m and a prism; the model the
// user starts from has the sphere 20 % off.
struct Survey {
    QTemporaryDir dir;
    MainWindow window;
    SphereItem* sphere = nullptr;
    PolygonPrismItem* prism = nullptr;

    Survey() {
        SphereItem truth(nullptr);
        truth.setPosition(Point3D(-500, 0, -450));
        truth.setRadius(180);
        truth.setDensity(600);
        PolygonPrismItem block(nullptr);
        block.setPosition(Point3D(1500, 0, 0));
        block.setVertices({{-400, 0, 0}, {400, 0, 0}, {300, -500, 0}, {-300, -600, 0}});
        block.setDensity(-300);
        QByteArray text = "Survey\n";
        for (int i = 0; i <= 60; ++i) {
            const double x = -3000 + 100.0 * i;
            const double g =
                truth.getGravityEffect(x, 0, 0) + block.getGravityEffect(x, 0, 0) + 1e-5;
            text += QByteArray::number(x) + "\t0\t0\t" + QByteArray::number(g, 'g', 17) + "\n";
        }
        const QString path = testsupport::writeBytes(dir.filePath("survey.txt"), text);
        window.addObservationSet(new ObservationSet(path, 0, 0, &window));

        sphere = new SphereItem(&window);
        window.addMassItem(sphere);
        sphere->setName(QStringLiteral("ball"));
        sphere->setPosition(Point3D(-500, 0, -540));
        sphere->setRadius(216);
        sphere->setDensity(600);
        prism = new PolygonPrismItem(&window);
        window.addMassItem(prism);
        prism->setName(QStringLiteral("block"));
        prism->setPosition(Point3D(1500, 0, 0));
        prism->setVertices({{-400, 0, 0}, {400, 0, 0}, {300, -500, 0}, {-300, -480, 0}});
        prism->setDensity(-300);
    }

    GeometryFitDialog* openDialog() {
        window.fitGeometrySlot();
        return window.findChild<GeometryFitDialog*>();
    }
};

int rowOf(QTableWidget* table, const QString& label) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, GeometryFitDialog::NameColumn)->text() == label)
            return row;
    return -1;
}

void tick(QTableWidget* table, const QString& label) {
    const int row = rowOf(table, label);
    QVERIFY2(row >= 0, qPrintable(label));
    table->item(row, GeometryFitDialog::FitColumn)->setCheckState(Qt::Checked);
}
} // namespace

class TestGeometryFitDialog : public QObject {
    Q_OBJECT

private slots:
    void init() { setDistanceUnit(0); }

    // The fit runs on a worker: Fit returns at once with a progress dialog up, the result
    // comes back through the event loop, and Apply moves the items.
    void fitsOnAWorkerAndApplies() {
        Survey survey;
        GeometryFitDialog* dialog = survey.openDialog();
        QVERIFY(dialog);
        QTableWidget* table = dialog->parameterTable();
        QCOMPARE(table->rowCount(), 3 + 4);
        tick(table, QStringLiteral("ball: depth"));
        tick(table, QStringLiteral("ball: radius"));
        tick(table, QStringLiteral("block: depth of corner 4"));
        dialog->fitOffsetBox()->click();
        QSignalSpy done(dialog, &GeometryFitDialog::finished);
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY(dialog->isRunning() || done.count() == 0);
        QVERIFY(dialog->progressDialog());
        QVERIFY(!dialog->fitButton()->isEnabled());
        QVERIFY(done.wait(60000));

        const GeometryFitResult& r = dialog->result();
        QVERIFY2(r.outcome == GeometryFitResult::Outcome::Converged, qPrintable(r.message));
        QVERIFY(r.rmsAfter < 1e-12 && r.rmsBefore > 1e-7);
        QVERIFY(!dialog->progressDialog());
        QVERIFY(dialog->misfitLabel()->text().contains(QStringLiteral("after")));
        const int depthRow = rowOf(table, QStringLiteral("ball: depth"));
        QCOMPARE(table->item(depthRow, GeometryFitDialog::FittedColumn)->text(),
                 QStringLiteral("450"));
        // The items stay as they were until Apply.
        QCOMPARE(survey.sphere->getPosition().z, -540.0);

        QVERIFY(dialog->applyButton()->isEnabled());
        ProjectDocument* doc = survey.window.document();
        const int steps = doc->undoStack()->count();
        const MassItemState sphereBefore = survey.sphere->state();
        const MassItemState prismBefore = survey.prism->state();
        const OffsetSettings offsetBefore = doc->offsetSettings();
        const double offsetValueBefore = doc->gravityOffset();
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        QVERIFY(std::fabs(survey.sphere->getPosition().z + 450) < 1e-6);
        QVERIFY(std::fabs(survey.sphere->getRadius() - 180) < 1e-6);
        QVERIFY(std::fabs(survey.prism->vertexList()[3].y + 600) < 1e-6);
        QCOMPARE(survey.sphere->getPosition().x, -500.0);
        QCOMPARE(doc->offsetType(), manual);
        QVERIFY(std::fabs(doc->gravityOffset() - 1e-5) < 1e-12);
        QVERIFY(!survey.window.isSaved());

        // One step; undo brings back the geometry and the offset's mode and value exactly.
        QCOMPARE(doc->undoStack()->count(), steps + 1);
        QCOMPARE(doc->undoStack()->undoText(), QStringLiteral("Fit geometry"));
        const MassItemState sphereFitted = survey.sphere->state();
        // The volume follows the fitted radius as the sphere's own setter works it out.
        SphereItem bySetter(nullptr);
        bySetter.setRadius(survey.sphere->getRadius());
        QCOMPARE(std::get<SphereState>(sphereFitted.kind).volume,
                 std::get<SphereState>(bySetter.state().kind).volume);
        doc->undoStack()->undo();
        QVERIFY(survey.sphere->state() == sphereBefore);
        QVERIFY(survey.prism->state() == prismBefore);
        QVERIFY(doc->offsetSettings() == offsetBefore);
        QCOMPARE(doc->gravityOffset(), offsetValueBefore);
        doc->undoStack()->redo();
        QVERIFY(survey.sphere->state() == sphereFitted);
    }

    // The Current column shows the model from the start, for every row, and follows an Apply;
    // the misfit line then says where the model stands.
    void currentValuesShowFromTheStart() {
        Survey survey;
        GeometryFitDialog* dialog = survey.openDialog();
        QTableWidget* table = dialog->parameterTable();
        const auto current = [table](const QString& label) {
            return table->item(rowOf(table, label), GeometryFitDialog::CurrentColumn)->text();
        };
        QCOMPARE(current(QStringLiteral("ball: depth")), QStringLiteral("540"));
        QCOMPARE(current(QStringLiteral("ball: radius")), QStringLiteral("216"));
        QCOMPARE(current(QStringLiteral("ball: position along the line")), QStringLiteral("-500"));
        QCOMPARE(current(QStringLiteral("block: depth of corner 4")), QStringLiteral("480"));
        tick(table, QStringLiteral("ball: depth"));
        QSignalSpy done(dialog, &GeometryFitDialog::finished);
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        QCOMPARE(current(QStringLiteral("ball: depth")),
                 QString::number(-survey.sphere->getPosition().z, 'g', 7));
        QVERIFY2(
            dialog->misfitLabel()->text().startsWith(QStringLiteral("Applied: RMS misfit now")),
            qPrintable(dialog->misfitLabel()->text()));
        QCOMPARE(current(QStringLiteral("ball: radius")), QStringLiteral("216"));
    }

    // A dialog left open over New Project knows the bodies by the document's word, not by
    // their addresses, which new bodies may take over: its old rows are never applied.
    void newProjectUnderAnOpenDialog() {
        Survey survey;
        GeometryFitDialog* dialog = survey.openDialog();
        tick(dialog->parameterTable(), QStringLiteral("ball: depth"));
        QSignalSpy done(dialog, &GeometryFitDialog::finished);
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QVERIFY(dialog->applyButton()->isEnabled());
        survey.window.clearModel();
        auto* stranger = new SphereItem(&survey.window);
        stranger->setPosition(Point3D(0, 0, -100));
        stranger->setRadius(10);
        survey.window.addMassItem(stranger);
        auto* other = new PolygonPrismItem(&survey.window);
        survey.window.addMassItem(other);
        const int steps = survey.window.undoStack()->count();
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        QCOMPARE(survey.window.undoStack()->count(), steps);
        QCOMPARE(stranger->getPosition().z, -100.0);
        QVERIFY(!dialog->applyButton()->isEnabled());
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY(dialog->messageLabel()->text().contains(QStringLiteral("model has changed")));
        QCOMPARE(dialog->parameterTable()->rowCount(), 3);
    }

    // With the radius left 20 % too large the best depth is about 556 m; a depth range of
    // 600 to 700 m, typed as depths, excludes it and the fit ends exactly on 600 m.
    void depthBoundsAreTypedAsDepths() {
        Survey survey;
        GeometryFitDialog* dialog = survey.openDialog();
        QTableWidget* table = dialog->parameterTable();
        tick(table, QStringLiteral("ball: depth"));
        const int row = rowOf(table, QStringLiteral("ball: depth"));
        table->item(row, GeometryFitDialog::LowerColumn)->setText(QStringLiteral("600"));
        table->item(row, GeometryFitDialog::UpperColumn)->setText(QStringLiteral("700"));
        QSignalSpy done(dialog, &GeometryFitDialog::finished);
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY(done.wait(60000));
        QVERIFY(dialog->result().usable());
        QCOMPARE(dialog->result().values[0], -600.0);
        QVERIFY(dialog->result().onBound[0]);
        QCOMPARE(table->item(row, GeometryFitDialog::FittedColumn)->text(), QStringLiteral("600"));
    }

    // A fit that cannot be made says why in the dialog, with no numbers and no Apply.
    void refusedFitSaysWhy_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing ticked") << "nothing"
                                        << "at least one value";
        QTest::newRow("no set ticked") << "no sets"
                                       << "No station";
        QTest::newRow("bound that is no number") << "junk"
                                                 << "is not a number";
        QTest::newRow("sigma that is no positive number") << "sigma"
                                                          << "gravity \u03c3 must be a number";
    }
    void refusedFitSaysWhy() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Survey survey;
        GeometryFitDialog* dialog = survey.openDialog();
        QTableWidget* table = dialog->parameterTable();
        if (setup != "nothing")
            tick(table, QStringLiteral("ball: depth"));
        if (setup == "no sets")
            dialog->setList()->item(0)->setCheckState(Qt::Unchecked);
        if (setup == "junk")
            table->item(rowOf(table, QStringLiteral("ball: depth")), GeometryFitDialog::LowerColumn)
                ->setText(QStringLiteral("deep"));
        if (setup == "sigma")
            dialog->sigmaBox(FieldKind::gravity)->setText(QStringLiteral("-0.1"));
        QSignalSpy done(dialog, &GeometryFitDialog::finished);
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        if (setup != "junk" && setup != "sigma")
            QVERIFY(done.wait(60000));
        QVERIFY2(dialog->messageLabel()->text().contains(message),
                 qPrintable(dialog->messageLabel()->text()));
        QVERIFY(!dialog->applyButton()->isEnabled());
        for (int row = 0; row < table->rowCount(); ++row)
            QVERIFY(table->item(row, GeometryFitDialog::FittedColumn)->text().isEmpty());
        QVERIFY(
            !dialog->misfitLabel()->text().contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    }
};

QTEST_MAIN(TestGeometryFitDialog)
#include "tst_geometryfitdialog.moc"
