#include "app/console.h"
#include "app/mainwindow.h"
#include "model/displayunits.h"
#include "observations/observationset.h"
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
            QStringLiteral("Gravity results for \"Small line\"\n"
                           "Length unit: m\nAcceleration unit: mGal\nNodata value: -999999\n"
                           "x\ty\tz\temp\tmod\n"
                           "0\t0\t0\t3.5\t%1\n"
                           "100\t0\t0\t-999999\t%2\n"
                           "\n"
                           "Gravity results for \"Feet line\"\n"
                           "Length unit: m\nAcceleration unit: mGal\nNodata value: -999999\n"
                           "x\ty\tz\temp\tmod\n"
                           "0\t0\t0\t4\t%1\n")
                .arg(g12(smallSphereAt(0) * 1e5 + 2), g12(smallSphereAt(100) * 1e5 + 2));
        QCOMPARE(run.out, expected);
        QVERIFY(run.err.contains(QStringLiteral("Reading project from")));
        QVERIFY(run.err.contains(QStringLiteral("SphereItem\tore\t")));
    }

    void choosesOneSet() {
        const Run run = runBatch({QStringLiteral("--set"), QStringLiteral("1"),
                                  dataDir + QStringLiteral("/batch-small.gravproj")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(QStringLiteral("Gravity results for \"Feet line\"\n")));
        QVERIFY(!run.out.contains(QStringLiteral("Small line")));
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
        QCOMPARE(a.at(0), QStringLiteral("Small line"));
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
        QTest::newRow("no project") << QStringList{} << 2 << QStringLiteral("Usage:");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--fast"), project} << 2 << QStringLiteral("Usage:");
        QTest::newRow("set without a number")
            << QStringList{QStringLiteral("--set"), QStringLiteral("x"), project} << 2
            << QStringLiteral("--set needs a set number");
        QTest::newRow("two projects")
            << QStringList{project, project} << 2 << QStringLiteral("only one project");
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
