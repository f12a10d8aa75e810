// SPDX-License-Identifier: GPL-3.0-or-later

// oneTBB before Qt: Qt's emit keyword would break oneTBB's headers.
#include <tbb/global_control.h>

#include "core/files/observationfilereader.h"
#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "core/support/console.h"
#include "tests/testsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

namespace {
// The folder holding the sample observation files, given to the build as TELLURIX_TEST_DATA.
const QString dataDir = QStringLiteral(TELLURIX_TEST_DATA);

// The message reported after a line that does not split into exactly four tab-separated fields.
const QString fourExpected =
    QStringLiteral("\tObservationSet read from file: 4 data expected. Line skipped.");

// Multi-argument arg fills all three fields in one pass, so a field holding %1 or %2 is left as it
// is, as the placeholders row checks.
QString badPoint(const QString& x, const QString& y, const QString& z) {
    return QStringLiteral("\tObservationSet read from file: \"%1 %2 %3\" Not all point "
                          "components could be converted to double.")
        .arg(x, y, z);
}

QString badGravity(const QString& g) {
    return QStringLiteral("\tObservationSet read from file: empirical gravity value \"%1\" could "
                          "not be converted to double.")
        .arg(g);
}

// Collects every line the reader reports, echoes and messages alike, in order. The sink captures
// this, so the Capture must outlive the reading.
struct Capture {
    QStringList lines;
    ObservationFileReader::LineSink sink() {
        return [this](const QString& line) { lines << line; };
    }
};

// Reads decoded text through readStream, which, unlike readFile, reports no "Reading…" header
// line. The copy exists because a QTextStream needs a non-const QString.
ObservationFileContent parseText(const QString& text, Capture& capture) {
    QString copy = text;
    QTextStream in(&copy, QIODevice::ReadOnly);
    return ObservationFileReader::readStream(in, capture.sink());
}
} // namespace

class TestObservationFileReader : public QObject {
    Q_OBJECT

private slots:
    // One station line after a name line: the messages that follow its echo, and what it adds.
    void stationLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("gravity");

        const double none = NODATA_VALUE;
        QTest::newRow("valid") << "1\t2\t3\t4.5" << QStringList() << 1 << 4.5;
        // An upper-case exponent and explicit signs are accepted: -4.5E-2 is −0.045.
        QTest::newRow("exponent and sign")
            << "1e3\t-2\t+3\t-4.5E-2" << QStringList() << 1 << -0.045;
        QTest::newRow("no data marker") << "1\t2\t3\t-999999" << QStringList() << 1 << none;
        QTest::newRow("blanks around numbers are accepted")
            << " 1 \t2\t3\t 4 " << QStringList() << 1 << 4.0;
        QTest::newRow("three fields") << "1\t2\t3" << QStringList{fourExpected} << 0 << none;
        // A trailing tab adds an empty fifth field, so the line is not a station.
        QTest::newRow("trailing tab makes five fields")
            << "1\t2\t3\t4\t" << QStringList{fourExpected} << 0 << none;
        QTest::newRow("blanks instead of tabs")
            << "1 2 3 4" << QStringList{fourExpected} << 0 << none;
        QTest::newRow("empty line") << "" << QStringList{fourExpected} << 0 << none;
        // Tab separation keeps empty fields, so the y coordinate is the empty string.
        QTest::newRow("double tab keeps an empty field")
            << "1\t\t3\t4" << QStringList{badPoint("1", "", "3")} << 0 << none;
        QTest::newRow("word in a coordinate")
            << "1\tnorth\t3\t4" << QStringList{badPoint("1", "north", "3")} << 0 << none;
        QTest::newRow("comma decimal")
            << "1,5\t2\t3\t4" << QStringList{badPoint("1,5", "2", "3")} << 0 << none;
        // An unreadable gravity value does not drop the station; it keeps it with the no-data
        // value.
        QTest::newRow("word as gravity keeps the station without a value")
            << "1\t2\t3\tabc" << QStringList{badGravity("abc")} << 1 << none;
        QTest::newRow("empty gravity field")
            << "1\t2\t3\t" << QStringList{badGravity("")} << 1 << none;
        // Both messages appear, in that order, and no station is added.
        QTest::newRow("both unreadable")
            << "a\tb\tc\td" << QStringList{badPoint("a", "b", "c"), badGravity("d")} << 0 << none;
        QTest::newRow("placeholders in a field are not expanded")
            << "%2\t%1\t3\t4" << QStringList{badPoint("%2", "%1", "3")} << 0 << none;
        QTest::newRow("nan coordinate")
            << "nan\t0\t0\t1" << QStringList{badPoint("nan", "0", "0")} << 0 << none;
        QTest::newRow("infinite gravity")
            << "0\t0\t0\tinf" << QStringList{badGravity("inf")} << 1 << none;
        QTest::newRow("overflowing coordinate")
            << "1e999\t0\t0\t1" << QStringList{badPoint("1e999", "0", "0")} << 0 << none;
    }
    void stationLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, messages);
        QFETCH(int, points);
        QFETCH(double, gravity);

        Capture capture;
        // The first line is always the name. The reader echoes each line before the messages about
        // it.
        const ObservationFileContent content = parseText("Name\n" + line + "\n", capture);
        QCOMPARE(capture.lines, QStringList({"Name", line}) + messages);
        QCOMPARE(int(content.points.size()), points);
        // One gravity value per station, whatever happened to the line.
        QCOMPARE(content.empiricalData.size(), content.points.size());
        if (points == 1)
            QCOMPARE(content.empiricalData.front(), gravity);
        // What the user is told: a line without a station was skipped, a station whose value
        // could not be read has none.
        QCOMPARE(content.skippedLines, points == 0 ? 1 : 0);
        // section('\t', 3) is the fourth field. A station counts as without value only when its
        // gravity message was reported and the station was kept; in the both-unreadable row the
        // message is there but no station is.
        QCOMPARE(content.stationsWithoutValue,
                 messages.contains(badGravity(line.section('\t', 3))) && points == 1 ? 1 : 0);
    }

    // A realistic file with every kind of bad line between good ones: the echo keeps file
    // order, each message sits right under its line, and reading goes on to the end.
    void mixedFileEchoesInOrder() {
        Capture capture;
        const ObservationFileContent content =
            ObservationFileReader::readFile(dataDir + "/obs_mixed.txt", capture.sink());
        const QString path = dataDir + "/obs_mixed.txt";
        const QStringList expected{"Reading Observation Set from file " + path + " ...",
                                   "Survey\twith\ttabs 1",
                                   "0\t0\t0\t1.0",
                                   "10\t0\t0",
                                   fourExpected,
                                   "",
                                   fourExpected,
                                   "20 0 0 3",
                                   fourExpected,
                                   "30\t0\t0\t4\t",
                                   fourExpected,
                                   "x\t0\t0\t5",
                                   badPoint("x", "0", "0"),
                                   "40\t0\t0\tabc",
                                   badGravity("abc"),
                                   "50\t0\t0\t6"};
        QCOMPARE(capture.lines, expected);
        QCOMPARE(content.name, QStringLiteral("Survey\twith\ttabs 1"));
        QCOMPARE(int(content.points.size()), 3);
        QCOMPARE(content.empiricalData, (std::vector<double>{1.0, NODATA_VALUE, 6.0}));
        QCOMPARE(content.points[1], Point3D(40, 0, 0));
        QCOMPARE(content.points[2], Point3D(50, 0, 0));
        // The skipped lines are the three-field one, the empty one, the blank-separated one, the
        // five-field one and the one with x.
        QCOMPARE(content.skippedLines, 5);
        QCOMPARE(content.stationsWithoutValue, 1);
        // Tabs in the name are blanks, not control characters: such files have always read.
        QVERIFY(content.nameIsText);
    }

    void wholeFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("linesLogged");

        // linesLogged counts the header, the name line and one echo per station: 1 + 1 + 2 = 4.
        QTest::newRow("example") << "obs_line_a.txt" << true << "Line A north" << 2 << 4;
        QTest::newRow("crlf") << "obs_crlf.txt" << true << "Crlf line" << 2 << 4;
        QTest::newRow("only a name line") << "obs_only_name.txt" << true << "Only a name" << 0 << 2;
        // An empty file logs only the header; a missing one logs the header and the could-not-open
        // line.
        QTest::newRow("empty") << "obs_empty.txt" << true << "" << 0 << 1;
        QTest::newRow("missing") << "no_such_file.txt" << false << "" << 0 << 2;
    }
    void wholeFiles() {
        QFETCH(QString, file);
        QFETCH(bool, opened);
        QFETCH(QString, name);
        QFETCH(int, points);
        QFETCH(int, linesLogged);

        const QString path = dataDir + "/" + file;
        Capture capture;
        const ObservationFileContent content =
            ObservationFileReader::readFile(path, capture.sink());
        QCOMPARE(content.opened, opened);
        QCOMPARE(content.name, name);
        QCOMPARE(int(content.points.size()), points);
        QCOMPARE(content.empiricalData.size(), content.points.size());
        QCOMPARE(capture.lines.size(), linesLogged);
        QCOMPARE(capture.lines.first(), "Reading Observation Set from file " + path + " ...");
        if (!opened)
            QCOMPARE(capture.lines.last(), "Observation Set file could not be opened: " + path);
        // No echoed line may keep a carriage return, including those from the CRLF file.
        for (const QString& line : capture.lines)
            QVERIFY2(!line.contains('\r'), qPrintable(line));
    }

    // Files saved by spreadsheet tools often start with a byte order mark; it is not part of
    // the name, and the stations after it still read.
    void byteOrderMarks_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("Marked\n1\t2\t3\t4\n");
        // The UTF-8 byte order mark followed by the text as UTF-8.
        QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QByteArray utf16("\xFF\xFE");
        for (const QChar c : text)
            utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
        QTest::newRow("utf-16 little endian") << utf16;
    }
    void byteOrderMarks() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = testsupport::writeBytes(dir.filePath("bom.txt"), bytes);
        QVERIFY(!path.isEmpty());
        Capture capture;
        const ObservationFileContent content =
            ObservationFileReader::readFile(path, capture.sink());
        QCOMPARE(content.name, QStringLiteral("Marked"));
        QCOMPARE(int(content.points.size()), 1);
        QCOMPARE(content.empiricalData.front(), 4.0);
    }

    // Although this first line would parse as a station, it is the name, so only 5 6 7 8 becomes a
    // station.
    void firstLineIsTheNameEvenWhenNumeric() {
        Capture capture;
        const ObservationFileContent content = parseText("1\t2\t3\t4\n5\t6\t7\t8\n", capture);
        QCOMPARE(content.name, QStringLiteral("1\t2\t3\t4"));
        QCOMPARE(int(content.points.size()), 1);
        QCOMPARE(content.points[0], Point3D(5, 6, 7));
    }

    void conversionUsesFileUnitsAndRestoresDisplayUnits_data() {
        QTest::addColumn<int>("gravityCode");
        QTest::addColumn<int>("distanceCode");
        QTest::addColumn<double>("distanceFactor");
        QTest::addColumn<double>("gravityFactor");
        // Code 0 is SI for both units. A distance code of 1 multiplies by 0.3048, and a gravity
        // code of 1 by 1e-5.
        QTest::newRow("SI") << 0 << 0 << 1.0 << 1.0;
        QTest::newRow("feet and mGal") << 1 << 1 << 0.3048 << 0.00001;
        QTest::newRow("feet and m/s^2") << 0 << 1 << 0.3048 << 1.0;
    }
    void conversionUsesFileUnitsAndRestoresDisplayUnits() {
        QFETCH(int, gravityCode);
        QFETCH(int, distanceCode);
        QFETCH(double, distanceFactor);
        QFETCH(double, gravityFactor);

        // The display units are set to non-matching values so the closing checks show that
        // convertToSI leaves them as found.
        setDistanceUnit(0);
        setGravityUnit(1);
        Capture capture;
        ObservationFileContent content =
            ObservationFileReader::readFile(dataDir + "/obs_feet_mgal.txt", capture.sink());
        ObservationFileReader::convertToSI(content, gravityCode, distanceCode);
        QCOMPARE(content.points[0],
                 Point3D(10 * distanceFactor, 20 * distanceFactor, -5 * distanceFactor));
        QCOMPARE(content.empiricalData[0], 1 * gravityFactor);
        // No-data values are not multiplied by the gravity factor.
        QCOMPARE(content.empiricalData[1], NODATA_VALUE);
        QCOMPARE(distanceUnit, 0);
        QCOMPARE(gravityUnit, 1);
    }

    // Garbage must neither crash nor hang, and whatever comes out is consistent.
    void binaryGarbage() {
        // A fixed seed makes the 1 MiB of bytes the same on every run.
        std::mt19937 random(7);
        QByteArray bytes(1 << 20, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random() & 0xff);
        QTemporaryDir dir;
        const QString path = testsupport::writeBytes(dir.filePath("garbage.bin"), bytes);
        QVERIFY(!path.isEmpty());

        Capture capture;
        const ObservationFileContent content =
            ObservationFileReader::readFile(path, capture.sink());
        QVERIFY(content.opened);
        QCOMPARE(content.empiricalData.size(), content.points.size());
        // More than the header and the name line must have been reported.
        QVERIFY(capture.lines.size() > 2);
    }

    void veryLongLines() {
        const QString longField(4 << 20, QLatin1Char('7'));
        // 200000 tabs make 200001 empty fields.
        const QString manyTabs(200000, QLatin1Char('\t'));
        Capture capture;
        const ObservationFileContent content = parseText(
            "Long\n" + longField + "\n" + manyTabs + "\n1\t2\t3\t" + longField + "\n", capture);
        QCOMPARE(capture.lines.size(), 1 + 2 * 3);
        QCOMPARE(capture.lines[2], fourExpected);
        QCOMPARE(capture.lines[4], fourExpected);
        // A 4-million-digit number overflows to infinity and is refused.
        QCOMPARE(capture.lines[6], badGravity(longField));
        QCOMPARE(int(content.points.size()), 1);
        QCOMPARE(content.empiricalData.front(), NODATA_VALUE);
    }

    void millionStations() {
        QTemporaryDir dir;
        const QString path = dir.filePath("million.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
            QTextStream out(&file);
            out << "A million stations\n";
            for (int i = 0; i < 1000000; ++i)
                out << i << '\t' << (i % 1000) << "\t-1.5\t" << (i % 7) * 0.25 << '\n';
        }
        long long lines = 0;
        QElapsedTimer timer;
        timer.start();
        const ObservationFileContent content =
            ObservationFileReader::readFile(path, [&lines](const QString&) { ++lines; });
        const qint64 ms = timer.elapsed();
        qInfo("read 1000000 stations in %lld ms", ms);
        QCOMPARE(int(content.points.size()), 1000000);
        QCOMPARE(content.empiricalData.size(), content.points.size());
        QCOMPARE(lines, 1000002LL);
        QCOMPARE(content.points.back(), Point3D(999999, 999, -1.5));
        // A generous bound on one million lines that a reading whose cost grows faster than the
        // line count would exceed.
        QVERIFY2(ms < 30000, "reading must stay linear");
    }

    // Lines of a block are read on all cores: stations, skipped lines and messages must still
    // come as one core reads them, in file order, with bad lines anywhere in the blocks.
    void readOnAllCoresAsOnOne() {
        QTemporaryDir dir;
        const QString path = dir.filePath("blocks.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            std::mt19937 random(17);
            QByteArray text = "Blocks\n";
            for (int i = 0; i < 150000; ++i) {
                // Cases 0, 1 and 2 each make a line with a message, about three lines in 500,
                // roughly 900 in all, hence the check for more than 500 captured lines. Case 3 has
                // a leading blank and +1, which still read as a station.
                switch (random() % 500) {
                case 0:
                    text += "x\t0\t0\t5\n";
                    break;
                case 1:
                    text += QByteArray::number(i) + "\t0\t0\tabc\n";
                    break;
                case 2:
                    text += "\n";
                    break;
                case 3:
                    text += " " + QByteArray::number(i) + "\t+1\t0\t1e2\n";
                    break;
                default:
                    text += QByteArray::number(i * 0.37, 'g', 12) + '\t' +
                            QByteArray::number(static_cast<int>(random() % 1000)) + "\t-1.5\t" +
                            QByteArray::number((i % 7) * 0.25e-3, 'g', 15) + '\n';
                }
            }
            // The last line has no line end and must still become a station, as the final check
            // shows.
            text += "1\t2\t3\t4"; // no end of line
            file.write(text);
        }
        // Echoes of every line are made in order by one core; a batch run wants none.
        setConsoleEchoesWanted(false);
        Capture parallel, serial;
        const ObservationFileContent many = ObservationFileReader::readFile(path, parallel.sink());
        ObservationFileContent one;
        {
            // Within this scope oneTBB runs on one thread, giving the serial reference.
            const tbb::global_control oneCore(tbb::global_control::max_allowed_parallelism, 1);
            one = ObservationFileReader::readFile(path, serial.sink());
        }
        // Echoes are switched back on so later tests get them.
        setConsoleEchoesWanted(true);
        QCOMPARE(parallel.lines, serial.lines);
        QVERIFY(parallel.lines.size() > 500);
        QCOMPARE(many.points.size(), one.points.size());
        // memcmp compares the stations bit for bit rather than by value.
        QVERIFY(std::memcmp(many.points.data(), one.points.data(),
                            many.points.size() * sizeof(Point3D)) == 0);
        QVERIFY(std::memcmp(many.empiricalData.data(), one.empiricalData.data(),
                            many.empiricalData.size() * sizeof(double)) == 0);
        QCOMPARE(many.skippedLines, one.skippedLines);
        QCOMPARE(many.stationsWithoutValue, one.stationsWithoutValue);
        QCOMPARE(many.points.back(), Point3D(1, 2, 3));
    }

    // A file is read on its bytes, a text stream through its decoded text: for every field
    // either way gives what QString::toDouble gives, to the bit, or skips the same lines.
    void fieldsReadAsQStringReadsThem_data() {
        QTest::addColumn<QString>("field");
        // Each field is used as both the x coordinate and the gravity value of one station line; y
        // and z are fixed at 2 and 3.
        for (const char* field : {"1",
                                  "-0",
                                  "007.50",
                                  "1.5e007",
                                  "1E-3",
                                  "-2.5e+2",
                                  "123456789012345678901234567890",
                                  "0.1000000000000000055511151231257827",
                                  "4.9406564584124654e-324",
                                  "2.2250738585072011e-308",
                                  "1.7976931348623157e308",
                                  " 1.5",
                                  "1.5 ",
                                  "+1",
                                  "1.",
                                  ".5",
                                  "1e",
                                  "1e+",
                                  "0x10",
                                  "1,5",
                                  "1e400",
                                  "-1e400",
                                  "1e-400",
                                  "nan",
                                  "inf",
                                  "-",
                                  "",
                                  "1d5",
                                  "1e1000",
                                  "1.5\xc2\xa0",
                                  "\xef\xbc\x91"})
            QTest::newRow(field) << QString::fromUtf8(field);
    }
    void fieldsReadAsQStringReadsThem() {
        QFETCH(QString, field);
        bool ok = false;
        const double expected = field.toDouble(&ok);
        // A station exists only if QString reads the field and the value is finite. Otherwise the
        // x coordinate fails and the line is skipped.
        const bool readable = ok && std::isfinite(expected);
        // %1 occurs twice and arg fills both occurrences.
        const QString text = QStringLiteral("Name\n%1\t2\t3\t%1\n").arg(field);
        QTemporaryDir dir;
        const QString path = testsupport::writeBytes(dir.filePath("f.txt"), text.toUtf8());
        Capture fromFile, fromStream;
        const ObservationFileContent file = ObservationFileReader::readFile(path, fromFile.sink());
        const ObservationFileContent stream = parseText(text, fromStream);
        for (const ObservationFileContent* content : {&file, &stream}) {
            QCOMPARE(int(content->points.size()), readable ? 1 : 0);
            if (readable) {
                // Bitwise comparison tells −0 from 0 and catches a last-bit rounding difference.
                QCOMPARE(std::memcmp(&content->points[0].x, &expected, sizeof expected), 0);
                QCOMPARE(std::memcmp(&content->empiricalData[0], &expected, sizeof expected), 0);
            }
        }
        // The file log starts with the header line, which the stream log lacks, so the header is
        // dropped before comparing.
        QCOMPARE(fromFile.lines.mid(1), fromStream.lines);
    }

    // Random decimals of every length and exponent, as writers of station files make them.
    void randomNumbersReadAsQStringReadsThem() {
        std::mt19937_64 random(29);
        // 1 to 20 digits. A point is inserted only when its position falls between two digits, so
        // position 0, or one at or past the count, gives an integer.
        std::uniform_int_distribution<int> digitCount(1, 20), pointAt(0, 20), exponent(-330, 310);
        QByteArray text = "Random\n";
        QStringList fields;
        for (int i = 0; i < 100000; ++i) {
            QString field = random() % 2 ? QStringLiteral("-") : QString();
            const int count = digitCount(random);
            const int point = pointAt(random);
            for (int d = 0; d < count; ++d) {
                if (d == point && d > 0)
                    field += QLatin1Char('.');
                field += QLatin1Char(char('0' + random() % 10));
            }
            // About one field in three gets an exponent from −330 to 310, which covers overflow,
            // underflow and subnormals.
            if (random() % 3 == 0)
                field += QStringLiteral("e%1").arg(exponent(random));
            fields << field;
        }
        // Four consecutive fields form a station line. 100000 fields give 25000 lines with none
        // left over.
        for (int i = 0; i + 4 <= fields.size(); i += 4)
            text += fields.mid(i, 4).join(QLatin1Char('\t')).toUtf8() + '\n';
        QTemporaryDir dir;
        const QString path = testsupport::writeBytes(dir.filePath("r.txt"), text);
        // An empty sink: this test checks only the values, not the log.
        const ObservationFileContent content = ObservationFileReader::readFile(path, {});
        size_t station = 0;
        for (int i = 0; i + 4 <= fields.size(); i += 4) {
            double values[4];
            bool readable = true;
            for (int f = 0; f < 4; ++f) {
                bool ok = false;
                values[f] = fields[i + f].toDouble(&ok);
                // Coordinates must read and be finite. An unreadable gravity value still leaves a
                // station, whose value is expected to be no data.
                readable = readable && (f == 3 || (ok && std::isfinite(values[f])));
                if (f == 3 && !(ok && std::isfinite(values[f])))
                    values[f] = NODATA_VALUE;
            }
            if (!readable)
                continue;
            QVERIFY(station < content.points.size());
            const Point3D& p = content.points[station];
            const double read[4] = {p.x, p.y, p.z, content.empiricalData[station]};
            if (std::memcmp(read, values, sizeof read) != 0)
                QFAIL(qPrintable(fields.mid(i, 4).join(QLatin1Char(' '))));
            ++station;
        }
        // The file may hold no stations beyond those the fields predict.
        QCOMPARE(station, content.points.size());
    }
};

// A console application suffices for file reading.
QTEST_GUILESS_MAIN(TestObservationFileReader)
#include "tst_observationfilereader.moc"
