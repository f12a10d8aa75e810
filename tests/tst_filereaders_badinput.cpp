// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/observationfilereader.h"
#include "core/files/pointfilereader.h"
#include "core/files/projectfilereader.h"
#include "core/files/projectreadersink.h"
#include "core/model/massitem.h"
#include "core/model/massitemobserver.h"
#include "core/support/console.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>
#include <random>

namespace {
// Deterministic bytes of every value, newlines and tabs included.
QByteArray garbage(int size, unsigned seed) {
    // A fixed seed gives the same bytes on every run and platform, since std::mt19937 is fully
    // specified by the standard.
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

// A sink that only keeps the mass items it is handed, which it owns, and counts log messages;
// every other callback does nothing.
class CountingSink : public ProjectReaderSink, public MassItemObserver {
public:
    void log(const QString&) override { ++messages; }
    void setGravityDisplayUnit(int) override {}
    void setDistanceDisplayUnit(int) override {}
    void setDensityDisplayUnit(int) override {}
    void setMassDisplayUnit(int) override {}
    void applyPendingOffset(const ProjectOffsetRecord&) override {}
    // Items report their changes back to this same object, whose observer callbacks are no-ops.
    MassItemObserver* massItemObserver() override { return this; }
    void addMassItem(std::unique_ptr<MassItem> item) override { items.push_back(std::move(item)); }
    // Every observation set is refused, so a project read never goes on to load set files from
    // disk.
    bool addObservationSet(const QString&, int, int) override { return false; }
    void addCrossSection(const ProjectCrossSectionRecord&) override {}
    void massItemHasChanged(MassItem*) override {}
    void massItemNameHasChanged(MassItem*) override {}

    std::vector<std::unique_ptr<MassItem>> items;
    int messages = 0;
};

// Inputs a fuzzer found, or that a reader must survive: kept as files under
// tests/data/fuzz/any/ and replayed through every reader on every run.
QStringList regressionFiles(const QString& reader) {
    QStringList files;
    // Only plain files directly in the directory are listed; if the directory is missing, the list
    // is empty and no extra rows are added.
    QDirIterator it(QStringLiteral(TELLURIX_TEST_DATA "/fuzz/") + reader, QDir::Files);
    while (it.hasNext())
        files << it.next();
    return files;
}
} // namespace

// Every reader of the core survives malformed, binary and oversized input, and its results
// keep their invariants.
class TestFileReadersBadInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Readers may report a message for each bad line, so console output is dropped to keep
        // large inputs quiet.
        setConsoleSink([](const QString&) {});
    }

    // All four readers are fed the same rows from addInputs.
    void observationFile_data() { addInputs(); }
    void pointFile_data() { addInputs(); }
    void projectFile_data() { addInputs(); }
    void vertexBlock_data() { addInputs(); }

    void observationFile() {
        QFETCH(QByteArray, bytes);
        // The bytes are read from memory through a text stream; no file is involved.
        QTextStream in(bytes);
        ObservationFileContent content =
            ObservationFileReader::readStream(in, [](const QString&) {});
        // The invariant checked afterwards is one measured value per point, still true after
        // conversion to SI.
        ObservationFileReader::convertToSI(content, 1, 1);
        QCOMPARE(content.points.size(), content.empiricalData.size());
    }

    void pointFile() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // An empty path means the bytes could not be written, which fails the row before the
        // reader runs.
        const QString path =
            testsupport::writeBytes(dir.filePath(QStringLiteral("points.txt")), bytes);
        QVERIFY(!path.isEmpty());
        PointFileReader reader(1);
        // Reading must succeed for any file that can be opened: bad lines are counted, not treated
        // as failure.
        QVERIFY(reader.read(path));
        QVERIFY(reader.failedLineCount() >= 0);
    }

    void projectFile() {
        QFETCH(QByteArray, bytes);
        QTextStream in(bytes);
        CountingSink sink;
        ProjectFileReader(sink).read(in);
        QVERIFY(sink.messages >= 0);
    }

    void vertexBlock() {
        QFETCH(QByteArray, bytes);
        QTextStream in(bytes);
        // Lines are fed one at a time until readLineInto reports the end of the stream.
        const auto next = [&in](QString& line) { return in.readLineInto(&line); };
        const std::vector<Point3D> vertices =
            ProjectFileReader::readVertexBlock(next, QStringLiteral("p"), [](const QString&) {});
        for (const Point3D& v : vertices)
            QCOMPARE(v.z, 0.0);
    }

private:
    static void addInputs() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary garbage") << garbage(64 * 1024, 7);
        QTest::newRow("garbage with NULs and CRs")
            << QByteArray("HEADER\r\n\0\0\0MASS\r\r\n\tvertex\t\t\n", 27) + garbage(4096, 11);
        // A 4 MiB line with no newline at all.
        QTest::newRow("one very long line") << QByteArray(4 * 1024 * 1024, 'x');
        QTest::newRow("long line of tabs") << QByteArray(1024 * 1024, '\t');
        QTest::newRow("NaN and infinities")
            << QByteArray("name\nnan\tinf\t-inf\t1e999\n1\t2\t3\tnan\nvertex\tnan\tinf\n");
        QTest::newRow("unterminated prism")
            << QByteArray("HEADER\nMASS\nPolygonPrismItem\tp\ttrue\ttrue\t#fff\t1\t0\t0\t0\t0\n"
                          "vertex\t1\t2\nOBSERVATION SETS\nCROSS SECTIONS\nEND\n");
        QTest::newRow("absurd numbers")
            << QByteArray("HEADER\ndisplayunits\t99999999999\t-7\t2147483647\t-2147483648\n"
                          "offset\t-1\t2147483647\t-2147483648\t1e308\nMASS\n"
                          "SphereItem\ts\ttrue\ttrue\tnot a colour\t1e308\t1e308\t-1e308\t0\t"
                          "-1e308\nCylinderItem\tc\tyes\tno\t#12345\tx\t1\t2\t3\t4\t5\n");
        // Each regression file adds one row, named after the file.
        for (const QString& file : regressionFiles(QStringLiteral("any"))) {
            QFile f(file);
            // A file that cannot be opened fails the data function.
            QVERIFY(f.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << f.readAll();
        }
    }
};

QTEST_GUILESS_MAIN(TestFileReadersBadInput)
#include "tst_filereaders_badinput.moc"
