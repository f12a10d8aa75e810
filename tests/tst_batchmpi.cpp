// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
const QString batchExe = QStringLiteral(TELLURIX_BATCH_EXE);

struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Run start(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Test machines often run as root, which Open MPI refuses unless told.
    environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(240000);
    return {process.exitCode(), process.readAllStandardOutput(),
            QString::fromUtf8(process.readAllStandardError())};
}

QString mpirun() {
    return QStandardPaths::findExecutable(QStringLiteral("mpirun"));
}

// Two ranks on this machine, however many cores it has.
QStringList twoRanks() {
    return {QStringLiteral("--oversubscribe"), QStringLiteral("-np"), QStringLiteral("2")};
}

// A line of stations over a sphere, a prism and a small cloud, written into `dir`.
QString writeProject(const QTemporaryDir& dir, int stations) {
    QByteArray line = "Line\n";
    for (int i = 0; i < stations; ++i)
        line += QByteArray::number(i * 2.5 - 1000) + "\t0\t" + QByteArray::number(i % 7) + '\t' +
                (i % 50 == 0 ? QByteArray("x") : QByteArray::number(std::sin(i), 'g', 8)) + '\n';
    testsupport::writeBytes(dir.filePath("line.txt"), line);
    testsupport::writeBytes(dir.filePath("cloud.txt"), "0\t0\t0\n10\t0\t-5\n-10\t3\t-8\n");
    return testsupport::writeBytes(
        dir.filePath("p.gravproj"),
        "HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t0\t0\t0\nMASS\n"
        "SphereItem\ts\ttrue\ttrue\t#ffffff\t400\t100\t0\t-300\t80\n"
        "PolygonPrismItem\tp\ttrue\ttrue\t#c9a15d\t-250\t200\t0\t-5\t0\n"
        "vertex\t-500\t0\nvertex\t400\t0\nvertex\t300\t-250\nvertex\t-300\t-300\n"
        "endvertices\n"
        "CloudItem\tore\ttrue\ttrue\t#c0504d\tcloud.txt\t0\t150000\t-300\t0\t-200\n"
        "OBSERVATION SETS\nObservationSet\tl\tline.txt\t1\t0\n"
        "ObservationSet\tm\tline.txt\t1\t0\nCROSS SECTIONS\nEND\n");
}
} // namespace

// The batch tool started by mpirun splits each set's stations over the ranks and still writes
// exactly what one process writes.
class TestBatchMpi : public QObject {
    Q_OBJECT

private slots:
    void init() {
#ifndef TELLURIX_WITH_MPI
        QSKIP("built without MPI");
#endif
        if (mpirun().isEmpty())
            QSKIP("mpirun is not installed");
    }

    void sameBytesAsOneProcess_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("stations");
        QTest::newRow("results") << QStringList() << 1001;
        QTest::newRow("statistics") << QStringList{QStringLiteral("--stats")} << 1001;
        QTest::newRow("one set") << QStringList{QStringLiteral("--set"), QStringLiteral("1")}
                                 << 1001;
        QTest::newRow("fewer stations than ranks") << QStringList() << 1;
    }
    void sameBytesAsOneProcess() {
        QFETCH(QStringList, options);
        QFETCH(int, stations);
        QTemporaryDir dir;
        const QString project = writeProject(dir, stations);
        const QStringList arguments =
            options + QStringList{QStringLiteral("--threads"), QStringLiteral("1"), project};
        const Run alone = start(batchExe, arguments);
        QCOMPARE(alone.exitCode, 0);
        // Progress is said with --verbose only, which changes nothing on standard output.
        const Run ranks = start(mpirun(), twoRanks() + QStringList{batchExe} +
                                              QStringList{QStringLiteral("--verbose")} + arguments);
        QVERIFY2(ranks.exitCode == 0, qPrintable(ranks.err));
        QCOMPARE(ranks.out, alone.out);
        // Rank 0 alone reports reading the project.
        QCOMPARE(ranks.err.count(QStringLiteral("Reading project from")), 1);
        QVERIFY2(!alone.err.contains(QStringLiteral("Reading project from")),
                 qPrintable(alone.err));
    }

    // A project cut off before its END line: its results are written all the same, and every
    // rank ends with the failure, as one process does.
    void cutOffProjectFailsAfterItsResults() {
        QTemporaryDir dir;
        const QString project = writeProject(dir, 101);
        QFile file(project);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        QVERIFY(text.endsWith("END\n"));
        text.chop(4);
        QVERIFY(file.resize(0));
        file.write(text);
        file.close();
        const Run alone = start(batchExe, {project});
        const Run ranks = start(mpirun(), twoRanks() + QStringList{batchExe, project});
        QCOMPARE(alone.exitCode, 1);
        QCOMPARE(ranks.exitCode, 1);
        QVERIFY(!alone.out.isEmpty());
        QCOMPARE(ranks.out, alone.out);
        QCOMPARE(ranks.err.count(QStringLiteral("the project is cut off")), 1);
    }

    // Runs that end before MPI has even started in the background: each says its piece once,
    // with the exit status of one process, and none waits for the others for ever.
    void endsBeforeMpiHasStarted_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("version") << QStringLiteral("--version") << 0
                                 << QStringLiteral("tellurix-batch ");
        QTest::newRow("usage error") << QStringLiteral("--no-such-option") << 2
                                     << QStringLiteral("unknown option --no-such-option");
    }
    void endsBeforeMpiHasStarted() {
        QFETCH(QString, argument);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const Run alone = start(batchExe, {argument});
        const Run ranks = start(mpirun(), twoRanks() + QStringList{batchExe, argument});
        QCOMPARE(alone.exitCode, exitCode);
        QCOMPARE(ranks.exitCode, exitCode);
        QCOMPARE(QString::fromUtf8(ranks.out).count(said) + ranks.err.count(said), 1);
        QCOMPARE(ranks.out, alone.out);
    }

    // A rank that fails where rank 0 did not still reaches the user: rank 1 starts in a folder
    // without the project.
    void failureOfAnotherRankIsReported() {
        QTemporaryDir dir, empty;
        writeProject(dir, 10);
        const Run run =
            start(mpirun(),
                  {QStringLiteral("--oversubscribe"), QStringLiteral("-np"), QStringLiteral("1"),
                   QStringLiteral("--wdir"), dir.path(), batchExe, QStringLiteral("p.gravproj"),
                   QStringLiteral(":"), QStringLiteral("-np"), QStringLiteral("1"),
                   QStringLiteral("--wdir"), empty.path(), batchExe, QStringLiteral("p.gravproj")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(QStringLiteral("process 1 of 2 failed")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Could not open project file p.gravproj")),
                 qPrintable(run.err));
    }

    void failureOfEveryRankIsReportedOnce() {
        const Run run = start(
            mpirun(), twoRanks() + QStringList{batchExe, QStringLiteral("/no/such.gravproj")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.count(QStringLiteral("Could not open project file /no/such.gravproj")), 1);
    }
};

QTEST_GUILESS_MAIN(TestBatchMpi)
#include "tst_batchmpi.moc"
