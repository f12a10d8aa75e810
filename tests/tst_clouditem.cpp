// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/pointfilereader.h"
#include "core/model/clouditem.h"
#include "core/model/displayunits.h"
#include "core/model/massitemobserver.h"
#include "core/model/sphereitem.h"
#include "core/support/console.h"
#include "core/support/failurereport.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {
// Gravitational constant in SI units, used to build expected values from Newton's law.
constexpr double G = 6.67408e-11;
constexpr double PI = 3.141592653589793;
// Compared whole against the captured console lines, so it must match the reader's message
// character for character.
const QString parseMessage = QStringLiteral(
    "CloudItem file parse: at lease one line could not be parsed. Some points may not have "
    "been added.");

using testsupport::CountingObserver;

using testsupport::ConsoleCapture;

// A temporary folder holding point files written from byte strings.
struct PointFiles {
    // The folder and every file written into it are removed when the struct goes out of scope, so
    // each test gets fresh files.
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& content) {
        return testsupport::writeBytes(dir.filePath(name), content);
    }
};

// Two points 100 below the origin, the second 10 along x; several tests derive their expected
// values from these numbers.
const QByteArray twoPoints = "0\t0\t-100\n10\t0\t-100\n";

// The point file as a text stream reads it, line by line, each of exactly three tab-separated
// fields read by QString::toDouble with blanks around it: what the file format means, against
// which the reader's faster ways must give the same bits and count the same failed lines.
struct TextStreamReading {
    // Points from the lines that parsed, in file order.
    std::vector<Point3D> points;
    // Lines that did not give three finite numbers, blank lines included.
    int failed = 0;
};
// Returns an empty reading if the file cannot be opened. Text mode turns CR LF into LF, and
// readLineInto drops the line end. A line fails unless splitting on tabs gives exactly three
// fields, each of which trims and converts to a finite double. For example "1\t2\n" gives two
// fields, and "1\t\t2\t3" gives four, so both count as failed.
TextStreamReading readThroughTextStream(const QString& path) {
    TextStreamReading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return reading;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        double v[3];
        bool ok = fields.size() == 3;
        for (int k = 0; ok && k < 3; ++k) {
            v[k] = fields[k].trimmed().toDouble(&ok);
            ok = ok && std::isfinite(v[k]);
        }
        if (ok)
            reading.points.emplace_back(v[0], v[1], v[2]);
        else
            ++reading.failed;
    }
    return reading;
}

// Compares representations rather than values, so -0.0 and 0.0 differ and a last-bit rounding
// difference is caught.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares a reading with the text stream's, naming the first point that differs.
void compareWithTextStream(const QString& path) {
    // The failed-line count is checked first, then the point count, and only then each coordinate
    // bit for bit.
    PointFileReader reader(0);
    QVERIFY(reader.read(path));
    const TextStreamReading expected = readThroughTextStream(path);
    QCOMPARE(reader.failedLineCount(), expected.failed);
    QCOMPARE(reader.points().size(), expected.points.size());
    for (size_t i = 0; i < expected.points.size(); ++i) {
        const Point3D& a = reader.points()[i];
        const Point3D& b = expected.points[i];
        if (!sameBits(a.x, b.x) || !sameBits(a.y, b.y) || !sameBits(a.z, b.z))
            QFAIL(qPrintable(QStringLiteral("point %1: %2 %3 %4 instead of %5 %6 %7")
                                 .arg(i)
                                 .arg(a.x, 0, 'g', 17)
                                 .arg(a.y, 0, 'g', 17)
                                 .arg(a.z, 0, 'g', 17)
                                 .arg(b.x, 0, 'g', 17)
                                 .arg(b.y, 0, 'g', 17)
                                 .arg(b.z, 0, 'g', 17)));
    }
}
} // namespace

class TestCloudItem : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot, so a unit set by one test cannot leak into the next.
    void init() { setDistanceUnit(0); }

    // The first point lies straight below at r = 100, giving G*1000*100/100^3. The second lies at
    // r^2 = 10100 with the same depth of 100. Their sum is about 1.3249e-11, and times 1e13 that
    // rounds to 132.
    void twoPointExample() {
        PointFiles files;
        CloudItem cloud(nullptr);
        cloud.setSource(files.write("two.txt", twoPoints));
        cloud.setPointMass(1000);
        const double expected =
            G * 1000 * 100 / 1e6 + G * 1000 * 100 / std::pow(100.0 * 100 + 10 * 10, 1.5);
        const double g = cloud.getGravityEffect(0, 0, 0);
        QCOMPARE(g, expected);
        QCOMPARE(qRound(g * 1e13), 132);                         // about 1.32e-11 m/s^2
        // The station at z = -200 mirrors z = 0 across the points' depth, so only the sign of the
        // vertical offset changes.
        QCOMPARE(cloud.getGravityEffect(0, 0, -200), -expected); // mirrored below
    }

    // Each point is offset by the position, so (0,0,0) lands exactly on the station. That point
    // adds nothing, since the expected value holds only the other point, 100 straight below.
    void stationOnAPointSkipsIt() {
        CloudItem cloud(nullptr);
        cloud.setPoints({Point3D(0, 0, -100), Point3D(0, 0, 0)});
        cloud.setPosition(Point3D(5, 5, 5));
        cloud.setPointMass(1000);
        QCOMPARE(cloud.getGravityEffect(5, 5, 5), G * 1000 * 100 / 1e6);
    }

    // Each point carries its share of a sphere's mass: outside, the lattice acts as the
    // sphere.
    void denseCloudActsAsASphere() {
        // Keeps the lattice nodes that fall inside the sphere's radius, at 10 spacing.
        const double radius = 100, density = 2500, spacing = 10;
        std::vector<Point3D> lattice;
        for (double x = -radius; x <= radius; x += spacing)
            for (double y = -radius; y <= radius; y += spacing)
                for (double z = -radius; z <= radius; z += spacing)
                    if (x * x + y * y + z * z <= radius * radius)
                        lattice.emplace_back(x, y, z);
        SphereItem sphere(nullptr);
        sphere.setRadius(radius);
        sphere.setDensity(density);
        sphere.setPosition(Point3D(30, -20, -400));
        CloudItem cloud(nullptr);
        cloud.setPoints(lattice);
        cloud.setPosition(sphere.getPosition());
        // Splits the sphere's whole mass evenly over the nodes, so the cloud and the sphere have
        // equal total mass.
        cloud.setPointMass(sphere.getVolume() * density / lattice.size());
        // Every station lies outside the sphere, at roughly 401, 357, 216 and 300 from its centre,
        // where a point lattice can match a solid sphere.
        for (const Point3D& station : {Point3D(0, 0, 0), Point3D(300, 100, -200),
                                       Point3D(-170, 60, -380), Point3D(30, -20, -700)}) {
            const double expected = sphere.getGravityEffect(station.x, station.y, station.z);
            const double g = cloud.getGravityEffect(station.x, station.y, station.z);
            // A tolerance of 0.2 percent of the sphere's value allows for the lattice's coarse
            // edge.
            QVERIFY2(std::fabs(g - expected) < 2e-3 * std::fabs(expected),
                     qPrintable(QStringLiteral("%1 vs %2").arg(g).arg(expected)));
        }
    }

    // What each kind of line does to a load: points kept and whether the one message comes.
    void fileContents_data() {
        // Raw bytes of the file, how many points must survive, and whether the parse message must
        // appear.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("message");
        QTest::newRow("clean LF") << twoPoints << 2 << false;
        QTest::newRow("clean CR LF") << QByteArray("0\t0\t-100\r\n10\t0\t-100\r\n") << 2 << false;
        QTest::newRow("no final line end") << QByteArray("1\t2\t3") << 1 << false;
        QTest::newRow("blanks and exponents")
            << QByteArray(" 1.5e1 \t-2E-1\t  +3 \n") << 1 << false;
        QTest::newRow("empty file") << QByteArray() << 0 << false;
        // The UTF-8 byte order mark does not make the first line fail.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "1\t2\t3\n")
                                         << 1 << false;
        // The header counts as a failed line, yet the numeric lines after it still load.
        QTest::newRow("header of words") << QByteArray("x\ty\tz\n1\t2\t3\n4\t5\t6\n") << 2 << true;
        QTest::newRow("trailing tab") << QByteArray("1\t2\t3\t\n4\t5\t6\n") << 1 << true;
        QTest::newRow("two tabs in a row") << QByteArray("1\t\t2\t3\n") << 0 << true;
        QTest::newRow("two fields") << QByteArray("1\t2\n") << 0 << true;
        QTest::newRow("four fields") << QByteArray("1\t2\t3\t4\n") << 0 << true;
        // Empty lines count as failed lines and trigger the message.
        QTest::newRow("blank lines") << QByteArray("\n1\t2\t3\n\n") << 1 << true;
        QTest::newRow("spaces instead of tabs") << QByteArray("1 2 3\n") << 0 << true;
        QTest::newRow("decimal comma") << QByteArray("1,5\t2\t3\n") << 0 << true;
        // nan is rejected because only finite values are kept, and the next line still loads.
        QTest::newRow("not a number") << QByteArray("nan\t2\t3\n1\t2\t3\n") << 1 << true;
        QTest::newRow("infinity") << QByteArray("1\tinf\t3\n") << 0 << true;
        QTest::newRow("overflow") << QByteArray("1\t2\t1e400\n") << 0 << true;
        // The explicit length keeps the NUL byte, which a C-string constructor would treat as the
        // end of the data.
        QTest::newRow("NUL bytes") << QByteArray("1\t2\t3\0\n", 7) << 0 << true;
        // Four bad lines still produce a single message.
        QTest::newRow("many bad lines, one message")
            << QByteArray("a\nb\nc\nd\n1\t1\t1\n") << 1 << true;
    }
    // A load that skips lines still reports success. The observer hears exactly one change per
    // load, and no kept coordinate is infinite or nan.
    void fileContents() {
        QFETCH(QByteArray, content);
        QFETCH(int, points);
        QFETCH(bool, message);
        PointFiles files;
        CountingObserver observer;
        CloudItem cloud(&observer);
        ConsoleCapture console;
        QVERIFY(cloud.loadSource(files.write("p.txt", content)));
        QCOMPARE(int(cloud.getPoints().size()), points);
        QCOMPARE(console.lines, message ? QStringList{parseMessage} : QStringList());
        QCOMPARE(observer.changed, 1);
        for (const Point3D& p : cloud.getPoints())
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }

    // Lines a fast reading of the bytes could get wrong: every one must come out as the text
    // stream reads it, to the bit, and fail where it fails.
    void bytesReadAsTextStreamReads_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("CR LF and a last line without end")
            << QByteArray("1\t2\t3\r\n-4.5\t5e2\t6E-2\r\n7\t8\t9");
        // Whatever the text stream makes of a CR that is not followed by LF is the reference.
        QTest::newRow("lone CR inside a line") << QByteArray("1\t2\r\t3\n1\r2\t3\t4\n");
        QTest::newRow("signs") << QByteArray("+1\t-2\t-0\n-.5\t+.5\t-0.0\n1e+2\t1e-2\t-1E+02\n");
        // Covers the largest double, the smallest normal and subnormal values, values that
        // underflow to zero, an overflow to infinity, and exponents with leading zeros.
        QTest::newRow("exponents at the edges")
            << QByteArray("1e308\t1.7976931348623157e308\t2.2250738585072014e-308\n"
                          "4.9e-324\t1e-310\t2.4703282292062328e-324\n"
                          "1e-400\t1\t1\n1e309\t1\t1\n1e0001\t1e1\t1e-0\n");
        QTest::newRow("digits past a double's precision") << QByteArray(
            "0.1000000000000000055511151231257827021181583404541015625\t"
            "9007199254740993\t"
            "2.50000000000000000000000000000000000000000000000000000000000000001\n"
            "123456789012345678901234567890\t0.30000000000000004\t1.00000000000000011\n");
        QTest::newRow("forms of the general reader")
            << QByteArray("1.\t.5\t5\n0x10\t1\t1\n 1\t2 \t 3 \n1\t\t2\n\t1\t2\n00012\t-007\t0.0\n");
        QTest::newRow("comments, words and blank lines")
            << QByteArray("# x y z\n\nx\ty\tz\n1\t2\t3\n\n  \n// end\n");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "1\t2\t3\n4\t5\t6\n");
        QTest::newRow("UTF-8 blanks and stray bytes")
            << QByteArray("\xC2\xA0"
                          "1\t2\t3\n1\xE2\x80\x83\t2\t3\n\xFF\t1\t1\n1\t2\t3\xC3\n");
        // UTF-16 text with embedded NULs. The length is given because of the NUL bytes.
        QTest::newRow("UTF-16 file") << QByteArray("\xFF\xFE"
                                                   "1\0\t\0"
                                                   "2\0\t\0"
                                                   "3\0\n\0",
                                                   12);
        // The length of 14 keeps every NUL, including the ones on the line between the two numeric
        // lines.
        QTest::newRow("NUL bytes") << QByteArray("1\t2\t3\0\n\0\n5\t6\t7\n", 14);
    }
    void bytesReadAsTextStreamReads() {
        QFETCH(QByteArray, content);
        PointFiles files;
        compareWithTextStream(files.write("p.txt", content));
    }

    // Random numbers written in every plain and unusual form, over several read blocks.
    void manyNumbersReadAsTextStreamReads() {
        // A fixed seed makes the content the same on every run, so a failing point can be
        // reproduced.
        std::mt19937_64 random(3);
        QByteArray content;
        for (int line = 0; line < 120000; ++line) {
            for (int k = 0; k < 3; ++k) {
                double value;
                do {
                    // Random bit patterns reach every exponent, subnormals included. Infinities
                    // and nans are drawn again.
                    const std::uint64_t bits = random();
                    std::memcpy(&value, &bits, sizeof value);
                } while (!std::isfinite(value));
                // The six forms are: 17 significant digits, fixed with three decimals, scientific
                // with 0 to 19 digits, integers of varied size, a leading plus sign, and powers of
                // two.
                const int form = static_cast<int>(random() % 6);
                if (form == 0)
                    content += QByteArray::number(value, 'g', 17);
                else if (form == 1)
                    content += QByteArray::number(
                        static_cast<double>(random() % 2000000) / 1000 - 1000, 'f', 3);
                else if (form == 2)
                    content += QByteArray::number(value, 'e', static_cast<int>(random() % 20));
                else if (form == 3)
                    content += QByteArray::number(static_cast<qint64>(random() >> (random() % 64)));
                else if (form == 4)
                    content += "+" + QByteArray::number(static_cast<double>(random() % 1000) / 8);
                else
                    content += QByteArray::number(
                        std::ldexp(1.0, static_cast<int>(random() % 2100) - 1075), 'g', 16);
                // Tabs separate the three values and a newline ends each line, so every line has
                // exactly three fields.
                content += k < 2 ? '\t' : '\n';
            }
        }
        PointFiles files;
        compareWithTextStream(files.write("many.txt", content));
    }

    void valuesAreReadInFileOrder() {
        PointFiles files;
        PointFileReader reader(0);
        // Surrounding blanks, exponents in either case and a plus sign are accepted and give no
        // failed lines.
        QVERIFY(reader.read(files.write("p.txt", " 1.5e1 \t-2E-1\t  +3 \n7\t8\t9\n")));
        QCOMPARE(reader.points(), (std::vector<Point3D>{Point3D(15, -0.2, 3), Point3D(7, 8, 9)}));
        QCOMPARE(reader.failedLineCount(), 0);
    }

    // A point file in feet places the points at 0.3048 of their numbers and leaves the
    // display unit as it was, whichever it was.
    void feetFile_data() {
        // Row names give 0 as metres and 1 as feet.
        QTest::addColumn<int>("displayUnit");
        QTest::newRow("display in metres") << 0;
        QTest::newRow("display in feet") << 1;
    }
    void feetFile() {
        QFETCH(int, displayUnit);
        setDistanceUnit(displayUnit);
        PointFiles files;
        CloudItem cloud(nullptr);
        // The unit is set before the load, so the load scales the numbers by 0.3048.
        cloud.setSourceUnit(1);
        cloud.setSource(files.write("ft.txt", twoPoints));
        // Loading a feet file must not change the global display unit.
        QCOMPARE(distanceUnit, displayUnit);
        QCOMPARE(cloud.getSourceUnit(), 1);
        QCOMPARE(cloud.getPoints()[0], Point3D(0, 0, -100 * 0.3048));
        QCOMPARE(cloud.getPoints()[1], Point3D(10 * 0.3048, 0, -100 * 0.3048));
        // Restores metres for the slots that follow.
        setDistanceUnit(0);
    }

    void unreadableSource() {
        PointFiles files;
        CountingObserver observer;
        CloudItem cloud(&observer);
        const QString good = files.write("two.txt", twoPoints);
        cloud.setSource(good);
        QCOMPARE(cloud.getSource(), good);
        // Counts notifications after the good load, so later failures can be shown to add none.
        const int before = observer.changed;

        ConsoleCapture console;
        // A missing file returns false and leaves the points and the observer untouched.
        QVERIFY(!cloud.loadSource(files.dir.filePath("missing.txt")));
        QCOMPARE(cloud.getPoints().size(), size_t(2)); // a failed load changes nothing
        QCOMPARE(observer.changed, before);

        QVERIFY(!cloud.loadSource(files.dir.path())); // a folder is not a point file
        // Neither failed loadSource call writes to the console.
        QVERIFY(console.lines.isEmpty());

        // A cloud whose file went missing keeps its points and its source, and says why.
        {
            // Collects failure reports made within this block.
            FailureCollector failures;
            // setSource with an unreadable path keeps the old source and its two points. It makes
            // one report, naming the file and the kept point count, and one console line.
            cloud.setSource(files.dir.filePath("missing.txt"));
            QCOMPARE(cloud.getSource(), good);
            QCOMPARE(cloud.getPoints().size(), size_t(2));
            QCOMPARE(observer.changed, before);
            QCOMPARE(failures.failures().size(), size_t(1));
            QVERIFY(failures.failures()[0].what.contains(QStringLiteral("missing.txt")));
            QVERIFY(failures.failures()[0].what.contains(QStringLiteral("keeps its 2 points")));
            QCOMPARE(console.lines.size(), 1);
        }

        // The marker empties the cloud on purpose, without a word.
        cloud.setSource(QStringLiteral("[invalid source]"));
        QCOMPARE(cloud.getSource(), QStringLiteral("[invalid source]"));
        QVERIFY(cloud.getPoints().empty());
        QCOMPARE(observer.changed, before + 1);
        QCOMPARE(console.lines.size(), 1);
        QCOMPARE(cloud.getGravityEffect(0, 0, 0), 0.0);

        // A cloud without points that cannot load keeps the path it was given, so that a save
        // does not write the marker over it; the user is told.
        FailureCollector failures;
        // With no points to protect, the unreadable path becomes the source.
        cloud.setSource(files.dir.filePath("missing.txt"));
        QCOMPARE(cloud.getSource(), files.dir.filePath("missing.txt"));
        QVERIFY(cloud.getPoints().empty());
        QCOMPARE(failures.failures().size(), size_t(1));
    }

    // The relative path is resolved against the current folder at the time of setSource, so the
    // folder can be restored right after. The source stays stored exactly as given.
    void relativeSourceResolvesAgainstCurrentFolder() {
        PointFiles files;
        QDir(files.dir.path()).mkdir(QStringLiteral("clouds"));
        files.write(QStringLiteral("clouds/two.txt"), twoPoints);
        const QString saved = QDir::currentPath();
        QDir::setCurrent(files.dir.path());
        CloudItem cloud(nullptr);
        cloud.setSource(QStringLiteral("clouds/two.txt"));
        QDir::setCurrent(saved);
        QCOMPARE(cloud.getSource(), QStringLiteral("clouds/two.txt"));
        QCOMPARE(cloud.getPoints().size(), size_t(2));
    }

    // Big and hostile files load without crash or hang; the message still comes once.
    void millionLinesAndGarbage() {
        PointFiles files;
        QByteArray big;
        // Reserving about 12 MB up front avoids repeated growth while appending a million lines.
        big.reserve(12 * 1000000);
        // Every hundredth line is bad, giving 10,000 failed lines and 990,000 points.
        for (int i = 0; i < 1000000; ++i)
            big += (i % 100 == 0) ? QByteArray("bad line\n")
                                  : QByteArray::number(i % 977) + "\t1\t-2\n";
        // One MiB of seeded random bytes, identical on every run.
        std::mt19937 random(7);
        QByteArray garbage(1 << 20, '\0');
        for (char& c : garbage)
            c = static_cast<char>(random() & 0xff);

        ConsoleCapture console;
        CloudItem cloud(nullptr);
        QElapsedTimer timer;
        timer.start();
        cloud.setSource(files.write("big.txt", big));
        QCOMPARE(cloud.getPoints().size(), size_t(990000));
        // Ten thousand bad lines still produce one message.
        QCOMPARE(console.lines, QStringList{parseMessage});
        cloud.setSource(files.write("garbage.txt", garbage));
        // The garbage file brings exactly one more message, and it becomes the source.
        QCOMPARE(console.lines.size(), 2);
        QVERIFY(cloud.getSource().endsWith(QStringLiteral("garbage.txt")));
        for (const Point3D& p : cloud.getPoints())
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // The whole test, both loads included, must finish within 60 seconds.
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }

    void cloneCopiesEverythingIndependently() {
        PointFiles files;
        CountingObserver observer;
        CloudItem cloud(&observer);
        QCOMPARE(cloud.getTypeName(), QStringLiteral("CloudItem"));
        cloud.setSourceUnit(1);
        // Setting the source unit alone does not notify; it takes effect at the next load.
        QCOMPARE(observer.changed, 0); // the unit waits for the next load
        const QString path = files.write("two.txt", twoPoints);
        cloud.setSource(path);
        // A negative point mass is accepted and copied unchanged.
        cloud.setPointMass(-3);
        cloud.setPosition(Point3D(1, 2, 3));
        const int before = observer.changed;
        std::unique_ptr<CloudItem> copy(cloud.clone());
        // Cloning does not notify the original's observer.
        QCOMPARE(observer.changed, before);
        QCOMPARE(copy->getSource(), path);
        QCOMPARE(copy->getSourceUnit(), 1);
        QCOMPARE(copy->getPointMass(), -3.0);
        QCOMPARE(copy->getPoints(), cloud.getPoints());
        // Clearing the copy's points leaves the original's two points, so the two do not share
        // storage.
        copy->setPoints({});
        QCOMPARE(cloud.getPoints().size(), size_t(2));
    }
};

// Creates a main that runs every private slot without a GUI application.
QTEST_GUILESS_MAIN(TestCloudItem)
#include "tst_clouditem.moc"
