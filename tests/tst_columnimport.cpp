// SPDX-License-Identifier: GPL-3.0-or-later

#include "testsupport.h"

#include "gui/mainwindow/mainwindow.h"

#include "core/files/columnfilereader.h"
#include "core/files/observationfilereader.h"
#include "core/geo/crstransform.h"
#include "core/geo/utmzone.h"
#include "core/model/displayunits.h"
#include "core/observations/importedstations.h"
#include "core/observations/offsettype.h"
#include "gui/forms/fieldrows.h"
#include "gui/observations/columnimportdialog.h"
#include "gui/observations/observationset.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <link.h>

#include <cmath>
#include <cstring>

// Tests the import of delimited column files of survey stations, from field splitting and number
// parsing up to the dialog, the main window and project files. Reader cases feed in-memory bytes
// through readBytes with a ColumnLayout built by layoutOf. Dialog cases find widgets by object
// name; where the dialog is modal, a testsupport::whenModal handler is set up before the call that
// opens it. Two cases run the batch executable as a separate process and compare what it prints.
// The metatype declaration lets ColumnDelimiter serve as a QTest data column.
Q_DECLARE_METATYPE(ColumnDelimiter)

namespace {
// Path of the batch tool, fixed at build time by the TELLURIX_BATCH_EXE definition; runBatch
// starts it.
const QString batchExe = QStringLiteral(TELLURIX_BATCH_EXE);

// Whether a shared object whose path contains `name` is mapped into this process.
bool libraryLoaded(const char* name) {
    // Carries the name and the result through dl_iterate_phdr's void* argument, because the
    // callback is a captureless lambda turned into a plain function pointer.
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    // dl_iterate_phdr calls the lambda once for each loaded object. Returning 0 keeps the walk
    // going, so found is OR-ed over all objects. dlpi_name is checked for null before strstr.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            s->found = s->found || (info->dlpi_name && std::strstr(info->dlpi_name, s->name));
            return 0;
        },
        &search);
    return search.found;
}

// Stations of a gravity line as a processing program exports them: line and station labels
// first, map coordinates, elevation, observed gravity and an anomaly nobody asked for.
const char* const kLonLatSurvey = "Line,Station,Lon,Lat,Elev_m,Gobs_mGal,BA_mGal\n"
                                  "L10,1001,15.0012,48.2001,312.4,980812.31,-12.4\n"
                                  "L10,1002,15.0075,48.2003,315.0,980811.92,-12.1\n"
                                  "L10,1003,15.0139,48.2006,318.2,980811.40,-11.8\n"
                                  "L10,1004,15.0201,48.2009,320.9,980810.97,-11.2\n";

// Splits bytes into lines as a reader of the file would see them. One empty piece after a final
// newline is dropped, and a carriage return before each newline is removed, so "a\r\nb\r\n" gives
// {"a", "b"}.
QStringList linesOf(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// Builds a ColumnLayout from positional arguments so data rows stay short. Column numbers count
// from 1: in kLonLatSurvey, Lon is column 3. The crs argument stays empty unless given.
ColumnLayout layoutOf(ColumnDelimiter d, int header, int x, int y, int z, int g,
                      const QString& crs = QString()) {
    ColumnLayout l;
    l.delimiter = d;
    l.headerRows = header;
    l.x = x;
    l.y = y;
    l.z = z;
    l.g = g;
    l.crs = crs;
    return l;
}

// Reads in-memory bytes through the same readStream path a file takes. Each report message is
// appended when a list is given; with nullptr the lambda drops them.
ColumnFileContent readBytes(const QByteArray& bytes, const ColumnLayout& layout,
                            QStringList* messages = nullptr) {
    QTextStream in(bytes);
    return ColumnFileReader::readStream(in, layout, [messages](const QString& text) {
        if (messages)
            *messages << text;
    });
}

// Outcome of one batch run: exit code and standard output decoded as UTF-8.
struct Run {
    int exitCode = -1;
    QString out;
};

// Waits up to 60 s for the tool. Standard error is never read, so only standard output takes part
// in comparisons.
Run runBatch(const QStringList& arguments) {
    QProcess process;
    process.start(batchExe, arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}
} // namespace

// Each private slot is a Qt Test case. A slot ending in _data supplies rows to the slot of the
// same name without the suffix, which reads them with QFETCH, column by column.
class TestColumnImport : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function, so each case starts from gravity unit 1 and
    // distance unit 0 even if an earlier case changed them.
    // dialogStartsFromTheGuessAndFlagsSkippedRows expects exactly these values as the dialog's
    // defaults.
    void init() {
        setGravityUnit(1);
        setDistanceUnit(0);
    }

    // Kept first: PROJ and the libraries it brings are opened by the first coordinate system
    // asked for, so that a start of the program without one never pays for them.
    void projOpensOnFirstUse() {
        // This holds only if no earlier slot asked for a coordinate system, which is why this case
        // must be declared first.
        QVERIFY(!libraryLoaded("libproj"));
        // describeCrs is the first call here that needs PROJ, so the library must appear in the
        // process only after it.
        QVERIFY(describeCrs(QStringLiteral("EPSG:4326")).known);
        QVERIFY(libraryLoaded("libproj"));
    }

    // Comma, semicolon and tab keep empty fields, and blanks around comma fields are trimmed. A
    // quote groups a field only when it opens that field; a doubled quote inside stands for one
    // quote, and an unterminated quote takes the rest of the line. Space treats any run of blanks
    // and tabs as one separator, so a line of only blanks gives no fields at all.
    void splitsFields_data() {
        QTest::addColumn<ColumnDelimiter>("delimiter");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        using D = ColumnDelimiter;
        QTest::newRow("comma") << D::comma << "1,2.5,-3" << QStringList{"1", "2.5", "-3"};
        QTest::newRow("blanks around comma fields")
            << D::comma << " 1 , 2 ,3 " << QStringList{"1", "2", "3"};
        QTest::newRow("empty fields kept") << D::comma << "1,,3," << QStringList{"1", "", "3", ""};
        QTest::newRow("quoted delimiter")
            << D::comma << "\"Line 10, west\",5,6" << QStringList{"Line 10, west", "5", "6"};
        QTest::newRow("doubled quote")
            << D::comma << "\"say \"\"hi\"\"\",1" << QStringList{"say \"hi\"", "1"};
        QTest::newRow("quote inside a field is a character")
            << D::comma << "5\"N,1" << QStringList{"5\"N", "1"};
        QTest::newRow("unterminated quote takes the rest")
            << D::comma << "\"open,1,2" << QStringList{"open,1,2"};
        // With semicolons as separators the comma is free to be the decimal mark, so "1,5" stays
        // one field.
        QTest::newRow("semicolon with decimal commas")
            << D::semicolon << "1,5;2,25;3" << QStringList{"1,5", "2,25", "3"};
        QTest::newRow("tab keeps empty fields") << D::tab << "a\t\tb" << QStringList{"a", "", "b"};
        QTest::newRow("run of blanks and tabs")
            << D::space << "  1 \t  2   3  " << QStringList{"1", "2", "3"};
        QTest::newRow("quoted blanks")
            << D::space << "\"Line 10\" 5 6" << QStringList{"Line 10", "5", "6"};
        QTest::newRow("only blanks") << D::space << "   " << QStringList();
    }
    void splitsFields() {
        QFETCH(ColumnDelimiter, delimiter);
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(ColumnFileReader::splitFields(line, delimiter), fields);
    }

    // The ok column shows that a decimal comma is accepted only in semicolon files. nan, inf, a
    // word and an empty field all fail, so no non-finite value can be parsed into a coordinate.
    void parsesNumbers_data() {
        QTest::addColumn<ColumnDelimiter>("delimiter");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        using D = ColumnDelimiter;
        QTest::newRow("point") << D::comma << "980812.31" << true << 980812.31;
        QTest::newRow("decimal comma in a semicolon file")
            << D::semicolon << "-12,4" << true << -12.4;
        QTest::newRow("decimal comma elsewhere") << D::space << "-12,4" << false << 0.0;
        QTest::newRow("exponent") << D::tab << "1e-5" << true << 1e-5;
        QTest::newRow("nan") << D::comma << "nan" << false << 0.0;
        QTest::newRow("infinity") << D::comma << "inf" << false << 0.0;
        QTest::newRow("word") << D::comma << "*" << false << 0.0;
        QTest::newRow("empty") << D::comma << "" << false << 0.0;
    }
    void parsesNumbers() {
        QFETCH(ColumnDelimiter, delimiter);
        QFETCH(QString, field);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // parsed is compared only when parsing succeeds; on failure its value is not checked.
        double parsed = 0.0;
        QCOMPARE(ColumnFileReader::parseNumber(field, delimiter, parsed), ok);
        if (ok)
            QCOMPARE(parsed, value);
    }

    // What a geophysicist's files look like, and what the dialog must start from.
    void guessesTheLayout_data() {
        // Each row gives the bytes of a file and the guess expected from them: delimiter, number
        // of header lines, the x, y, z and gravity columns counted from 1, and a CRS that appears
        // only where the header names longitude and latitude.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ColumnDelimiter>("delimiter");
        QTest::addColumn<int>("headerRows");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("crs");
        using D = ColumnDelimiter;
        // Line and Station hold labels. Lon, Lat and Elev_m are columns 3 to 5, and gravity goes
        // to BA_mGal in column 7, not Gobs_mGal in column 6; the dialog case later switches to
        // column 6 by hand.
        QTest::newRow("processing export in lon/lat")
            << QByteArray(kLonLatSurvey) << D::comma << 1 << QList<int>{3, 4, 5, 7} << "EPSG:4326";
        QTest::newRow("easting and northing, observed gravity only")
            << QByteArray("Station,Easting,Northing,Elevation,Gobs\n"
                          "1,500100,5340000,300,980000.1\n2,500200,5340000,301,980000.3\n")
            << D::comma << 1 << QList<int>{2, 3, 4, 5} << QString();
        QTest::newRow("semicolon with decimal commas")
            << QByteArray("x;y;z;g\n1,5;2,5;0;0,25\n3,5;4,5;0;0,5\n") << D::semicolon << 1
            << QList<int>{1, 2, 3, 4} << QString();
        // The three header lines are the title, the blank line and the name line. The numeric line
        // column is passed over because the names x, y, z and gravity match columns 2 to 5.
        QTest::newRow("title line, blank line and header over blank-separated columns")
            << QByteArray("Survey 2019 block B\n\nline  x  y  z  gravity\n"
                          "10  0  0  0  1.5\n10  10  0  0  1.75\n")
            << D::space << 3 << QList<int>{2, 3, 4, 5} << QString();
        // Without a header, the first four numeric columns are taken in order.
        QTest::newRow("no header: the first four numbers")
            << QByteArray("1,2,3,4\n5,6,7,8\n") << D::comma << 0 << QList<int>{1, 2, 3, 4}
            << QString();
        // ID holds text in its data rows, so x, y, z and gravity go to the numeric columns 2 to 5
        // in order.
        QTest::newRow("unknown names: numeric columns in order")
            << QByteArray("ID,A,B,C,D\nS1,1,2,3,4\nS2,5,6,7,8\n") << D::comma << 1
            << QList<int>{2, 3, 4, 5} << QString();
        // The fifth column holds text in its data rows and takes no role.
        QTest::newRow("tab file with a header row")
            << QByteArray("x\ty\tz\tg\tnote\n0\t0\t0\t1\tok\n1\t0\t0\t2\tok\n") << D::tab << 1
            << QList<int>{1, 2, 3, 4} << QString();
        QTest::newRow("byte order mark and CRLF")
            << QByteArray("\xEF\xBB\xBFLon,Lat,Height,Gravity\r\n1,2,3,4\r\n5,6,7,8\r\n")
            << D::comma << 1 << QList<int>{1, 2, 3, 4} << "EPSG:4326";
    }
    void guessesTheLayout() {
        QFETCH(QByteArray, bytes);
        QFETCH(ColumnDelimiter, delimiter);
        QFETCH(int, headerRows);
        QFETCH(QList<int>, columns);
        QFETCH(QString, crs);
        QTemporaryDir dir;
        const QString path =
            testsupport::writeBytes(dir.filePath(QStringLiteral("survey.csv")), bytes);
        // guessLayout works from at most 50 lines read back from disk by headLines, so the byte
        // order mark and CRLF endings pass through the real file path.
        const ColumnLayout layout =
            ColumnFileReader::guessLayout(ColumnFileReader::headLines(path, 50));
        QCOMPARE(layout.delimiter, delimiter);
        QCOMPARE(layout.headerRows, headerRows);
        QCOMPARE(QList<int>({layout.x, layout.y, layout.z, layout.g}), columns);
        QCOMPARE(layout.crs, crs);
        // None of these files may be taken for the tab-separated observation format, which opens
        // without the dialog.
        QVERIFY(!ColumnFileReader::looksLikeObservationFile(linesOf(bytes)));
    }

    // Files in the tab-separated format with a name line keep opening without the dialog.
    void recognisesTheObservationFormat_data() {
        // The native format is a name line followed by tab-separated stations. An empty file, a
        // file with only a name and one with a few malformed station lines still count as native.
        // Comma rows, and a tab-separated header over five-field rows, do not.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("native");
        QTest::newRow("name and stations")
            << QByteArray("Line A\n0\t0\t0\t1\n1\t0\t0\t2\n") << true;
        QTest::newRow("name of numbers and stations")
            << QByteArray("1\t2\t3\t4\n0\t0\t0\t1\n") << true;
        QTest::newRow("only a name") << QByteArray("Line A\n") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("a few bad station lines")
            << QByteArray("L\n0\t0\t0\t1\n0 0 0 1\n1\t0\t0\t2\n") << true;
        QTest::newRow("comma stations") << QByteArray("1,2,3,4\n5,6,7,8\n") << false;
        QTest::newRow("a single comma row") << QByteArray("1,2,3,4\n") << false;
        QTest::newRow("tab columns with a header")
            << QByteArray("x\ty\tz\tg\tn\n1\t2\t3\t4\t5\n") << false;
    }
    void recognisesTheObservationFormat() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, native);
        QCOMPARE(ColumnFileReader::looksLikeObservationFile(linesOf(bytes)), native);
    }

    // Every kind of bad row in one small file: each skipped row is counted and named, good
    // rows around them arrive with their own values.
    void readsBadRowsWithoutLosingGoodOnes() {
        // Trace by row, counting the header as row 1. Row 2 keeps a quoted field that contains the
        // delimiter and reads decimal commas 1,5 and 4,25. Row 3 has only 2 fields. Row 4 is
        // blank. Row 5 has a non-numeric x. Row 6 has an empty gravity field. Row 7 carries an
        // extra field, which is ignored. Row 8 has a non-numeric z and no final newline.
        const QByteArray bytes = "\xEF\xBB\xBF"
                                 "name;x;y;z;g\r\n"
                                 "\"A; first\";1,5;2;3;4,25\r\n"
                                 "ragged;1\r\n"
                                 "\r\n"
                                 "B;x1;2;3;4\r\n"
                                 "C;1;2;3;\r\n"
                                 "D;7;8;9;10;extra\r\n"
                                 "E;1;2;three;4";
        QStringList messages;
        const ColumnFileContent content =
            readBytes(bytes, layoutOf(ColumnDelimiter::semicolon, 1, 2, 3, 4, 5), &messages);
        // Three stations survive, from rows 2, 6 and 7. Blank row 4 is neither a station nor a
        // skipped row.
        QCOMPARE(content.points.size(), size_t(3));
        QCOMPARE(content.points[0], Point3D(1.5, 2, 3));
        QCOMPARE(content.empiricalData[0], 4.25);
        // An empty gravity field keeps the station with NODATA_VALUE instead of skipping it, and
        // counts it in stationsWithoutValue.
        QCOMPARE(content.empiricalData[1], NODATA_VALUE);
        QCOMPARE(content.points[2], Point3D(7, 8, 9));
        QCOMPARE(content.empiricalData[2], 10.0);
        // lineNumbers maps each station back to its row in the file, so a message can name the
        // row.
        QCOMPARE(content.lineNumbers, std::vector<int>({2, 6, 7}));
        QCOMPARE(content.skippedRows, 3);
        QCOMPARE(content.skippedLines, std::vector<int>({3, 5, 8}));
        QCOMPARE(content.stationsWithoutValue, 1);
        // Each message starts with a tab and names its row; the last message sums up stations and
        // skipped rows.
        QCOMPARE(messages,
                 QStringList({QStringLiteral("\tRow 3 skipped: 2 fields, column 5 needed."),
                              QStringLiteral("\tRow 5 skipped: x \"x1\" is not a number."),
                              QStringLiteral("\tRow 6: gravity \"\" is not a number; the station "
                                             "has no measured value."),
                              QStringLiteral("\tRow 8 skipped: z \"three\" is not a number."),
                              QStringLiteral("\t3 stations read, 3 rows skipped.")}));
    }

    void floodOfBadRowsIsSummed() {
        // 5000 bad rows after a header test that the report is capped.
        QByteArray bytes = "x,y,z,g\n";
        for (int i = 0; i < 5000; ++i)
            bytes += "junk\n";
        QStringList messages;
        const ColumnFileContent content =
            readBytes(bytes, layoutOf(ColumnDelimiter::comma, 1, 1, 2, 3, 4), &messages);
        QCOMPARE(content.skippedRows, 5000);
        // 100 rows are listed, then one line for the other 4900, then the final summary: 102
        // messages in all.
        QCOMPARE(messages.size(), 100 + 2);
        QCOMPARE(messages.at(100), QStringLiteral("\t4900 more rows not listed."));
    }

    // Whatever the bytes, guessing and reading end quickly with one value per station.
    void hostileInput_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A fixed seed gives the same binary bytes on every run, so a failure can be repeated.
        QRandomGenerator random(20261216);
        QByteArray binary(256 * 1024, '\0');
        for (char& c : binary)
            c = static_cast<char>(random.bounded(256));
        QTest::newRow("binary") << binary;
        // These rows press on splitting: very long lines, a quote that never closes over
        // megabytes, a file of nothing but quotes, and two lines of 200000 fields each.
        QTest::newRow("one huge line of commas") << QByteArray(8 * 1024 * 1024, ',');
        QTest::newRow("one huge quoted field") << "\"" + QByteArray(4 * 1024 * 1024, 'a');
        QTest::newRow("quotes only") << QByteArray(1024 * 1024, '"');
        QByteArray wide;
        for (int i = 0; i < 200000; ++i)
            wide += "1;";
        QTest::newRow("200000 numeric columns") << wide + "\n" + wide;
        // 1e309 lies beyond the range of a double and nan is not a finite number; neither may
        // reach a station coordinate.
        QTest::newRow("huge numbers") << QByteArray("1e308,1e309,-1e308,nan\n1e308,1,1,1\n");
    }
    void hostileInput() {
        QFETCH(QByteArray, bytes);
        QElapsedTimer clock;
        clock.start();
        // Bounds what detection and guessing see: at most the first MiB of bytes, then at most 50
        // lines of it.
        const QStringList head = linesOf(bytes.left(1024 * 1024)).mid(0, 50);
        // The result is discarded; this call only has to return within the time limit.
        ColumnFileReader::looksLikeObservationFile(head);
        const ColumnLayout guess = ColumnFileReader::guessLayout(head);
        // Even for binary input, the guess must give every role a column of 1 or more, so reading
        // has a layout it can use.
        QVERIFY(std::min({guess.x, guess.y, guess.z, guess.g}) >= 1);
        const ColumnFileContent content = readBytes(bytes, guess);
        // The 20 s limit covers detection, guessing and reading together.
        QVERIFY2(clock.elapsed() < 20000, "reading took too long");
        // There is one value per station: the two vectors keep the same length however many rows
        // are skipped.
        QCOMPARE(content.points.size(), content.empiricalData.size());
        for (const Point3D& p : content.points)
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }

    // The same stations written both ways read as the same stations, to the bit, and the
    // batch tool computes the same results for both projects.
    void commaFileMatchesTheTabFormat() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The third station has no gravity: -999999 in the native file and an empty field in the
        // comma file. Both files must still read to equal values.
        const QString native = testsupport::writeBytes(
            dir.filePath(QStringLiteral("line.txt")),
            "Line 7\n0\t0\t10\t1.25\n50\t0\t11\t1.5\n100\t0\t12.5\t-999999\n150.5\t0\t13\t1.75\n");
        const QString csv = testsupport::writeBytes(
            dir.filePath(QStringLiteral("line.csv")),
            "Line,Station,X_ft,Y_ft,Elev_ft,Gobs_mGal,Terrain\n"
            "7,1,0,0,10,1.25,0.01\n7,2,50,0,11,1.5,0.02\n7,3,100,0,12.5,,0.03\n"
            "7,4,150.5,0,13,1.75,0.04\n");
        // Columns 3 to 6 are X_ft, Y_ft, Elev_ft and Gobs_mGal; Line, Station and Terrain take no
        // role.
        const ColumnLayout layout = layoutOf(ColumnDelimiter::comma, 1, 3, 4, 5, 6);
        ObservationFileContent expected = ObservationFileReader::readFile(native, {});
        // The native side is read raw and then scaled with the same two unit arguments, 1 and 1,
        // that readImportedStations receives below.
        ObservationFileReader::convertToSI(expected, 1, 1);
        const ObservationFileContent imported =
            readImportedStations(csv, layout, 1, 1, QString(), {});
        QCOMPARE(imported.points, expected.points);
        QCOMPARE(imported.empiricalData, expected.empiricalData);

        // One project template with a single sphere mass. %1 takes the observation set entry, so
        // the two projects differ only there. The imported set adds a columns line giving
        // delimiter, header rows and the four columns, with - in the place where the round-trip
        // project names EPSG:4326.
        const QString body =
            QStringLiteral("HEADER\ndisplayunits\t1\t0\t0\t0\noffset\t2\t0\t0\t0\nMASS\n"
                           "SphereItem\tS\ttrue\ttrue\t#ff0000\t500\t60\t10\t-40\t20\n"
                           "OBSERVATION SETS\n%1CROSS SECTIONS\nEND\n");
        testsupport::writeBytes(dir.filePath(QStringLiteral("native.gravproj")),
                                body.arg("ObservationSet\tLine 7\tline.txt\t1\t1\n").toUtf8());
        testsupport::writeBytes(
            dir.filePath(QStringLiteral("imported.gravproj")),
            body.arg("ObservationSet\tLine 7\tline.csv\t1\t1\ncolumns\tcomma\t1\t3\t4\t5\t6\t-\n")
                .toUtf8());
        // Each run gets only the project path as its argument.
        const Run fromTab = runBatch({dir.filePath(QStringLiteral("native.gravproj"))});
        const Run fromCsv = runBatch({dir.filePath(QStringLiteral("imported.gravproj"))});
        QCOMPARE(fromTab.exitCode, 0);
        QCOMPARE(fromCsv.exitCode, 0);
        // Requires more than six output lines, so two nearly empty outputs cannot pass the
        // comparison that follows.
        QVERIFY(fromTab.out.count(QLatin1Char('\n')) > 6);
        QCOMPARE(fromCsv.out, fromTab.out);
    }

    void proposesTheUtmZone_data() {
        // The rows cover both hemispheres, with the equator counted as north. They also cover the
        // widened zone 32 at Bergen, two Svalbard exceptions, longitude 180 in zone 60 and -180 in
        // zone 1, and longitudes off the globe or nan, which give an empty code.
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("lat");
        QTest::addColumn<QString>("code");
        QTest::newRow("Vienna") << 16.37 << 48.21 << "EPSG:32633";
        QTest::newRow("Santiago") << -70.65 << -33.45 << "EPSG:32719";
        QTest::newRow("equator belongs north") << 0.5 << 0.0 << "EPSG:32631";
        QTest::newRow("Bergen, widened 32V") << 5.32 << 60.39 << "EPSG:32632";
        QTest::newRow("Svalbard 33X") << 15.6 << 78.2 << "EPSG:32633";
        QTest::newRow("Svalbard 35X") << 25.0 << 78.0 << "EPSG:32635";
        QTest::newRow("date line east edge") << 180.0 << 10.0 << "EPSG:32660";
        QTest::newRow("west edge") << -180.0 << -10.0 << "EPSG:32701";
        QTest::newRow("not on earth") << 200.0 << 10.0 << QString();
        QTest::newRow("nan") << std::nan("") << 10.0 << QString();
    }
    void proposesTheUtmZone() {
        QFETCH(double, lon);
        QFETCH(double, lat);
        QFETCH(QString, code);
        QCOMPARE(utmCrsCode(lon, lat), code);
    }

    // A line across the date line is proposed the zone at its centre, not at longitude 0.
    void proposalAveragesAcrossTheDateLine() {
        // A plain mean of 179.2 and -179.9 is -0.35, which lies in zone 30. The expected
        // EPSG:32760, zone 60 south, shows the mean is taken across the date line.
        QCOMPARE(proposeUtmCrs({{179.2, -17, 0}, {-179.9, -17.1, 0}}),
                 QStringLiteral("EPSG:32760"));
        QCOMPARE(proposeUtmCrs({{14.9, 48, 0}, {15.3, 48.1, 0}, {15.5, 48.1, 0}}),
                 QStringLiteral("EPSG:32633"));
        // With no points there is no proposal, only an empty string.
        QCOMPARE(proposeUtmCrs({}), QString());
    }

    void describesSystems() {
        const CrsDescription wgs84 = describeCrs(QStringLiteral("EPSG:4326"));
        QVERIFY(wgs84.known && wgs84.geographic && !wgs84.projected);
        const CrsDescription utm = describeCrs(QStringLiteral("EPSG:32633"));
        QVERIFY(utm.known && utm.metricProjected);
        QCOMPARE(utm.name, QStringLiteral("WGS 84 / UTM zone 33N"));
        // US survey feet: projected, but not a frame a model in metres can live in.
        const CrsDescription feet = describeCrs(QStringLiteral("EPSG:2263"));
        // known, projected and metricProjected are separate flags; this system is projected but
        // does not count as metric.
        QVERIFY(feet.known && feet.projected && !feet.metricProjected);
        // An unknown code and an empty string both give known false, and a transform from an
        // unknown code reports itself invalid.
        QVERIFY(!describeCrs(QStringLiteral("EPSG:999999")).known);
        QVERIFY(!describeCrs(QString()).known);
        QVERIFY(
            !CrsTransform(QStringLiteral("EPSG:999999"), QStringLiteral("EPSG:32633")).isValid());
    }

    // PROJ through the program agrees with PROJ's own command-line tool to a millimetre, in
    // both hemispheres and with data outside their own zone.
    void lonLatToUtmAgreesWithCs2cs_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<QPointF>>("lonLat");
        QTest::newRow("Austria in 33N")
            << "EPSG:32633" << QList<QPointF>{{15.0012, 48.2001}, {16.37, 48.21}, {12.1, 47.5}};
        QTest::newRow("Chile in 19S")
            << "EPSG:32719" << QList<QPointF>{{-70.65, -33.45}, {-69.2, -22.9}};
        QTest::newRow("ETRS89 / UTM 32N") << "EPSG:25832" << QList<QPointF>{{9.18, 48.78}};
    }
    void lonLatToUtmAgreesWithCs2cs() {
        QFETCH(QString, target);
        QFETCH(QList<QPointF>, lonLat);
        // Skips this case instead of failing when cs2cs cannot be found on the PATH.
        const QString cs2cs = QStandardPaths::findExecutable(QStringLiteral("cs2cs"));
        if (cs2cs.isEmpty())
            QSKIP("cs2cs is not installed (package proj-bin)");
        std::vector<Point3D> points;
        QByteArray input;
        for (const QPointF& p : lonLat) {
            // The program side takes longitude as x and latitude as y, with zero height. Writing
            // 17 significant digits below gives cs2cs the same doubles.
            points.emplace_back(p.x(), p.y(), 0.0);
            // The command line takes EPSG:4326 in its authority's order: latitude first.
            input += QByteArray::number(p.y(), 'g', 17) + ' ' + QByteArray::number(p.x(), 'g', 17) +
                     '\n';
        }
        const CrsTransform transform(QStringLiteral("EPSG:4326"), target);
        QVERIFY2(transform.isValid(), qPrintable(transform.error()));
        // transform changes points in place, and the loop below reads the results from it; for
        // these inputs the call must return 0.
        QCOMPARE(transform.transform(points), 0);

        QProcess process;
        // -f %.6f prints six decimals, finer than the 1 mm tolerance used below.
        process.start(cs2cs, {QStringLiteral("-f"), QStringLiteral("%.6f"),
                              QStringLiteral("EPSG:4326"), target});
        QVERIFY(process.waitForStarted());
        process.write(input);
        // Closing the write channel lets cs2cs see the end of its input and exit.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), lonLat.size());
        for (int i = 0; i < lines.size(); ++i) {
            // Each output line starts with easting and northing separated by whitespace; any
            // further numbers are ignored.
            const QStringList numbers =
                lines[i].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            QVERIFY(numbers.size() >= 2);
            QVERIFY2(std::abs(points[i].x - numbers[0].toDouble()) < 1e-3, qPrintable(lines[i]));
            QVERIFY2(std::abs(points[i].y - numbers[1].toDouble()) < 1e-3, qPrintable(lines[i]));
        }
    }

    // Longitude and latitude keep their own units; only the elevation takes the file's
    // distance unit. Stations PROJ cannot place are dropped with their values.
    void importedLonLatStationsArriveInTheProjectFrame() {
        QTemporaryDir dir;
        // The added row 6 has latitude 95, beyond the pole, so the transform cannot place it.
        const QString path = testsupport::writeBytes(dir.filePath(QStringLiteral("survey.csv")),
                                                     QByteArray(kLonLatSurvey) +
                                                         "L10,1005,15.03,95.0,321,980810.5,-11\n");
        const ColumnLayout layout =
            layoutOf(ColumnDelimiter::comma, 1, 3, 4, 5, 6, QStringLiteral("EPSG:4326"));
        QStringList messages;
        const ObservationFileContent content =
            readImportedStations(path, layout, 1, 1, QStringLiteral("EPSG:32633"),
                                 [&messages](const QString& t) { messages << t; });
        // Four of the five stations remain, and the dropped station's value goes with it.
        QCOMPARE(content.points.size(), size_t(4));
        QCOMPARE(content.empiricalData.size(), size_t(4));
        QVERIFY(std::abs(content.points[0].x - 500089.17) < 0.01);
        QVERIFY(std::abs(content.points[0].y - 5338540.90) < 0.01);
        // With unit arguments 1 and 1 the elevation 312.4 becomes 312.4 × 0.3048, while longitude
        // and latitude go through the transform unscaled.
        QCOMPARE(content.points[0].z, 312.4 * 0.3048);
        // Index 3 is station 1004, the last that survives. Its 980810.97 becomes 980810.97e-5, the
        // mGal to m/s² factor.
        QCOMPARE(content.empiricalData[3], 980810.97e-5);
        QVERIFY(messages.contains(QStringLiteral(
            "\tRow 6 skipped: its coordinates could not be transformed to EPSG:32633.")));

        messages.clear();
        // Without a project frame, lon/lat stations cannot be placed at all: none are read, and a
        // message says why.
        const ObservationFileContent withoutFrame = readImportedStations(
            path, layout, 1, 0, QString(), [&messages](const QString& t) { messages << t; });
        QVERIFY(withoutFrame.points.empty());
        QVERIFY(messages.contains(QStringLiteral("\tStations given in EPSG:4326 need a coordinate "
                                                 "system for the project, and it has none.")));
    }

    // The dialog starts from the guess, shows what is skipped and why, and refuses a choice
    // that gives no station or cannot be placed.
    void dialogStartsFromTheGuessAndFlagsSkippedRows() {
        QTemporaryDir dir;
        // Row 6 has "bad" as its longitude, so it is the one skipped row. The set name is the file
        // name without its extension.
        const QString path = testsupport::writeBytes(dir.filePath(QStringLiteral("Block B.csv")),
                                                     QByteArray(kLonLatSurvey) +
                                                         "L10,1005,bad,48.2,321,980810.5,-11\n");
        // An empty project CRS lets the dialog propose one: zone 33 north, from longitudes near 15
        // E.
        ColumnImportDialog dialog(path, QString());
        const auto* summary = dialog.findChild<QLabel*>(QStringLiteral("summary"));
        const auto* preview = dialog.findChild<QTableWidget*>(QStringLiteral("preview"));
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QCOMPARE(dialog.setName(), QStringLiteral("Block B"));
        QCOMPARE(dialog.layout(),
                 layoutOf(ColumnDelimiter::comma, 1, 3, 4, 5, 7, QStringLiteral("EPSG:4326")));
        QCOMPARE(dialog.gravityUnit(), 1);
        QCOMPARE(dialog.distanceUnit(), 0);
        QCOMPARE(dialog.projectCrs(), QStringLiteral("EPSG:32633"));
        QCOMPARE(dialog.stationCount(), 4);
        QCOMPARE(dialog.skippedCount(), 1);
        QCOMPARE(summary->text(), QStringLiteral("4 stations, 1 row skipped (row 6)."));
        QVERIFY(ok->isEnabled());
        // The preview lists all five data rows, the skipped one included, with the row number in
        // the first column and the status in the last.
        QCOMPARE(preview->rowCount(), 5);
        const int status = preview->columnCount() - 1;
        QCOMPARE(preview->item(4, 0)->text(), QStringLiteral("6"));
        QCOMPARE(preview->item(4, status)->text(),
                 QStringLiteral("skipped: x \"bad\" is not a number."));
        QCOMPARE(preview->item(0, status)->text(), QStringLiteral("station"));

        // Observed gravity instead of the anomaly, chosen by its header.
        auto* g = dialog.findChild<QComboBox*>(QStringLiteral("gcolumn"));
        // Entries read "column: header text", and each item's data holds the column number, which
        // the findData calls rely on.
        g->setCurrentIndex(g->findText(QStringLiteral("6: Gobs_mGal")));
        QCOMPARE(dialog.layout().g, 6);

        // Two roles on one column, then a frame without a transformation.
        auto* y = dialog.findChild<QComboBox*>(QStringLiteral("ycolumn"));
        // Column 3 is already x, so giving it to y as well disables OK.
        y->setCurrentIndex(y->findData(3));
        QVERIFY(!ok->isEnabled());
        QVERIFY(summary->text().endsWith(
            QStringLiteral("x, y, z and gravity need four different columns.")));
        y->setCurrentIndex(y->findData(4));
        QVERIFY(ok->isEnabled());
        auto* projectFrame = dialog.findChild<QLineEdit*>(QStringLiteral("projectcrs"));
        // keyClicks types into the field as a user would. A geographic system is refused as the
        // project frame.
        projectFrame->clear();
        QTest::keyClicks(projectFrame, QStringLiteral("EPSG:4326"));
        QVERIFY(!ok->isEnabled());
        QVERIFY(summary->text().endsWith(
            QStringLiteral("The project frame must be a projected system in metres.")));
        // A user's own choice is kept when the columns change.
        projectFrame->clear();
        QTest::keyClicks(projectFrame, QStringLiteral("EPSG:32634"));
        QVERIFY(ok->isEnabled());
        // Moving gravity back to column 7 must not replace the typed frame with a new proposal.
        g->setCurrentIndex(g->findData(7));
        QCOMPARE(dialog.projectCrs(), QStringLiteral("EPSG:32634"));

        // Header rows counted wrong: the header becomes a skipped row.
        dialog.findChild<QSpinBox*>(QStringLiteral("headerrows"))->setValue(0);
        QCOMPARE(dialog.skippedCount(), 2);
        QVERIFY(
            summary->text().startsWith(QStringLiteral("4 stations, 2 rows skipped (rows 1, 6).")));
    }

    // A project with a frame keeps it; the dialog only shows it.
    void dialogKeepsTheProjectFrame() {
        QTemporaryDir dir;
        const QString path =
            testsupport::writeBytes(dir.filePath(QStringLiteral("s.csv")), kLonLatSurvey);
        // A non-empty project CRS makes the frame field read-only.
        ColumnImportDialog dialog(path, QStringLiteral("EPSG:32634"));
        auto* frame = dialog.findChild<QLineEdit*>(QStringLiteral("projectcrs"));
        QVERIFY(frame->isReadOnly());
        QCOMPARE(dialog.projectCrs(), QStringLiteral("EPSG:32634"));
        const auto* preview = dialog.findChild<QTableWidget*>(QStringLiteral("preview"));
        // Preview column 5 shows eastings in the project frame, and it is filled for the first
        // station.
        QCOMPARE(preview->horizontalHeaderItem(5)->text(), QStringLiteral("Easting (m)"));
        QVERIFY(!preview->item(0, 5)->text().isEmpty());
    }

    // A project in map coordinates with an imported set is written as it was read, and the
    // project read back places and computes every station the same.
    void projectWithImportedSetRoundTrips() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        testsupport::writeBytes(dir.filePath(QStringLiteral("survey.csv")), kLonLatSurvey);
        // The crs line sets the project frame, and the columns line reads the file as EPSG:4326.
        // The sphere lies near the stations, around 500089 east, so modelled gravity varies along
        // the line, which modeled[0] != modeled[3] checks.
        const QByteArray text =
            "HEADER\n"
            "displayunits\t1\t0\t0\t0\n"
            "offset\t2\t1\t0\t0\n"
            "crs\tEPSG:32633\n"
            "MASS\n"
            "SphereItem\tBody\ttrue\ttrue\t#ff0000\t400\t500300\t5338600\t-80\t40\n"
            "OBSERVATION SETS\n"
            "ObservationSet\tLine 10\tsurvey.csv\t1\t0\n"
            "columns\tcomma\t1\t3\t4\t5\t7\tEPSG:4326\n"
            "CROSS SECTIONS\n"
            "END\n";
        const QString first =
            testsupport::writeBytes(dir.filePath(QStringLiteral("first.gravproj")), text);
        const QString second = dir.filePath(QStringLiteral("second.gravproj"));
        std::vector<double> modeled;
        std::vector<Point3D> points;
        {
            // This window lives in its own scope, so it is destroyed before the written file is
            // read back.
            MainWindow mw;
            mw.readProjectFile(first);
            QCOMPARE(mw.document()->projectCrs(), QStringLiteral("EPSG:32633"));
            QCOMPARE(mw.getObservationSets().size(), size_t(1));
            ObservationSet* set = mw.getObservationSets().front();
            QCOMPARE(set->getName(), QStringLiteral("Line 10"));
            QCOMPARE(set->getNumberOfPoints(), 4);
            points = set->getPoints();
            for (int i = 0; i < 4; ++i)
                modeled.push_back(set->getModeledGravity(i));
            // Guards against a model that gives the same value everywhere, which would make the
            // later comparisons weak.
            QVERIFY(modeled[0] != modeled[3]);
            mw.writeProjectFile(second);
        }
        QFile written(second);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The written project must equal the input byte for byte, the columns and crs lines
        // included.
        QCOMPARE(written.readAll(), text);
        MainWindow again;
        again.readProjectFile(second);
        QCOMPARE(again.getObservationSets().size(), size_t(1));
        const ObservationSet* set = again.getObservationSets().front();
        QCOMPARE(set->getPoints(), points);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(set->getModeledGravity(i), modeled[static_cast<size_t>(i)]);
    }

    // The main window's add command: the file dialog, then the import dialog; the first
    // longitude/latitude set settles the project's frame, a cancelled import adds nothing.
    void mainWindowAddsAColumnFileInItsFrame() {
        QTemporaryDir dir;
        const QString path =
            testsupport::writeBytes(dir.filePath(QStringLiteral("line10.csv")), kLonLatSurvey);
        MainWindow mw;
        // Sets up the file choice for the next modal file dialog. It is called before each
        // createObservationSetFileSlot, which opens the file dialog and then the import dialog.
        const auto pickFile = [path] {
            testsupport::whenModal<QFileDialog>(
                [path](QFileDialog* d) { testsupport::chooseFile(d, path); });
        };
        pickFile();
        testsupport::whenModal<ColumnImportDialog>([](ColumnImportDialog* d) { d->reject(); });
        // A rejected import adds no set and leaves the project without a frame.
        mw.createObservationSetFileSlot();
        QVERIFY(mw.getObservationSets().empty());
        QCOMPARE(mw.document()->projectCrs(), QString());

        pickFile();
        testsupport::whenModal<ColumnImportDialog>([](ColumnImportDialog* d) { d->accept(); });
        mw.createObservationSetFileSlot();
        QCOMPARE(mw.getObservationSets().size(), size_t(1));
        QCOMPARE(mw.document()->projectCrs(), QStringLiteral("EPSG:32633"));
        // Adding the set marks the project unsaved; the undo below makes isSaved true again.
        QVERIFY(!mw.isSaved());
        const ObservationSet* set = mw.getObservationSets().front();
        QCOMPARE(mw.getObservationSetList()->item(0)->text(), QStringLiteral("line10"));
        QCOMPARE(set->getNumberOfPoints(), 4);
        QVERIFY(std::abs(set->getPoints()[0].x - 500089.17) < 0.01);

        // Naming the frame and adding the set are one step: undo leaves no frame behind.
        const std::vector<Point3D> placed = set->getPoints();
        QUndoStack* history = mw.document()->undoStack();
        // Setting the frame and adding the set form one undo entry, whose text names the frame.
        QCOMPARE(history->count(), 1);
        QCOMPARE(history->undoText(), QStringLiteral("Add \u201cline10\u201d in EPSG:32633"));
        history->undo();
        QVERIFY(mw.getObservationSets().empty());
        QCOMPARE(mw.document()->projectCrs(), QString());
        QVERIFY(mw.isSaved());
        history->redo();
        QCOMPARE(mw.document()->projectCrs(), QStringLiteral("EPSG:32633"));
        QCOMPARE(mw.getObservationSets().size(), size_t(1));
        QCOMPARE(mw.getObservationSets().front()->getPoints(), placed);

        // A second set in the same frame is a plain addition.
        pickFile();
        testsupport::whenModal<ColumnImportDialog>([](ColumnImportDialog* d) { d->accept(); });
        mw.createObservationSetFileSlot();
        // The frame is already set, so the second addition gets its own entry with the plain text.
        QCOMPARE(history->count(), 2);
        QCOMPARE(history->undoText(), QStringLiteral("Add \u201cline10\u201d"));
    }

    // Adding a comma file asks through the dialog instead of reading it as a set of nothing,
    // and reading it again uses the same choice.
    void addingACommaFileGoesThroughTheDialog() {
        QTemporaryDir dir;
        const QString path =
            testsupport::writeBytes(dir.filePath(QStringLiteral("four.csv")), "1,2,3,4\n5,6,7,8\n");
        // The handler is set before the ObservationSet constructor, which brings up the import
        // dialog for this comma file.
        testsupport::whenModal<ColumnImportDialog>([](ColumnImportDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText("Four");
            // Distance unit index 1 gives the 0.3048 scaling seen in the expected points; gravity
            // 8 becomes 8e-5 under the gravity unit set by init.
            dialog->findChild<QComboBox*>(QStringLiteral("distanceunit"))->setCurrentIndex(1);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        ObservationSet set(path, nullptr);
        QVERIFY(set.isInitialized());
        QCOMPARE(set.getName(), QStringLiteral("Four"));
        QCOMPARE(set.getNumberOfPoints(), 2);
        QCOMPARE(set.getPoints()[1], Point3D(5 * 0.3048, 6 * 0.3048, 7 * 0.3048));
        QCOMPARE(set.getEmpiricalData()[1], 8e-5);
        QVERIFY(set.getColumns());
        // The set keeps the layout that was chosen: comma, no header, columns 1 to 4.
        QCOMPARE(*set.getColumns(), layoutOf(ColumnDelimiter::comma, 0, 1, 2, 3, 4));

        // No handler is set for this read, so it goes by the stored layout and keeps the name
        // Four.
        testsupport::writeBytes(path, "9,10,11,12\n");
        set.readFile(set.getSource());
        QCOMPARE(set.getName(), QStringLiteral("Four"));
        QCOMPARE(set.getPoints(), std::vector<Point3D>({{9 * 0.3048, 10 * 0.3048, 11 * 0.3048}}));
    }

    // The value column's name suggests the field; the gravity unit then applies to gravity
    // alone, and a magnetic set is taken only with an Earth's field a survey can have met.
    // The imported set measures what was chosen, in E or nT.
    void dialogAsksForTheField_data() {
        // guessed is a FieldKind index: 0 for gravity, 1 for the gradient and 2 for magnetic, each
        // suggested by the value column's header. The gravity unit combo is enabled only for 0.
        // firstValue is 12.5 scaled: by 1e-5 for mGal, by 1e-9 for E and nT.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("guessed");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("earth"); // F, I, D as typed
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("firstValue");
        // The magnetic rows give intensity, inclination and declination as typed. A blank before
        // 62 is accepted; an empty intensity or an inclination of -91 is refused.
        QTest::newRow("gravity in mGal")
            << QByteArray("x,y,z,g_mGal") << 0 << "Gravity" << QStringList() << true << 12.5e-5;
        QTest::newRow("gradient") << QByteArray("x,y,z,Tzz_E") << 1 << "Tzz (E)" << QStringList()
                                  << true << 12.5e-9;
        QTest::newRow("total field in nT")
            << QByteArray("x,y,z,TMI (nT)") << 2 << "\u0394T (nT)"
            << QStringList{"48000", " 62", "-4.5"} << true << 12.5e-9;
        QTest::newRow("magnetic without an intensity")
            << QByteArray("x,y,z,mag") << 2 << "\u0394T (nT)" << QStringList{"", "62", "4"} << false
            << 0.0;
        QTest::newRow("inclination beyond the pole")
            << QByteArray("x,y,z,dT") << 2 << "\u0394T (nT)" << QStringList{"48000", "-91", "4"}
            << false << 0.0;
    }
    void dialogAsksForTheField() {
        QFETCH(QByteArray, header);
        QFETCH(int, guessed);
        QFETCH(QString, heading);
        QFETCH(QStringList, earth);
        QFETCH(bool, accepted);
        QFETCH(double, firstValue);
        QTemporaryDir dir;
        const QString path = testsupport::writeBytes(dir.filePath(QStringLiteral("line.csv")),
                                                     header + "\n0,0,1,12.5\n100,0,1,13.5\n");
        bool offered = false;
        testsupport::whenModal<ColumnImportDialog>([&](ColumnImportDialog* dialog) {
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            const auto* preview = dialog->findChild<QTableWidget*>(QStringLiteral("preview"));
            QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("field"))->currentIndex(),
                     guessed);
            QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("gravityunit"))->isEnabled(),
                     guessed == 0);
            QCOMPARE(preview->horizontalHeaderItem(4)->text(), heading);
            // Only as many fields as the row gives are filled, in the order intensity,
            // inclination, declination.
            const char* names[] = {"intensity", "inclination", "declination"};
            for (int i = 0; i < earth.size(); ++i)
                dialog->findChild<QLineEdit*>(QLatin1String(names[i]))->setText(earth.at(i));
            offered = ok->isEnabled();
            if (!offered)
                QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("summary"))
                            ->text()
                            .endsWith(FieldRows::earthFieldRule()));
            // Rejecting leaves the set uninitialized, which is checked once the constructor
            // returns.
            offered ? ok->click() : dialog->reject();
        });
        ObservationSet set(path, nullptr);
        QCOMPARE(offered, accepted);
        QCOMPARE(set.isInitialized(), accepted);
        if (!accepted)
            return;
        QCOMPARE(set.getField(), FieldKind(guessed));
        // The relative tolerance of 1e-15 allows for rounding in the last bits of the unit
        // conversion.
        QVERIFY(std::fabs(set.getEmpiricalData().front() - firstValue) <= 1e-15 * firstValue);
        if (set.getField() == FieldKind::magnetic)
            QVERIFY(set.getEarthField() == (EarthField{48000, 62, -4.5}));
    }
};

// Creates the application object that widget tests need and runs the slots in the order they are
// declared, which projOpensOnFirstUse relies on.
QTEST_MAIN(TestColumnImport)
#include "tst_columnimport.moc"
