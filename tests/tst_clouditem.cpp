// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/pointfilereader.h"
#include "core/model/clouditem.h"
#include "core/model/displayunits.h"
#include "core/model/massitemobserver.h"
#include "core/model/sphereitem.h"
#include "core/support/console.h"
#include "core/support/failurereport.h"
#include "tests/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <random>

namespace {
constexpr double G = 6.67408e-11;
constexpr double PI = 3.141592653589793;
const QString parseMessage = QStringLiteral(
    "CloudItem file parse: at lease one line could not be parsed. Some points may not have "
    "been added.");

using testsupport::CountingObserver;

using testsupport::ConsoleCapture;

// A temporary folder holding point files written from byte strings.
struct PointFiles {
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& content) {
        return testsupport::writeBytes(dir.filePath(name), content);
    }
};

const QByteArray twoPoints = "0\t0\t-100\n10\t0\t-100\n";
} // namespace

class TestCloudItem : public QObject {
    Q_OBJECT

private slots:
    void init() { setDistanceUnit(0); }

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
        QCOMPARE(cloud.getGravityEffect(0, 0, -200), -expected); // mirrored below
    }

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
        cloud.setPointMass(sphere.getVolume() * density / lattice.size());
        for (const Point3D& station : {Point3D(0, 0, 0), Point3D(300, 100, -200),
                                       Point3D(-170, 60, -380), Point3D(30, -20, -700)}) {
            const double expected = sphere.getGravityEffect(station.x, station.y, station.z);
            const double g = cloud.getGravityEffect(station.x, station.y, station.z);
            QVERIFY2(std::fabs(g - expected) < 2e-3 * std::fabs(expected),
                     qPrintable(QStringLiteral("%1 vs %2").arg(g).arg(expected)));
        }
    }

    // What each kind of line does to a load: points kept and whether the one message comes.
    void fileContents_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("message");
        QTest::newRow("clean LF") << twoPoints << 2 << false;
        QTest::newRow("clean CR LF") << QByteArray("0\t0\t-100\r\n10\t0\t-100\r\n") << 2 << false;
        QTest::newRow("no final line end") << QByteArray("1\t2\t3") << 1 << false;
        QTest::newRow("blanks and exponents")
            << QByteArray(" 1.5e1 \t-2E-1\t  +3 \n") << 1 << false;
        QTest::newRow("empty file") << QByteArray() << 0 << false;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "1\t2\t3\n")
                                         << 1 << false;
        QTest::newRow("header of words") << QByteArray("x\ty\tz\n1\t2\t3\n4\t5\t6\n") << 2 << true;
        QTest::newRow("trailing tab") << QByteArray("1\t2\t3\t\n4\t5\t6\n") << 1 << true;
        QTest::newRow("two tabs in a row") << QByteArray("1\t\t2\t3\n") << 0 << true;
        QTest::newRow("two fields") << QByteArray("1\t2\n") << 0 << true;
        QTest::newRow("four fields") << QByteArray("1\t2\t3\t4\n") << 0 << true;
        QTest::newRow("blank lines") << QByteArray("\n1\t2\t3\n\n") << 1 << true;
        QTest::newRow("spaces instead of tabs") << QByteArray("1 2 3\n") << 0 << true;
        QTest::newRow("decimal comma") << QByteArray("1,5\t2\t3\n") << 0 << true;
        QTest::newRow("not a number") << QByteArray("nan\t2\t3\n1\t2\t3\n") << 1 << true;
        QTest::newRow("infinity") << QByteArray("1\tinf\t3\n") << 0 << true;
        QTest::newRow("overflow") << QByteArray("1\t2\t1e400\n") << 0 << true;
        QTest::newRow("NUL bytes") << QByteArray("1\t2\t3\0\n", 7) << 0 << true;
        QTest::newRow("many bad lines, one message")
            << QByteArray("a\nb\nc\nd\n1\t1\t1\n") << 1 << true;
    }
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

    void valuesAreReadInFileOrder() {
        PointFiles files;
        PointFileReader reader(0);
        QVERIFY(reader.read(files.write("p.txt", " 1.5e1 \t-2E-1\t  +3 \n7\t8\t9\n")));
        QCOMPARE(reader.points(), (std::vector<Point3D>{Point3D(15, -0.2, 3), Point3D(7, 8, 9)}));
        QCOMPARE(reader.failedLineCount(), 0);
    }

    // A point file in feet places the points at 0.3048 of their numbers and leaves the
    // display unit as it was, whichever it was.
    void feetFile_data() {
        QTest::addColumn<int>("displayUnit");
        QTest::newRow("display in metres") << 0;
        QTest::newRow("display in feet") << 1;
    }
    void feetFile() {
        QFETCH(int, displayUnit);
        setDistanceUnit(displayUnit);
        PointFiles files;
        CloudItem cloud(nullptr);
        cloud.setSourceUnit(1);
        cloud.setSource(files.write("ft.txt", twoPoints));
        QCOMPARE(distanceUnit, displayUnit);
        QCOMPARE(cloud.getSourceUnit(), 1);
        QCOMPARE(cloud.getPoints()[0], Point3D(0, 0, -100 * 0.3048));
        QCOMPARE(cloud.getPoints()[1], Point3D(10 * 0.3048, 0, -100 * 0.3048));
        setDistanceUnit(0);
    }

    void unreadableSource() {
        PointFiles files;
        CountingObserver observer;
        CloudItem cloud(&observer);
        const QString good = files.write("two.txt", twoPoints);
        cloud.setSource(good);
        QCOMPARE(cloud.getSource(), good);
        const int before = observer.changed;

        ConsoleCapture console;
        QVERIFY(!cloud.loadSource(files.dir.filePath("missing.txt")));
        QCOMPARE(cloud.getPoints().size(), size_t(2)); // a failed load changes nothing
        QCOMPARE(observer.changed, before);

        QVERIFY(!cloud.loadSource(files.dir.path())); // a folder is not a point file
        QVERIFY(console.lines.isEmpty());

        // A cloud whose file went missing keeps its points and its source, and says why.
        {
            FailureCollector failures;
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
        cloud.setSource(files.dir.filePath("missing.txt"));
        QCOMPARE(cloud.getSource(), files.dir.filePath("missing.txt"));
        QVERIFY(cloud.getPoints().empty());
        QCOMPARE(failures.failures().size(), size_t(1));
    }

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
        big.reserve(12 * 1000000);
        for (int i = 0; i < 1000000; ++i)
            big += (i % 100 == 0) ? QByteArray("bad line\n")
                                  : QByteArray::number(i % 977) + "\t1\t-2\n";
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
        QCOMPARE(console.lines, QStringList{parseMessage});
        cloud.setSource(files.write("garbage.txt", garbage));
        QCOMPARE(console.lines.size(), 2);
        QVERIFY(cloud.getSource().endsWith(QStringLiteral("garbage.txt")));
        for (const Point3D& p : cloud.getPoints())
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }

    void cloneCopiesEverythingIndependently() {
        PointFiles files;
        CountingObserver observer;
        CloudItem cloud(&observer);
        QCOMPARE(cloud.getTypeName(), QStringLiteral("CloudItem"));
        cloud.setSourceUnit(1);
        QCOMPARE(observer.changed, 0); // the unit waits for the next load
        const QString path = files.write("two.txt", twoPoints);
        cloud.setSource(path);
        cloud.setPointMass(-3);
        cloud.setPosition(Point3D(1, 2, 3));
        const int before = observer.changed;
        std::unique_ptr<CloudItem> copy(cloud.clone());
        QCOMPARE(observer.changed, before);
        QCOMPARE(copy->getSource(), path);
        QCOMPARE(copy->getSourceUnit(), 1);
        QCOMPARE(copy->getPointMass(), -3.0);
        QCOMPARE(copy->getPoints(), cloud.getPoints());
        copy->setPoints({});
        QCOMPARE(cloud.getPoints().size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestCloudItem)
#include "tst_clouditem.moc"
