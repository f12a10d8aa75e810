// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "core/support/console.h"
#include "gui/crosssection/crosssection.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/saveresultsui.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
using testsupport::chooseFile;
using testsupport::whenModal;

// section with indices 0 to count-1 returns the first count lines joined by newlines, without a
// trailing one; count 5 gives the title, the three unit lines and the heading.
QString firstLines(const QString& text, int count) {
    return text.section(QLatin1Char('\n'), 0, count - 1);
}

// Objects scheduled with deleteLater are destroyed only when their DeferredDelete events are
// delivered, so the QPointer checks below need this call before they can see null.
void processDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

class TestSaveResultsUI : public QObject {
    Q_OBJECT

private:
    // A fresh directory for each test function; resetting it in cleanup removes it together with
    // every file written there.
    std::unique_ptr<QTemporaryDir> dir;
    // Sets, dialogs and mass items are created as children of this window, so resetting it
    // destroys them all.
    std::unique_ptr<MainWindow> window;
    // Collects each line sent to the console sink so a test can compare what was reported.
    QStringList logged;

    // Loads the five-station data file and returns the last set in the window's list, which is the
    // one just added.
    ObservationSet* addSet() {
        window->addObservationSet(new ObservationSet(
            QStringLiteral(TELLURIX_TEST_DATA "/obs_five.txt"), 1, 0, window.get()));
        return window->getObservationSets().back();
    }

    // The last dialog found is taken as the one this call opened; null means the window opened
    // none.
    SaveResultsUI* openExport(ObservationSet* set) {
        window->saveGravityResultsFor(set);
        const QList<SaveResultsUI*> dialogs = window->findChildren<SaveResultsUI*>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }

private slots:
    // Units go back to mGal and metres before the window is built, matching the header lines the
    // expected strings assume.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        setGravityUnit(1);
        setDistanceUnit(0);
        window = std::make_unique<MainWindow>();
        logged.clear();
        // Clearing first and capturing this means each test function sees only its own console
        // messages.
        setConsoleSink([this](const QString& text) { logged << text; });
    }
    // The window goes before the directory, and the units are reset so a test that changed them
    // does not affect the next one.
    void cleanup() {
        window.reset();
        setGravityUnit(1);
        setDistanceUnit(0);
        dir.reset();
    }

    void defaultsAndDelimiters() {
        ObservationSet* set = addSet();
        SaveResultsUI* dialog = openExport(set);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save results to file"));
        const QString name = set->getName();
        QCOMPARE(firstLines(dialog->getOutputText(), 5),
                 "Gravity results for \"" + name +
                     "\"\nLength unit: m\nAcceleration unit: mGal\nNodata value: -999999\n"
                     "x\ty\tz\temp\tmod");
        // Five header lines plus one line per station, each ending in a newline, so the newline
        // count is 5 plus the number of points.
        QCOMPARE(dialog->getOutputText().count('\n'), 5 + set->getNumberOfPoints());
        QCOMPARE(dialog->findChild<QTextEdit*>("preview")->toPlainText(), dialog->getOutputText());
        // The first station has no empirical value; its row carries the nodata text.
        QVERIFY(dialog->getOutputText().section('\n', 5, 5).startsWith("0\t0\t0\t-999999\t"));

        // The Other text is emptied before the radio button is chosen, so the switch alone must
        // rebuild the text with no delimiter at all.
        dialog->findChild<QLineEdit*>("otherstring")->setText(QString());
        dialog->findChild<QRadioButton*>("other")->click();
        QCOMPARE(dialog->getOutputText().section('\n', 4, 4), QStringLiteral("xyzempmod"));
        QVERIFY(dialog->getOutputText().section('\n', 5, 5).startsWith("000-999999"));

        // After semicolon is chosen the nodata text is emptied, so the first row's missing
        // empirical value leaves two delimiters side by side.
        dialog->findChild<QRadioButton*>("semicolon")->click();
        dialog->findChild<QLineEdit*>("nodata")->setText(QString());
        QVERIFY(dialog->getOutputText().section('\n', 5, 5).startsWith("0;0;0;;"));

        // Units changed meanwhile reach the text only at the next edit, unit lines included.
        setDistanceUnit(1);
        QVERIFY(dialog->getOutputText().contains("Length unit: m\n"));
        dialog->findChild<QLineEdit*>("header")->setText(QStringLiteral("H"));
        // Any edit rebuilds the whole text, so the new header and the feet line appear together.
        QVERIFY(dialog->getOutputText().startsWith("H\nLength unit: ft\n"));
    }

    // Only a name without a suffix gets .txt appended; an existing suffix is kept in any letter
    // case.
    void writesWithTheTxtSuffix_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("kept") << "results.txt"
                              << "results.txt";
        QTest::newRow("a suffix of another case is kept") << "results.TXT"
                                                          << "results.TXT";
        QTest::newRow("a typed suffix is kept") << "results.csv"
                                                << "results.csv";
        QTest::newRow("appended") << "results"
                                  << "results.txt";
        QTest::newRow("a point in the folder is no suffix") << "run.1/results"
                                                            << "run.1/results.txt";
    }
    void writesWithTheTxtSuffix() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // Creates the folder the last row writes into; the point in its name must not count as the
        // file's suffix.
        QDir(dir->path()).mkdir(QStringLiteral("run.1"));
        SaveResultsUI* dialog = openExport(addSet());
        // The file is then opened under the name the suffix rule should produce, and its content
        // must equal the preview text.
        QVERIFY(dialog->writeResults(dir->filePath(chosen)));
        QFile file(dir->filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(QString::fromLocal8Bit(file.readAll()), dialog->getOutputText());
    }

    // Distance along a chosen section and the residual come as further columns when asked
    // for; without them the text is what it always was.
    void optionalColumns_data() {
        QTest::addColumn<bool>("distance");
        QTest::addColumn<bool>("residual");
        QTest::addColumn<QString>("heading");
        QTest::newRow("default") << false << false << "x\ty\tz\temp\tmod";
        QTest::newRow("distance") << true << false << "x\ty\tz\temp\tmod\tdist";
        QTest::newRow("residual") << false << true << "x\ty\tz\temp\tmod\tres";
        QTest::newRow("both") << true << true << "x\ty\tz\temp\tmod\tdist\tres";
    }
    void optionalColumns() {
        QFETCH(bool, distance);
        QFETCH(bool, residual);
        QFETCH(QString, heading);
        ObservationSet* set = addSet();
        // Ties a new cross section to the set so the distance column has a section to measure
        // along.
        CrossSection* section = window->addCrossSectionSlot();
        section->setObservationSet(1);
        SaveResultsUI* dialog = openExport(set);
        const QString plain = dialog->getOutputText();
        // Both boxes start unchecked, so plain holds the text without extra columns.
        QVERIFY(!dialog->findChild<QCheckBox*>("distancecolumn")->isChecked());
        QVERIFY(!dialog->findChild<QCheckBox*>("residualcolumn")->isChecked());
        dialog->findChild<QCheckBox*>("distancecolumn")->setChecked(distance);
        dialog->findChild<QCheckBox*>("residualcolumn")->setChecked(residual);
        const QStringList lines = dialog->getOutputText().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(4), heading);
        // With neither box checked the whole text, not only the heading, must be unchanged.
        if (!distance && !residual)
            QCOMPARE(dialog->getOutputText(), plain);
        // The second station: 100 m along the line, measured 0.42 mGal.
        const QStringList row = lines.at(6).split(QLatin1Char('\t'));
        // Each row has one field more than the heading has tabs: five, six or seven fields.
        QCOMPARE(row.size(), heading.count(QLatin1Char('\t')) + 1);
        if (distance)
            QCOMPARE(row.at(5), QStringLiteral("100"));
        if (residual) {
            // The residual is measured minus modeled in mGal; getModeledGravity returns m/s^2,
            // hence the factor 1e5.
            const double expected = 0.42 - set->getModeledGravity(1) * 1e5;
            QVERIFY(std::fabs(row.last().toDouble() - expected) < 1e-9);
            // A station without a measured value has the nodata text there too.
            QVERIFY(lines.at(5).endsWith(QStringLiteral("\t-999999")));
        }
    }

    // The file dialog's name goes through the suffix rule; once written, the dialog closes
    // and the status bar says what was written where.
    void saveAsksForAName() {
        ObservationSet* set = addSet();
        // QPointer because a successful save deletes the dialog, and a raw pointer would dangle at
        // the check below.
        const QPointer<SaveResultsUI> dialog = openExport(set);
        QString caption;
        // A suffix the user typed is kept.
        const QString chosen = dir->filePath("chosen.csv");
        // Registered before saveSlot because the file dialog runs modally inside that call; the
        // callback records the caption and picks the file.
        whenModal<QFileDialog>([&caption, chosen](QFileDialog* files) {
            caption = files->windowTitle();
            chooseFile(files, chosen);
        });
        dialog->saveSlot();
        QCOMPARE(caption, QStringLiteral("Save Results"));
        QVERIFY(QFileInfo(chosen).isFile());
        // Deletion is deferred, so the pointer turns null only after posted deletes are processed.
        processDeferredDeletes();
        QVERIFY(!dialog);
        QCOMPARE(
            window->statusBar()->currentMessage(),
            QStringLiteral("%1 stations written to %2").arg(set->getNumberOfPoints()).arg(chosen));
        QVERIFY(set->getNumberOfPoints() > 1);
    }

    // The user is told when the file cannot be written, and the dialog stays open.
    void failedWriteIsReported() {
        SaveResultsUI* dialog = openExport(addSet());
        // The missing folder is never created, so the write fails; the reported name still carries
        // the .txt the suffix rule appends.
        const QString target = dir->filePath("missing/results");
        QString told;
        logged.clear();
        // The message box is modal; accepting it inside the callback lets saveResultsTo return.
        whenModal<QMessageBox>([&told](QMessageBox* box) {
            told = box->text();
            box->accept();
        });
        QVERIFY(!dialog->saveResultsTo(target));
        QCOMPARE(told, "Could not save results to " + target + ".txt");
        // The same message reaches the console exactly once.
        QCOMPARE(logged, QStringList{"Could not save results to " + target + ".txt"});
        QVERIFY(dialog->isVisible());
    }

    // The Modeled column is the sum of the active bodies' effects plus the offset, in the
    // display unit: worked out here from the sphere's closed form and the best-fit mean.
    void modeledColumnSumsTheActiveBodiesAndTheOffset() {
        // Each sphere is parented to the window and registered with it as a mass item.
        auto sphere = [this](Point3D centre, double radius, double density, bool active) {
            auto* s = new SphereItem(window.get());
            s->setPosition(centre);
            s->setRadius(radius);
            s->setDensity(density);
            s->setActive(active);
            window->addMassItem(s);
        };
        sphere(Point3D(150, 0, -80), 30, 400, true);
        // This sphere is inactive, so it must add nothing; effect below models only the first
        // sphere.
        sphere(Point3D(250, 0, -60), 20, -300, false);
        ObservationSet* set = addSet();
        // Vertical attraction of the first sphere as a point mass, G·M·dz/r³ in m/s^2, with dz
        // measured from the centre at z = -80.
        auto effect = [](const Point3D& st) {
            const double dx = st.x - 150, dy = st.y, dz = st.z + 80;
            const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
            // 4/3·π·30³·400 is about 4.52e7 kg.
            const double mass = 4.0 / 3.0 * 3.141592653589793 * 30 * 30 * 30 * 400;
            return 6.67408e-11 * mass * dz / (r * r * r);
        };
        double residuals = 0;
        int measured = 0;
        for (int i = 0; i < set->getNumberOfPoints(); ++i) {
            const double e = set->empiricalList()[i];
            if (e == NODATA_VALUE)
                continue;
            residuals += e - effect(set->pointList()[i]);
            ++measured;
        }
        QCOMPARE(measured, 3);
        // The offset is the mean residual over measured stations only; NODATA_VALUE stations are
        // left out of both sum and count, leaving three of five.
        const double offset = residuals / measured;

        SaveResultsUI* dialog = openExport(set);
        // SkipEmptyParts drops the empty piece after the final newline, and mid(5) drops the
        // header lines, leaving one row per station.
        const QStringList rows = dialog->getOutputText().split('\n', Qt::SkipEmptyParts).mid(5);
        QCOMPARE(rows.size(), 5);
        for (int i = 0; i < rows.size(); ++i) {
            const double shown = rows[i].section('\t', 4, 4).toDouble();
            // Column 4 is mod; effect plus offset in m/s^2 times 1e5 gives mGal.
            const double expected = (effect(set->pointList()[i]) + offset) * 1e5; // mGal
            // A relative tolerance with a tiny absolute term, so an expected value near zero
            // cannot fail on rounding; the message names the station and both values.
            QVERIFY2(std::fabs(shown - expected) <= 1e-9 * std::fabs(expected) + 1e-12,
                     qPrintable(QStringLiteral("%1: %2 %3").arg(i).arg(shown).arg(expected)));
        }
    }

    // Removing the set, or closing the project, closes the export dialog with it.
    void dialogGoesWithItsSet() {
        ObservationSet* set = addSet();
        QPointer<SaveResultsUI> first = openExport(set);
        QPointer<SaveResultsUI> second = openExport(set);
        // Each call opens a separate dialog, even for the same set.
        QVERIFY(first && second && first != second);
        // Row 0 becomes current so that the remove slot acts on this set.
        window->getObservationSetList()->setCurrentRow(0);
        window->removeObservationSetSlot();
        QVERIFY(window->getObservationSets().empty());
        processDeferredDeletes();
        QVERIFY(!first);
        QVERIFY(!second);

        QPointer<SaveResultsUI> third = openExport(addSet());
        // Clearing the model removes the new set too, and its dialog must go with it.
        window->clearModel();
        processDeferredDeletes();
        QVERIFY(!third);
    }

    void nothingWithoutACurrentSet() {
        addSet();
        // Row -1 leaves no current set, so the call must open no dialog.
        window->getObservationSetList()->setCurrentRow(-1);
        window->outputGravityResultsFromIndex();
        QVERIFY(window->findChildren<SaveResultsUI*>().isEmpty());
        window->getObservationSetList()->setCurrentRow(0);
        window->outputGravityResultsFromIndex();
        // With a row selected, the same call opens exactly one dialog.
        QCOMPARE(window->findChildren<SaveResultsUI*>().size(), 1);
    }
};

QTEST_MAIN(TestSaveResultsUI)
#include "tst_saveresultsui.moc"
