// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/fieldevaluation.h"
#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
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
#include <QTextStream>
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

using testsupport::CountingObserver;
using testsupport::writeBytes;

EarthField earth() {
    return {50000.0, 65.0, -3.5};
}

// The fixture's sphere with its density and magnetisation, built apart from the tool.
struct SphereBody {
    CountingObserver observer;
    SphereItem sphere{&observer};
    explicit SphereBody(double susceptibility = 0.05) {
        sphere.setDensity(1000);
        sphere.setPosition({0, 0, -100});
        sphere.setRadius(50);
        Magnetization m;
        m.susceptibility = susceptibility;
        m.remanentIntensity = 1.5;
        m.remanentInclination = 60;
        m.remanentDeclination = -10;
        sphere.setMagnetization(m);
    }
};

// A gravity line on the ground, a gradient line at 80 m and a magnetic line at 120 m, all
// crossing the sphere; every value 7 in the file's unit.
void writeStations(QTemporaryDir& dir, bool withMagnetic = true) {
    const struct {
        const char* file;
        const char* name;
        int z;
    } lines[] = {
        {"g.txt", "Gravity line", 0}, {"tzz.txt", "Tzz line", 80}, {"mag.txt", "Mag line", 120}};
    for (const auto& line : lines) {
        if (!withMagnetic && QLatin1String(line.file) == QLatin1String("mag.txt"))
            continue;
        QString text = QString::fromLatin1(line.name) + '\n';
        for (int i = 0; i < 5; ++i)
            text += QStringLiteral("%1\t0\t%2\t7\n").arg(-200 + 100 * i).arg(line.z);
        writeBytes(dir.filePath(QLatin1String(line.file)), text.toUtf8());
    }
}

QString fieldProject() {
    return QStringLiteral("HEADER\n"
                          "displayunits\t1\t0\t0\t0\n"
                          "offset\t0\t0\t0\t2e-05\n"
                          "fieldoffset\tgradient\t12.5\n"
                          "fieldoffset\tmagnetic\t-35\n"
                          "MASS\n"
                          "SphereItem\tore\ttrue\ttrue\t#aaaaaa\t1000\t0\t0\t-100\t50\n"
                          "magnetization\t0.05\t1.5\t60\t-10\n"
                          "OBSERVATION SETS\n"
                          "ObservationSet\tGravity line\tg.txt\t1\t0\n"
                          "ObservationSet\tTzz line\ttzz.txt\t1\t0\n"
                          "field\tgradient\n"
                          "ObservationSet\tMag line\tmag.txt\t1\t0\n"
                          "field\tmagnetic\t50000\t65\t-3.5\n"
                          "CROSS SECTIONS\n"
                          "END\n");
}

QString writeFieldProject(QTemporaryDir& dir, const QString& text) {
    writeStations(dir);
    const QString path = dir.filePath(QStringLiteral("fields.gravproj"));
    writeBytes(path, text.toUtf8());
    return path;
}

// A straight line of stations over a sphere (300 kg/m^3, radius 60 m, centre 150 m deep at
// x = 40 m), measured values from the closed form plus 2 mGal and a plane of 0.004 mGal/m
// along the line, in a project with the given header lines and bodies.
QString planeProject(const QTemporaryDir& dir, const QString& header, const QString& bodies) {
    const double G = 6.67408e-11;
    const double volume = ((1.3333333333333333 * 3.141592653589793) * 60.0) * 60.0 * 60.0;
    QString stations = QStringLiteral("Plane line\n");
    for (int i = 0; i <= 40; ++i) {
        const double x = -1000.0 + 50.0 * i;
        const double p = std::pow((x - 40.0) * (x - 40.0) + 150.0 * 150.0, 1.5);
        const double sphere = G * 150.0 * volume * 300.0 / p;
        const double measured = sphere + 2e-5 + 4e-8 * x;
        stations += QStringLiteral("%1\t0\t0\t%2\n").arg(x).arg(measured * 1e5, 0, 'g', 17);
    }
    testsupport::writeBytes(dir.filePath("plane.txt"), stations.toUtf8());
    return testsupport::writeBytes(
        dir.filePath("plane.gravproj"),
        (QStringLiteral("HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t0\t0\t0\n") + header +
         QStringLiteral("MASS\n") + bodies +
         QStringLiteral("OBSERVATION SETS\nObservationSet\tline\tplane.txt\t1\t0\n"
                        "CROSS SECTIONS\nEND\n"))
            .toUtf8());
}

const QString trueSphere =
    QStringLiteral("SphereItem\tore\ttrue\ttrue\t#aaaaaa\t300\t40\t0\t-150\t60\n");
const QString farSphere =
    QStringLiteral("SphereItem\tfar\ttrue\ttrue\t#aaaaaa\t100\t1e7\t0\t-150\t60\n");

// The standard error lines: per fitted value name, value, standard error and note.
QMap<QString, QStringList> valueLines(const QString& err) {
    QMap<QString, QStringList> lines;
    for (const QString& line : err.split('\n')) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 4)
            lines.insert(fields[0], fields);
    }
    return lines;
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
        QTest::newRow("joint fit of a body that is not there")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("ore"),
                           QStringLiteral("--fit-susceptibility"), QStringLiteral("vein"), project}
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
        QTest::newRow("regional of degree three")
            << QStringList{QStringLiteral("--regional"), QStringLiteral("3"), project} << 2
            << QStringLiteral("--regional needs a degree: 0, 1 or 2");
        QTest::newRow("remanence of a body without a remanent direction")
            << QStringList{QStringLiteral("--fit-remanence"), QStringLiteral("ore"), project} << 1
            << QStringLiteral("\"ore\" has no remanent direction to keep");
        QTest::newRow("sigma without a value")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("ore"),
                           QStringLiteral("--sigma"), QStringLiteral("magnetic"), project}
            << 2 << QStringLiteral("--sigma needs FIELD=VALUE");
        QTest::newRow("sigma of no field")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("ore"),
                           QStringLiteral("--sigma"), QStringLiteral("speed=3"), project}
            << 2 << QStringLiteral("not speed=3");
        QTest::newRow("sigma of 0")
            << QStringList{QStringLiteral("--fit-density"), QStringLiteral("ore"),
                           QStringLiteral("--sigma"), QStringLiteral("gravity=0"), project}
            << 2 << QStringLiteral("VALUE above 0");
        QTest::newRow("sigma without a fit")
            << QStringList{QStringLiteral("--sigma"), QStringLiteral("gravity=0.1"), project} << 2
            << QStringLiteral("go with --fit-density");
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

    // The example's lines were made from a "true" model plus noise: the gravity line by an
    // independent script with 0.03 mGal, the magnetic line by this tool with 1 nT and a base
    // level the best-fit offset takes up. Read back with that model, only the noise may remain.
    void trueModelLeavesOnlyTheNoise_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("stations");
        QTest::addColumn<double>("rms"); // SI: m/s^2 or T
        QTest::addColumn<double>("maxAbs");
        QTest::newRow("gravity") << "example-true-model.gravproj" << 293 << 0.04e-5 << 0.12e-5;
        QTest::newRow("magnetics") << "example-true-magnetics.gravproj" << 241 << 1.2e-9 << 4e-9;
    }
    void trueModelLeavesOnlyTheNoise() {
        QFETCH(QString, file);
        QFETCH(int, stations);
        QFETCH(double, rms);
        QFETCH(double, maxAbs);
        const QString saved = QDir::currentPath();
        BatchProject project;
        QVERIFY(project.read(dataDir + QLatin1Char('/') + file));
        QDir::setCurrent(saved);
        QCOMPARE(project.sets().size(), size_t(1));
        const BatchProject::Statistics s = project.statistics(project.sets().front());
        QCOMPARE(s.stations, stations);
        QVERIFY2(s.rms < rms, qPrintable(QString::number(s.rms)));
        QVERIFY2(s.maxAbs < maxAbs, qPrintable(QString::number(s.maxAbs)));
    }

    // The example models its gravity line first and the magnetic line over the same bodies
    // second; on the true geometry the susceptibility fit finds the true values of the
    // magnetic bodies against that line.
    void fitsTheSusceptibilitiesOfTheTrueModel() {
        BatchProject example;
        const QString saved = QDir::currentPath();
        QVERIFY(example.read(dataDir + QStringLiteral("/../../examples/basin-joint.gravproj")));
        QDir::setCurrent(saved);
        QCOMPARE(example.sets().size(), size_t(2));
        QCOMPARE(example.sets()[0].field, FieldKind::gravity);
        QCOMPARE(example.sets()[1].field, FieldKind::magnetic);

        const Run run = runBatch({QStringLiteral("--fit-susceptibility"),
                                  QStringLiteral("Gabbro intrusion,Sulphide lens"),
                                  QStringLiteral("--fit-offset"),
                                  dataDir + QStringLiteral("/example-true-magnetics.gravproj")});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const double truth[] = {0.035, 0.02};
        for (int k = 0; k < 2; ++k) {
            const QStringList fields = lines[k].split('\t');
            QVERIFY2(fields.size() >= 2, qPrintable(lines[k]));
            QVERIFY2(std::fabs(fields[1].toDouble() - truth[k]) < 0.03 * truth[k],
                     qPrintable(lines[k]));
        }
    }

    // Densities and susceptibilities asked for together are fitted in one solve, each field
    // with its own offset: no unknown is seen by both fields, so each equals its own field's
    // fit, whichever option comes first.
    void jointFitEqualsEachFieldsFit_data() {
        QTest::addColumn<bool>("densitiesFirst");
        QTest::newRow("densities first") << true;
        QTest::newRow("susceptibilities first") << false;
    }
    void jointFitEqualsEachFieldsFit() {
        QFETCH(bool, densitiesFirst);
        const QString project = dataDir + QStringLiteral("/../../examples/basin-joint.gravproj");
        const QStringList densities{QStringLiteral("--fit-density"),
                                    QStringLiteral("Sedimentary basin,Gabbro intrusion")};
        const QStringList susceptibilities{QStringLiteral("--fit-susceptibility"),
                                           QStringLiteral("Gabbro intrusion,Sulphide lens")};
        const QStringList offset{QStringLiteral("--fit-offset"), project};
        const Run joint = runBatch(densitiesFirst ? densities + susceptibilities + offset
                                                  : susceptibilities + densities + offset);
        const Run density = runBatch(densities + offset);
        const Run susceptibility = runBatch(susceptibilities + offset);
        QCOMPARE(joint.exitCode, 0);
        QCOMPARE(density.exitCode, 0);
        QCOMPARE(susceptibility.exitCode, 0);
        const QStringList lines = joint.out.split('\n', Qt::SkipEmptyParts);
        QStringList separate = density.out.split('\n', Qt::SkipEmptyParts);
        for (const QString& line : susceptibility.out.split('\n', Qt::SkipEmptyParts))
            separate << line.section('\t', 0, 0) + QStringLiteral(" susceptibility\t") +
                            line.section('\t', 1);
        QCOMPARE(lines.size(), separate.size());
        for (int k = 0; k < lines.size(); ++k) {
            QCOMPARE(lines[k].section('\t', 0, 0), separate[k].section('\t', 0, 0));
            const double a = lines[k].section('\t', 1).toDouble();
            const double b = separate[k].section('\t', 1).toDouble();
            QVERIFY2(std::fabs(a - b) <= 1e-7 * std::fabs(b),
                     qPrintable(lines[k] + " / " + separate[k]));
        }
        QVERIFY2(joint.err.contains(QRegularExpression("gravity RMS after: [0-9.e+-]+ mGal")),
                 qPrintable(joint.err));
        QVERIFY2(joint.err.contains(QRegularExpression("magnetic RMS after: [0-9.e+-]+ nT")),
                 qPrintable(joint.err));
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

    // Without the per-body columns the sums are made afresh in the same order: the same bits,
    // and the same text whether written at once or streamed block by block.
    void sumsAloneGiveTheSameValues_data() { sameModeledValuesAsTheProgram_data(); }
    void sumsAloneGiveTheSameValues() {
        QFETCH(QString, path);
        path = QFileInfo(path).absoluteFilePath();
        const QString saved = QDir::currentPath();
        BatchProject kept, alone;
        alone.setEffectColumnsKept(false);
        QVERIFY(kept.read(path));
        QVERIFY(alone.read(path));
        QDir::setCurrent(saved);
        QCOMPARE(alone.sets().size(), kept.sets().size());
        QCOMPARE(alone.gravityOffset(), kept.gravityOffset());
        for (size_t k = 0; k < kept.sets().size(); ++k) {
            QVERIFY(alone.sets()[k].sums == kept.sets()[k].sums);
            QString streamed;
            QTextStream out(&streamed);
            alone.writeResults(alone.sets()[k], out);
            out.flush();
            QCOMPARE(streamed, kept.resultsText(kept.sets()[k]));
        }
    }

    // Every thread count gives the same bytes, with bodies of every kind large enough to be
    // split over threads, and lines the fast reader hands to the general one.
    void sameBytesForEveryThreadCount_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("results") << QStringList();
        QTest::newRow("statistics") << QStringList{QStringLiteral("--stats")};
    }
    void sameBytesForEveryThreadCount() {
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        QByteArray stations = "Survey line\n";
        for (int i = 0; i < 5000; ++i) {
            const QByteArray g = i % 97 == 0 ? "x" : QByteArray::number(std::sin(i) * 3, 'g', 9);
            stations += QByteArray::number(i * 1.25 - 3000, 'g', 10) + '\t' +
                        QByteArray::number(std::cos(i) * 7, 'g', 8) + (i % 13 ? "\t" : "\t+") +
                        QByteArray::number(i % 11 * 0.5) + '\t' + g + '\n';
        }
        QByteArray cloud;
        for (int k = 0; k < 60; ++k)
            cloud += QByteArray::number(k * 7 % 50 - 25) + '\t' + QByteArray::number(k % 5) + '\t' +
                     QByteArray::number(-(k % 9) * 3) + '\n';
        testsupport::writeBytes(dir.filePath("line.txt"), stations);
        testsupport::writeBytes(dir.filePath("cloud.txt"), cloud);
        const QString project = testsupport::writeBytes(
            dir.filePath("p.gravproj"),
            "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t0\t0\t0\t0\nMASS\n"
            "SphereItem\ts\ttrue\ttrue\t#ffffff\t400\t100\t0\t-300\t80\n"
            "SphereItem\toff\tfalse\ttrue\t#ffffff\t900\t0\t0\t-100\t50\n"
            "CylinderItem\tc\ttrue\ttrue\t#4f7fbf\t300\t-800\t0\t-600\t20\t150\n"
            "PolygonPrismItem\tp\ttrue\ttrue\t#c9a15d\t-250\t1500\t0\t-5\t0\n"
            "vertex\t-1000\t0\nvertex\t900\t0\nvertex\t500\t-550\nvertex\t-600\t-600\n"
            "endvertices\n"
            "CloudItem\tore\ttrue\ttrue\t#c0504d\tcloud.txt\t0\t150000\t300\t0\t-200\n"
            "OBSERVATION SETS\nObservationSet\tl\tline.txt\t1\t0\nCROSS SECTIONS\nEND\n");
        const Run one = runBatch(
            options + QStringList{QStringLiteral("--threads"), QStringLiteral("1"), project});
        QCOMPARE(one.exitCode, 0);
        QVERIFY(one.out.count(QLatin1Char('\n')) > (options.isEmpty() ? 5000 : 1));
        for (const char* threads : {"2", "3", "16"}) {
            const Run many = runBatch(options + QStringList{QStringLiteral("--threads"),
                                                            QLatin1String(threads), project});
            QCOMPARE(many.exitCode, 0);
            QCOMPARE(many.out, one.out);
        }
        QCOMPARE(runBatch(options + QStringList{project}).out, one.out);
        if (options.isEmpty()) {
            const QString saved = QDir::currentPath();
            BatchProject kept;
            QVERIFY(kept.read(project));
            QDir::setCurrent(saved);
            QCOMPARE(one.out, kept.resultsText(kept.sets().front()));
        }
        const Run bad = runBatch({QStringLiteral("--threads"), QStringLiteral("0"), project});
        QCOMPARE(bad.exitCode, 2);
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

    // Sets of every field in one project: each prints in its own unit, with the field's own
    // manual offset, whatever gravity unit its set line names.
    void everyFieldInItsOwnUnit() {
        QTemporaryDir dir;
        const QString project = writeFieldProject(dir, fieldProject());
        const Run run = runBatch({project});
        QCOMPARE(run.exitCode, 0);
        const QStringList blocks = run.out.split(QStringLiteral("\n\n"));
        QCOMPARE(blocks.size(), 3);
        QVERIFY(blocks[0].startsWith("Gravity results for \"Gravity line\"\n"));
        QVERIFY(blocks[0].contains("\nAcceleration unit: mGal\n"));
        const SphereBody body;
        const struct {
            FieldKind field;
            const char* title;
            const char* unitLine;
            double offset;
            double z;
        } expected[] = {{FieldKind::gradient, "Gravity gradient results for \"Tzz line\"\n",
                         "\nGravity gradient unit: E\n", 12.5, 80.0},
                        {FieldKind::magnetic, "Magnetic results for \"Mag line\"\n",
                         "\nMagnetic field unit: nT\n", -35.0, 120.0}};
        for (int k = 0; k < 2; ++k) {
            const QString& block = blocks[k + 1];
            QVERIFY2(block.startsWith(expected[k].title), qPrintable(block));
            QVERIFY(block.contains(expected[k].unitLine));
            const QStringList rows = block.split('\n', Qt::SkipEmptyParts).mid(5);
            QCOMPARE(rows.size(), 5);
            for (int i = 0; i < 5; ++i) {
                const QStringList f = rows[i].split('\t');
                const double x = -200.0 + 100.0 * i;
                QCOMPARE(f[0].toDouble(), x);
                // The file's value in nT or E: a set line saying mGal changes nothing.
                QCOMPARE(f[3], QStringLiteral("7"));
                const double model =
                    fieldEffect(body.sphere, expected[k].field, earth(), x, 0, expected[k].z) *
                        1e9 +
                    expected[k].offset;
                QVERIFY2(std::fabs(f[4].toDouble() - model) <= 1e-9 * std::fabs(model) + 1e-9,
                         qPrintable(rows[i]));
            }
        }
    }

    // A body's magnetisation changes no gravity or gradient value, its density no magnetic
    // one; and each edit does change the field it belongs to.
    void propertiesOfOneFieldLeaveTheOthers_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("unchanged"); // blocks: gravity, gradient, magnetic
        QTest::newRow("magnetization line removed") << "magnetization\t0.05\t1.5\t60\t-10\n"
                                                    << "" << QList<int>{0, 1};
        QTest::newRow("remanence only") << "magnetization\t0.05\t1.5\t60\t-10\n"
                                        << "magnetization\t0\t3\t-20\t45\n"
                                        << QList<int>{0, 1};
        QTest::newRow("density doubled") << "#aaaaaa\t1000\t"
                                         << "#aaaaaa\t2000\t" << QList<int>{2};
        QTest::newRow("density of a second body")
            << "MASS\n"
            << "MASS\nSphereItem\tdense\ttrue\ttrue\t#aaaaaa\t3000\t50\t0\t-60\t20\n"
            << QList<int>{2};
    }
    void propertiesOfOneFieldLeaveTheOthers() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, unchanged);
        QTemporaryDir dir;
        const QString base = fieldProject();
        QVERIFY(base.contains(from));
        const Run before = runBatch({writeFieldProject(dir, base)});
        const Run after = runBatch({writeFieldProject(dir, QString(base).replace(from, to))});
        QCOMPARE(before.exitCode, 0);
        QCOMPARE(after.exitCode, 0);
        const QStringList a = before.out.split(QStringLiteral("\n\n"));
        const QStringList b = after.out.split(QStringLiteral("\n\n"));
        QCOMPARE(a.size(), 3);
        QCOMPARE(b.size(), 3);
        for (int k = 0; k < 3; ++k) {
            if (unchanged.contains(k))
                QCOMPARE(b[k], a[k]);
            else
                QVERIFY2(b[k] != a[k], qPrintable(b[k]));
        }
    }

    // --stats gives each set in its own unit, a header line wherever the unit changes; a set
    // whose field line could not be read has no modeled values and counts no station.
    void statisticsPerField() {
        QTemporaryDir dir;
        QString text = fieldProject();
        text.replace("CROSS SECTIONS\n", "ObservationSet\tBroken\tmag.txt\t0\t0\n"
                                         "field\tmagnetic\tstrong\nCROSS SECTIONS\n");
        const Run run = runBatch({QStringLiteral("--stats"), writeFieldProject(dir, text)});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("field must be"), qPrintable(run.err));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[0],
                 QStringLiteral("name\tstations\tmean (mGal)\trms (mGal)\tmax abs (mGal)"));
        QVERIFY(lines[1].startsWith("Gravity line\t5\t"));
        QCOMPARE(lines[2], QStringLiteral("name\tstations\tmean (E)\trms (E)\tmax abs (E)"));
        QVERIFY(lines[3].startsWith("Tzz line\t5\t"));
        QCOMPARE(lines[4], QStringLiteral("name\tstations\tmean (nT)\trms (nT)\tmax abs (nT)"));
        const QStringList mag = lines[5].split('\t');
        QCOMPARE(mag.value(0), QStringLiteral("Mag line"));
        const SphereBody body;
        const double first =
            7.0 -
            (fieldEffect(body.sphere, FieldKind::magnetic, earth(), -200, 0, 120) * 1e9 - 35.0);
        const double rms = mag.value(3).toDouble();
        QVERIFY2(rms >= std::fabs(first) / std::sqrt(5.0) && rms < 1e6, qPrintable(lines[5]));
        // Named as the project names it, and without a statistic it has no stations for.
        QCOMPARE(lines[6], QStringLiteral("Broken\t0\t-\t-\t-"));
    }

    // Susceptibilities fitted to a magnetic set come back as the model that made its values,
    // the remanence staying as it is; the gravity set plays no part. A magnetic line on a
    // regional gradient needs the magnetic regional, fitted with the magnetic offset.
    void fitsTheSusceptibility_data() {
        QTest::addColumn<double>("slope"); // nT per m along the line
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("regionalLine");
        QTest::newRow("offset as set") << 0.0 << QStringList() << QString();
        QTest::newRow("magnetic regional fitted")
            << 0.02 << QStringList{"--regional", "1", "--fit-offset"}
            << QStringLiteral("\nregional\tmagnetic\t1\t(\\S+)\t0\n");
    }
    void fitsTheSusceptibility() {
        QFETCH(double, slope);
        QFETCH(QStringList, options);
        QFETCH(QString, regionalLine);
        QTemporaryDir dir;
        const SphereBody body(0.05);
        QString values;
        for (int i = 0; i < 5; ++i) {
            const double x = -200.0 + 100.0 * i;
            values +=
                QStringLiteral("%1\t0\t120\t%2\n")
                    .arg(x)
                    .arg(QString::number(
                        fieldEffect(body.sphere, FieldKind::magnetic, earth(), x, 0, 120) * 1e9 -
                            35.0 + slope * x,
                        'g', 15));
        }
        writeBytes(dir.filePath("mag.txt"), ("Mag line\n" + values).toUtf8());
        QString text = fieldProject();
        text.replace("magnetization\t0.05\t", "magnetization\t0.01\t");
        const QString project = dir.filePath("fit.gravproj");
        writeBytes(project, text.toUtf8());
        writeStations(dir, false);
        const Run run =
            runBatch(QStringList{QStringLiteral("--fit-susceptibility"), QStringLiteral("ore"),
                                 QStringLiteral("--write"), dir.filePath("out.gravproj")} +
                     options + QStringList{project});
        QCOMPARE(run.exitCode, 0);
        const QStringList fields = run.out.trimmed().split('\t');
        QCOMPARE(fields.value(0), QStringLiteral("ore"));
        QVERIFY2(std::fabs(fields.value(1).toDouble() - 0.05) < 1e-8, qPrintable(run.out));
        QVERIFY2(run.err.contains(QRegularExpression("RMS after: [0-9.e+-]+ nT")),
                 qPrintable(run.err));
        QFile written(dir.filePath("out.gravproj"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString out = QString::fromUtf8(written.readAll());
        QVERIFY(out.contains("\nmagnetization\t0.05"));
        if (regionalLine.isEmpty()) {
            QVERIFY(!out.contains("regional"));
            return;
        }
        const QRegularExpressionMatch trend = QRegularExpression(regionalLine).match(out);
        QVERIFY2(trend.hasMatch(), qPrintable(out));
        QVERIFY(std::fabs(trend.captured(1).toDouble() - slope * 1e-9) < 1e-16);
        // The gravity offset stays where the project had it.
        QVERIFY2(out.contains("\noffset\t0\t0\t0\t2e-05\n"), qPrintable(out));
        const Run stats = runBatch({QStringLiteral("--stats"), dir.filePath("out.gravproj")});
        const QStringList magRow =
            stats.out.split('\n').filter(QRegularExpression("^Mag line\t")).value(0).split('\t');
        QVERIFY2(magRow.size() == 5 && std::fabs(magRow[3].toDouble()) < 1e-6,
                 qPrintable(stats.out));
    }

    // The true sphere (1000 kg/m^3, susceptibility 0.05, remanence 1.5 A/m at 60/-10) under a
    // gravity line (plus 2 mGal) and a magnetic line (less 35 nT), each on its own slope along
    // the line; the project starts from other values. Every property asked for comes back
    // from the noise-free values, alone or in one solve with the others; with --regional in a
    // joint fit every fitted field gets its own plane.
    void fitsTheRemanentIntensity_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("magnetization"); // the project's
        QTest::addColumn<double>("density");        // the project's
        QTest::addColumn<double>("gravitySlope");   // mGal per m
        QTest::addColumn<double>("magneticSlope");  // nT per m
        QTest::addColumn<QStringList>("expected");  // name<TAB>value, in the order printed
        QTest::newRow("remanence alone")
            << QStringList{"--fit-remanence", "ore"} << "0.05\t0.4\t60\t-10" << 1000.0 << 0.0 << 0.0
            << QStringList{"ore\t1.5"};
        QTest::newRow("remanence with the susceptibility")
            << QStringList{"--fit-remanence", "ore", "--fit-susceptibility", "ore"}
            << "0.01\t0.4\t60\t-10" << 1000.0 << 0.0 << 0.0
            << QStringList{"ore susceptibility\t0.05", "ore remanent intensity\t1.5"};
        QTest::newRow("a direction given with no intensity")
            << QStringList{"--fit-remanence", "ore"} << "0.05\t0\t60\t-10" << 1000.0 << 0.0 << 0.0
            << QStringList{"ore\t1.5"};
        QTest::newRow("all three, each field on its own plane")
            << QStringList{"--fit-density",   "ore", "--fit-susceptibility", "ore",
                           "--fit-remanence", "ore", "--regional",           "1",
                           "--fit-offset"}
            << "0.01\t0.4\t60\t-10" << 700.0 << 0.002 << 0.03
            << QStringList{"ore\t1000", "ore susceptibility\t0.05", "ore remanent intensity\t1.5"};
    }
    void fitsTheRemanentIntensity() {
        QFETCH(QStringList, options);
        QFETCH(QString, magnetization);
        QFETCH(double, density);
        QFETCH(double, gravitySlope);
        QFETCH(double, magneticSlope);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        writeStations(dir);
        const SphereBody body(0.05);
        QString gravity = QStringLiteral("Gravity line\n");
        QString magnetic = QStringLiteral("Mag line\n");
        for (int i = 0; i < 5; ++i) {
            const double x = -200.0 + 100.0 * i;
            gravity += QStringLiteral("%1\t0\t0\t%2\n")
                           .arg(x)
                           .arg(smallSphereAt(x) * 1e5 + 2.0 + gravitySlope * x, 0, 'g', 17);
            magnetic +=
                QStringLiteral("%1\t0\t120\t%2\n")
                    .arg(x)
                    .arg(fieldEffect(body.sphere, FieldKind::magnetic, earth(), x, 0, 120) * 1e9 -
                             35.0 + magneticSlope * x,
                         0, 'g', 17);
        }
        writeBytes(dir.filePath("g.txt"), gravity.toUtf8());
        writeBytes(dir.filePath("mag.txt"), magnetic.toUtf8());
        QString text = fieldProject();
        text.replace("magnetization\t0.05\t1.5\t60\t-10", "magnetization\t" + magnetization);
        text.replace("#aaaaaa\t1000\t", "#aaaaaa\t" + QString::number(density) + '\t');
        const QString project = writeBytes(dir.filePath("fit.gravproj"), text.toUtf8());
        const QString written = dir.filePath("out.gravproj");
        const Run run = runBatch(options + QStringList{"--write", written, project});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), expected.size());
        for (int k = 0; k < lines.size(); ++k) {
            QCOMPARE(lines[k].section('\t', 0, 0), expected[k].section('\t', 0, 0));
            const double truth = expected[k].section('\t', 1).toDouble();
            QVERIFY2(std::fabs(lines[k].section('\t', 1).toDouble() - truth) < 1e-7 * truth,
                     qPrintable(run.out));
        }
        // What a remanence fit gives is written as the body's intensity, its direction kept.
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString out = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch line =
            QRegularExpression("\nmagnetization\t\\S+\t(\\S+)\t60\t-10\n").match(out);
        QVERIFY2(line.hasMatch() && std::fabs(line.captured(1).toDouble() - 1.5) < 1e-7,
                 qPrintable(out));
        if (gravitySlope == 0.0)
            return;
        QVERIFY2(run.err.contains(QRegularExpression("gravity regional x\t")) &&
                     run.err.contains(QRegularExpression("magnetic regional x\t")),
                 qPrintable(run.err));
        const Run stats = runBatch({QStringLiteral("--stats"), written});
        for (const char* name : {"^Gravity line\t", "^Mag line\t"}) {
            const QStringList row =
                stats.out.split('\n').filter(QRegularExpression(name)).value(0).split('\t');
            QVERIFY2(row.size() == 5 && std::fabs(row[3].toDouble()) < 1e-6, qPrintable(stats.out));
        }
    }

    // A sigma typed for a field stands for the noise of each of its sets: over two gravity
    // lines at the same stations, one made with 1000 kg/m^3 and noise 0.01 mGal and one with
    // 1600 kg/m^3 and noise 0.02 mGal, the noise weights the first four times as much as the
    // second (1120 kg/m^3), a gravity sigma weighs them alike (1300 kg/m^3), and a magnetic
    // or gradient sigma leaves the gravity fit alone.
    void typedSigmaStandsForTheNoise_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("expected");
        QTest::newRow("each set's noise") << QStringList() << 1120.0;
        QTest::newRow("a gravity sigma") << QStringList{"--sigma", "gravity=0.5"} << 1300.0;
        QTest::newRow("a magnetic sigma") << QStringList{"--sigma", "magnetic=3"} << 1120.0;
        QTest::newRow("a gradient sigma") << QStringList{"--sigma", "gradient=5"} << 1120.0;
    }
    void typedSigmaStandsForTheNoise() {
        QFETCH(QStringList, options);
        QFETCH(double, expected);
        QTemporaryDir dir;
        for (const auto& [file, factor] : {std::pair{"a.txt", 1.0}, std::pair{"b.txt", 1.6}}) {
            QString text = QStringLiteral("line\n");
            for (int i = 0; i < 5; ++i) {
                const double x = -200.0 + 100.0 * i;
                text += QStringLiteral("%1\t0\t0\t%2\n")
                            .arg(x)
                            .arg(smallSphereAt(x) * 1e5 * factor, 0, 'g', 17);
            }
            writeBytes(dir.filePath(QLatin1String(file)), text.toUtf8());
        }
        const QString project = writeBytes(
            dir.filePath("two.gravproj"),
            "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t0\t0\t0\t0\nMASS\n"
            "SphereItem\tore\ttrue\ttrue\t#aaaaaa\t500\t0\t0\t-100\t50\nOBSERVATION SETS\n"
            "ObservationSet\tA\ta.txt\t1\t0\nnoise\t0.01\n"
            "ObservationSet\tB\tb.txt\t1\t0\nnoise\t0.02\nCROSS SECTIONS\nEND\n");
        const Run run =
            runBatch(QStringList{"--fit-density", "ore"} + options + QStringList{project});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const double fitted = run.out.trimmed().section('\t', 1).toDouble();
        QVERIFY2(std::fabs(fitted - expected) < 1e-6 * expected, qPrintable(run.out));
    }

    // Measured values on a plane: a best-fit offset with a planar regional explains them to
    // rounding, a constant alone does not; asked for with the header line or the option.
    void planarRegionalExplainsATrend_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("explained");
        QTest::newRow("constant offset") << QString() << QStringList() << false;
        QTest::newRow("regional line") << "regional\t1\n" << QStringList() << true;
        QTest::newRow("regional option") << QString() << QStringList{"--regional", "1"} << true;
        QTest::newRow("quadratic regional") << "regional\t2\n" << QStringList() << true;
        QTest::newRow("option back to a constant") << "regional\t1\n"
                                                   << QStringList{"--regional", "0"} << false;
    }
    void planarRegionalExplainsATrend() {
        QFETCH(QString, header);
        QFETCH(QStringList, options);
        QFETCH(bool, explained);
        QTemporaryDir dir;
        const QString project = planeProject(dir, header, trueSphere);
        const Run run =
            runBatch(QStringList{QStringLiteral("--stats")} + options + QStringList{project});
        QCOMPARE(run.exitCode, 0);
        const double rms = run.out.split('\n').value(1).split('\t').value(3).toDouble();
        QVERIFY2(explained ? rms < 1e-9 : rms > 0.1, qPrintable(run.out));
    }

    // A density fit fits the regional with the densities and the offset, reports every value
    // with its standard error on standard error, and a written fit keeps the fitted trend.
    void densityFitCarriesTheRegional() {
        QTemporaryDir dir;
        const QString project = planeProject(
            dir, QString(),
            QStringLiteral("SphereItem\tore\ttrue\ttrue\t#aaaaaa\t100\t40\t0\t-150\t60\n"));
        const QString out = dir.filePath(QStringLiteral("fitted.gravproj"));
        const Run run =
            runBatch({QStringLiteral("--fit-density"), QStringLiteral("ore"),
                      QStringLiteral("--regional"), QStringLiteral("1"),
                      QStringLiteral("--fit-offset"), QStringLiteral("--write"), out, project});
        QCOMPARE(run.exitCode, 0);
        const QStringList out1 = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(out1.size(), 1);
        QCOMPARE(out1[0].split('\t').value(0), QStringLiteral("ore"));
        QVERIFY2(std::fabs(out1[0].split('\t').value(1).toDouble() - 300.0) < 1e-6,
                 qPrintable(run.out));
        const QMap<QString, QStringList> values = valueLines(run.err);
        QCOMPARE(values.keys(), (QStringList{"offset", "ore", "regional x"}));
        QVERIFY(std::fabs(values["offset"][1].toDouble() - 2e-5) < 1e-14);
        QVERIFY(std::fabs(values["regional x"][1].toDouble() - 4e-8) < 1e-16);
        for (const QStringList& fields : values)
            QVERIFY2(fields[3].isEmpty(), qPrintable(fields.join(' ')));
        // The stations lie on y = 0: no trend across the line is fitted, and it is stored as 0.
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        QVERIFY2(text.contains(QStringLiteral("\nregional\t1\t4e-08\t0\n")), qPrintable(text));
        const Run stats = runBatch({QStringLiteral("--stats"), out});
        QVERIFY2(stats.out.split('\n').value(1).split('\t').value(3).toDouble() < 1e-6,
                 qPrintable(stats.out));
    }

    // A body 10 000 km away adds the same at every station: with the offset free it could
    // take any density. It stays within the physical bound and is named as such.
    void farBodyStaysPhysicalAndIsNamed() {
        QTemporaryDir dir;
        const QString project =
            planeProject(dir, QStringLiteral("regional\t1\n"), trueSphere + farSphere);
        const Run run =
            runBatch({QStringLiteral("--fit-density"), QStringLiteral("ore,far"), project});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].split('\t').size(), 2);
        const double far = lines[1].split('\t').value(1).toDouble();
        QVERIFY2(far >= -3000.0 && far <= 3000.0, qPrintable(run.out));
        const QMap<QString, QStringList> values = valueLines(run.err);
        QVERIFY2(values.contains("far"), qPrintable(run.err));
        QVERIFY2(values["far"][3] == QLatin1String("at bound") ||
                     values["far"][3] == QLatin1String("poorly determined"),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QRegularExpression(QStringLiteral(
                     "\ncorrelation\t(far\toffset|offset\tfar)\t-?[01]\\.\\d{4}\n"))),
                 qPrintable(run.err));
    }
};

QTEST_MAIN(TestBatchTool)
#include "tst_batchtool.moc"
