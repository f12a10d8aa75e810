#include "core/model/displayunits.h"
#include "core/support/console.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "tests/testsupport.h"
#include "tools/batch/batchproject.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {
const QString dataDir = QStringLiteral(TELLURIX_TEST_DATA);
const QString batchExe = QStringLiteral(TELLURIX_BATCH_EXE);

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runBatch(const QStringList& arguments) {
    QProcess process;
    process.start(batchExe, arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The small fixture's one active sphere (1000 kg/m^3, radius 50 m, centre 100 m deep) at a
// station on the surface, written out from the closed form rather than through the kernel.
double smallSphereAt(double x) {
    const double G = 6.67408e-11;
    const double volume = ((1.3333333333333333 * 3.141592653589793) * 50.0) * 50.0 * 50.0;
    const double p = std::pow(x * x + 100.0 * 100.0, 1.5);
    return G * 100.0 * volume * 1000.0 / p;
}

QString g12(double v) {
    return QString::number(v, 'g', 12);
}
} // namespace

// The command-line tool: same reader, same values as the program, scriptable output.
class TestBatchTool : public QObject {
    Q_OBJECT

private slots:
    void init() {
        setGravityUnit(1);
        setDistanceUnit(0);
    }

    void writesTheResultsTextOfEverySet() {
        const Run run = runBatch({dataDir + QStringLiteral("/batch-small.gravproj")});
        QCOMPARE(run.exitCode, 0);
        // Manual offset 2e-5 m/s^2 = 2 mGal; the inactive sphere does not count.
        const QString expected =
            QStringLiteral("Gravity results for \"first\"\n"
                           "Length unit: m\nAcceleration unit: mGal\nNodata value: -999999\n"
                           "x\ty\tz\temp\tmod\n"
                           "0\t0\t0\t3.5\t%1\n"
                           "100\t0\t0\t-999999\t%2\n"
                           "\n"
                           "Gravity results for \"second\"\n"
                           "Length unit: m\nAcceleration unit: mGal\nNodata value: -999999\n"
                           "x\ty\tz\temp\tmod\n"
                           "0\t0\t0\t4\t%1\n")
                .arg(g12(smallSphereAt(0) * 1e5 + 2), g12(smallSphereAt(100) * 1e5 + 2));
        QCOMPARE(run.out, expected);
        // A clean run says nothing: the files' lines and the progress come with --verbose.
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

        const Run verbose = runBatch(
            {QStringLiteral("--verbose"), dataDir + QStringLiteral("/batch-small.gravproj")});
        QCOMPARE(verbose.exitCode, 0);
        QCOMPARE(verbose.out, expected);
        QVERIFY(verbose.err.contains(QStringLiteral("SphereItem\tore\t")));
        QVERIFY(verbose.err.contains(QStringLiteral("\nHEADER\n")));
        QVERIFY(verbose.err.contains(QStringLiteral("\nSmall line\n")));
        QVERIFY(verbose.err.contains(QStringLiteral("Reading project from")));
        QVERIFY(verbose.err.contains(QStringLiteral("Reading Observation Set from file")));
    }

    // Errors and warnings reach standard error with or without --verbose.
    void warningsAreAlwaysPrinted() {
        QTemporaryDir dir;
        testsupport::writeBytes(dir.filePath("s.txt"), "Line\n0\t0\t0\t1\nbad\n");
        const QString project = testsupport::writeBytes(
            dir.filePath("p.gravproj"),
            "HEADER\nMASS\nSphereItem\ts\ttrue\ttrue\t#ffffff\t1\t0\t0\t-10\tx\n"
            "OBSERVATION SETS\nObservationSet\tl\ts.txt\t1\t0\n"
            "ObservationSet\tg\tgone.txt\t1\t0\nCROSS SECTIONS\n");
        for (const bool verbose : {false, true}) {
            QStringList arguments{project};
            if (verbose)
                arguments.prepend(QStringLiteral("--verbose"));
            const Run run = runBatch(arguments);
            // The project has no END line.
            QCOMPARE(run.exitCode, 1);
            for (const char* message :
                 {"\tSphereItem s: Radius could not be converted to double.",
                  "\tObservationSet read from file: 4 data expected. Line skipped.",
                  "\tObservation set could not be loaded from gone.txt",
                  "\tWarning: missing END: the project file ends before its last section is "
                  "complete"})
                QVERIFY2(run.err.contains(QLatin1String(message)), qPrintable(run.err));
            QCOMPARE(run.err.contains(QStringLiteral("\nbad\n")), verbose);
        }
    }

    // A project without its END line is printed as far as it goes, and the exit status
    // tells a script that it is not whole.
    void cutOffProjectFails_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::newRow("results") << QStringList{} << QStringLiteral("Gravity results for");
        QTest::newRow("statistics")
            << QStringList{QStringLiteral("--stats")} << QStringLiteral("name\tstations\t");
        QTest::newRow("one set") << QStringList{QStringLiteral("--set"), QStringLiteral("0")}
                                 << QStringLiteral("Gravity results for");
    }
    void cutOffProjectFails() {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QTemporaryDir dir;
        testsupport::writeBytes(dir.filePath("s.txt"), "Line\n0\t0\t0\t1\n");
        const QString project = testsupport::writeBytes(
            dir.filePath("p.gravproj"), "HEADER\nMASS\nOBSERVATION SETS\n"
                                        "ObservationSet\tLine\ts.txt\t1\t0\nCROSS SECTIONS\n");
        const Run run = runBatch(options << project);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.startsWith(output), qPrintable(run.out));
        QVERIFY2(run.err.contains(QStringLiteral("the project is cut off")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("Reading")), qPrintable(run.err));
    }

    // A set whose stations carry no measured value has nothing to average: no zeros that
    // would read as a perfect fit, and the columns stay as they are.
    void statisticsOfASetWithoutMeasuredValues() {
        QTemporaryDir dir;
        testsupport::writeBytes(dir.filePath("none.txt"), "None\n0\t0\t0\t-999999\n");
        const QString project = testsupport::writeBytes(
            dir.filePath("p.gravproj"),
            "HEADER\nMASS\nSphereItem\ts\ttrue\ttrue\t#ffffff\t100\t0\t0\t-10\t5\n"
            "OBSERVATION SETS\nObservationSet\tNone\tnone.txt\t1\t0\nCROSS SECTIONS\nEND\n");
        const Run run = runBatch({QStringLiteral("--stats"), project});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0),
                 QStringLiteral("name\tstations\tmean (mGal)\trms (mGal)\tmax abs (mGal)"));
        QCOMPARE(lines.at(1), QStringLiteral("None\t0\t-\t-\t-"));
    }

    void choosesOneSet() {
        const Run run = runBatch({QStringLiteral("--set"), QStringLiteral("1"),
                                  dataDir + QStringLiteral("/batch-small.gravproj")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Gravity results for \"second\"\n")));
        QVERIFY(!run.out.contains(QStringLiteral("\"first\"")));
    }

    void statisticsOfTheResiduals() {
        const Run run = runBatch(
            {QStringLiteral("--stats"), dataDir + QStringLiteral("/batch-small.gravproj")});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0),
                 QStringLiteral("name\tstations\tmean (mGal)\trms (mGal)\tmax abs (mGal)"));
        // One station with a value per set: mean = residual, rms = max = |residual|.
        const double first = 3.5 - (smallSphereAt(0) * 1e5 + 2);
        const double second = 4 - (smallSphereAt(0) * 1e5 + 2);
        const QStringList a = lines.at(1).split(QLatin1Char('\t'));
        const QStringList b = lines.at(2).split(QLatin1Char('\t'));
        // Sets go by the names the project gives them, not their files' first lines.
        QCOMPARE(a.at(0), QStringLiteral("first"));
        QCOMPARE(a.at(1), QStringLiteral("1"));
        QVERIFY(std::fabs(a.at(2).toDouble() - first) < 1e-9);
        QVERIFY(std::fabs(a.at(3).toDouble() - std::fabs(first)) < 1e-9);
        QVERIFY(std::fabs(a.at(4).toDouble() - std::fabs(first)) < 1e-9);
        QCOMPARE(b.at(1), QStringLiteral("1"));
        QVERIFY(std::fabs(b.at(2).toDouble() - second) < 1e-9);
    }

    void exitCodes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrContains");
        const QString project = dataDir + QStringLiteral("/batch-small.gravproj");
        QTest::newRow("missing project")
            << QStringList{dataDir + QStringLiteral("/no-such.gravproj")} << 1
            << QStringLiteral("Could not open project file ");
        QTest::newRow("set beyond the list")
            << QStringList{QStringLiteral("--set"), QStringLiteral("2"), project} << 1
            << QStringLiteral("has no observation set 2");
        QTest::newRow("a station file is no project")
            << QStringList{dataDir + QStringLiteral("/batch-stations.txt")} << 1
            << QStringLiteral("batch-stations.txt is not a project file: none of its lines is "
                              "HEADER, MASS, OBSERVATION SETS, CROSS SECTIONS or END.");
        QTest::newRow("no project") << QStringList{} << 2 << QStringLiteral("Usage:");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--fast"), project} << 2 << QStringLiteral("Usage:");
        QTest::newRow("set without a number")
            << QStringList{QStringLiteral("--set"), QStringLiteral("x"), project} << 2
            << QStringLiteral("--set needs a set number");
        QTest::newRow("two projects")
            << QStringList{project, project} << 2 << QStringLiteral("only one project");
        QTest::newRow("fit of a body that is not there")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("ore,vein"), project}
            << 1 << QStringLiteral("no body named \"vein\"");
        QTest::newRow("fit of an inactive body")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("off"), project} << 1
            << QStringLiteral("\"off\" is not active");
        QTest::newRow("fit without names") << QStringList{QStringLiteral("--fit-density")} << 2
                                           << QStringLiteral("--fit-density needs body names");
        QTest::newRow("offset fit alone") << QStringList{QStringLiteral("--fit-offset"), project}
                                          << 2 << QStringLiteral("go with --fit-density");
        QTest::newRow("fit and statistics")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("ore"),
                           QStringLiteral("--stats"), project}
            << 2 << QStringLiteral("cannot be combined");
        QTest::newRow("fit written nowhere")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("ore"),
                           QStringLiteral("--write"), QStringLiteral("/no/such/dir/out.gravproj"),
                           project}
            << 1 << QStringLiteral("could not write /no/such/dir/out.gravproj");
    }
    void exitCodes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrContains);
        const Run run = runBatch(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(stderrContains), qPrintable(run.err));
    }

    void helpGoesToStandardOutput() {
        const Run run = runBatch({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Usage: tellurix-batch")));
    }

    // The example's stations were made by an independent script from a "true" model plus
    // noise of 0.03 mGal; read back with that model, only the noise may remain.
    void trueModelLeavesOnlyTheNoise() {
        const QString saved = QDir::currentPath();
        BatchProject project;
        QVERIFY(project.read(dataDir + QStringLiteral("/example-true-model.gravproj")));
        QDir::setCurrent(saved);
        QCOMPARE(project.sets().size(), size_t(1));
        const BatchProject::Statistics s = project.statistics(project.sets().front());
        QCOMPARE(s.stations, 293);
        QVERIFY2(s.rms < 0.04e-5, qPrintable(QString::number(s.rms * 1e5)));
        QVERIFY(s.maxAbs < 0.12e-5);
    }

    // On the true geometry the fit finds the true densities to within what the 0.03 mGal noise
    // allows, prints one line per body, and the written project holds the fit.
    void fitsTheDensitiesOfTheTrueModel() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("fitted.gravproj"));
        const Run run =
            runBatch({QStringLiteral("--fit-density"),
                      QStringLiteral("Sedimentary basin,Gabbro intrusion,Sulphide lens"),
                      QStringLiteral("--fit-offset"), QStringLiteral("--write"), out,
                      dataDir + QStringLiteral("/example-true-model.gravproj")});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const double truth[] = {-350.0, 300.0, 1515643.73532};
        const char* names[] = {"Sedimentary basin", "Gabbro intrusion", "Sulphide lens"};
        for (int k = 0; k < 3; ++k) {
            const QStringList fields = lines[k].split('\t');
            QCOMPARE(fields.size(), 2);
            QCOMPARE(fields[0], QString::fromLatin1(names[k]));
            QVERIFY2(std::fabs(fields[1].toDouble() - truth[k]) < 0.02 * std::fabs(truth[k]),
                     qPrintable(lines[k]));
        }
        const QRegularExpression rms(QStringLiteral("RMS before: ([0-9.e+-]+) mGal\nRMS after: "
                                                    "([0-9.e+-]+) mGal\n"));
        const QRegularExpressionMatch m = rms.match(run.err);
        QVERIFY2(m.hasMatch(), qPrintable(run.err.right(300)));
        const double after = m.captured(2).toDouble();
        QVERIFY(after < 0.035 && after <= m.captured(1).toDouble());

        // The written copy lies elsewhere, so its sources are named absolutely, and its
        // misfit is the fitted one (the offset line keeps 6 digits).
        const Run stats = runBatch({QStringLiteral("--stats"), out});
        QCOMPARE(stats.exitCode, 0);
        const QStringList row = stats.out.split('\n').value(1).split('\t');
        QVERIFY2(std::fabs(row.value(3).toDouble() - after) < 1e-3 * after, qPrintable(stats.out));
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        QVERIFY(text.contains(QStringLiteral("\noffset\t0\t")));
        QVERIFY2(text.contains(QDir::cleanPath(dataDir + QStringLiteral("/../../examples")) +
                               QStringLiteral("/basin-line.txt\t")),
                 qPrintable(text));
    }

    // A fitted copy of a project in map coordinates keeps its frame and the imported set's
    // file and column layout, so the copy reads its stations the same way and places them in
    // the same frame; without those lines the longitudes would be taken for metres. A set
    // listed after the imported one keeps its own file.
    void writtenFitKeepsTheFrameAndTheColumns() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        testsupport::writeBytes(dir.filePath(QStringLiteral("survey.csv")),
                                "Line,Station,Lon,Lat,Elev_m,Gobs_mGal\n"
                                "L10,1001,15.0012,48.2001,312.4,12.31\n"
                                "L10,1002,15.0075,48.2003,315.0,11.92\n"
                                "L10,1003,15.0139,48.2006,318.2,11.40\n");
        testsupport::writeBytes(dir.filePath(QStringLiteral("local.txt")),
                                "Line A\n500100\t5338500\t300\t11.7\n");
        const QString project = testsupport::writeBytes(
            dir.filePath(QStringLiteral("survey.gravproj")),
            "HEADER\n"
            "displayunits\t1\t0\t0\t0\n"
            "offset\t2\t1\t0\t0\n"
            "crs\tEPSG:32633\n"
            "MASS\n"
            "SphereItem\tBody\ttrue\ttrue\t#ff0000\t400\t500300\t5338600\t-80\t40\n"
            "OBSERVATION SETS\n"
            "ObservationSet\tLine 10\tsurvey.csv\t1\t0\n"
            "columns\tcomma\t1\t3\t4\t5\t6\tEPSG:4326\n"
            "ObservationSet\tLine A\tlocal.txt\t1\t0\n"
            "CROSS SECTIONS\n"
            "END\n");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const QString out = dir.filePath(QStringLiteral("out/fitted.gravproj"));
        const Run fit = runBatch({QStringLiteral("--fit-density"), QStringLiteral("Body"),
                                  QStringLiteral("--write"), out, project});
        QCOMPARE(fit.exitCode, 0);
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'));
        const int header = lines.indexOf(QStringLiteral("HEADER"));
        const int mass = lines.indexOf(QStringLiteral("MASS"));
        const int crs = lines.indexOf(QStringLiteral("crs\tEPSG:32633"));
        QVERIFY2(header >= 0 && crs > header && crs < mass, qPrintable(lines.join('\n')));
        const int set = lines.indexOf(QRegularExpression(QStringLiteral("^ObservationSet\t.*")));
        QVERIFY(set > mass);
        QCOMPARE(lines.value(set), QStringLiteral("ObservationSet\tLine 10\t") +
                                       QDir(dir.path()).filePath(QStringLiteral("survey.csv")) +
                                       QStringLiteral("\t1\t0"));
        QCOMPARE(lines.value(set + 1), QStringLiteral("columns\tcomma\t1\t3\t4\t5\t6\tEPSG:4326"));
        // The set after it keeps its own file.
        QCOMPARE(lines.value(set + 2), QStringLiteral("ObservationSet\tLine A\t") +
                                           QDir(dir.path()).filePath(QStringLiteral("local.txt")) +
                                           QStringLiteral("\t1\t0"));

        // The copy places its stations where the original does: same eastings, northings
        // and elevations in the results (only the fitted density moves the modeled values).
        const Run original = runBatch({project});
        const Run copy = runBatch({out});
        QCOMPARE(original.exitCode, 0);
        QCOMPARE(copy.exitCode, 0);
        const auto stations = [](const QString& text) {
            QStringList found;
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (line.section(QLatin1Char('\t'), 0, 0).toDouble() > 1e5)
                    found << line.section(QLatin1Char('\t'), 0, 2);
            return found;
        };
        QCOMPARE(stations(original.out).size(), 4);
        QCOMPARE(stations(copy.out), stations(original.out));
    }

    // Both read the same file through the same reader and sum in the same order, so the
    // modeled values agree to the last bit.
    void sameModeledValuesAsTheProgram_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("example") << QStringLiteral(TELLURIX_TEST_DATA
                                                   "/../../examples/basin.gravproj");
        QTest::newRow("finite strike lengths")
            << QStringLiteral(TELLURIX_TEST_DATA "/finite-strike.gravproj");
    }
    void sameModeledValuesAsTheProgram() {
        QFETCH(QString, path);
        path = QFileInfo(path).absoluteFilePath();
        const QString saved = QDir::currentPath();
        BatchProject batch;
        QVERIFY(batch.read(path));

        MainWindow window;
        window.readProjectFile(path);
        QDir::setCurrent(saved);
        const std::vector<ObservationSet*> sets = window.getObservationSets();
        QCOMPARE(sets.size(), batch.sets().size());
        for (size_t k = 0; k < sets.size(); ++k) {
            const BatchProject::Set& expected = batch.sets()[k];
            QCOMPARE(sets[k]->getNumberOfPoints(), static_cast<int>(expected.points.size()));
            for (int i = 0; i < sets[k]->getNumberOfPoints(); ++i)
                QCOMPARE(sets[k]->getModeledGravity(i),
                         batch.modeledGravity(expected, static_cast<size_t>(i)));
        }
    }

    // The strike lines take hold in the batch tool: without them the same bodies are infinitely
    // long and the values move by far more than rounding.
    void strikeLinesChangeTheValues() {
        QFile file(dataDir + QStringLiteral("/finite-strike.gravproj"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        text.remove(QRegularExpression(QStringLiteral("strike\t[^\n]*\n")));
        text.replace(
            QStringLiteral("../../examples/basin-line.txt"),
            QDir(dataDir).absoluteFilePath(QStringLiteral("../../examples/basin-line.txt")));
        QTemporaryDir dir;
        const QString infinitePath = testsupport::writeBytes(
            dir.filePath(QStringLiteral("infinite.gravproj")), text.toUtf8());
        QVERIFY(!infinitePath.isEmpty());
        const QString saved = QDir::currentPath();
        BatchProject finite, infinite;
        QVERIFY(finite.read(QFileInfo(file).absoluteFilePath()));
        QVERIFY(infinite.read(infinitePath));
        QDir::setCurrent(saved);
        const BatchProject::Set& a = finite.sets().front();
        const BatchProject::Set& b = infinite.sets().front();
        QCOMPARE(a.sums.size(), b.sums.size());
        double largest = 0;
        for (size_t i = 0; i < a.sums.size(); ++i)
            largest = std::max(largest, std::fabs(a.sums[i] - b.sums[i]));
        QVERIFY2(largest > 1e-6, qPrintable(QString::number(largest)));
    }
};

QTEST_MAIN(TestBatchTool)
#include "tst_batchtool.moc"
