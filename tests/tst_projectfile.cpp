// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/projectfilereader.h"
#include "core/files/projectfilewriter.h"
#include "core/files/projectreadersink.h"
#include "core/files/realtext.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/massitemobserver.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>
#include <algorithm>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {
// Tests ProjectFileReader and ProjectFileWriter against each other. Fixture text is read into a
// RecordingSink, which keeps every callback in order, and the sink's content() is then handed to
// the writer so that a round trip can be compared byte for byte with the input. The reader echoes
// each file line into the log beside its own messages, and messagesOf strips the echo so that
// tests compare only the messages. Which observation sets load, and how many points each has, is
// decided only by pointCountBySource, so no station file has to exist. A few tests change the
// working directory or the C numeric locale and restore them before checking results.
struct NullObserver : MassItemObserver {
    int notifications = 0;
    void massItemHasChanged(MassItem*) override { ++notifications; }
    void massItemNameHasChanged(MassItem*) override { ++notifications; }
};

// Keeps everything the reader hands over, in order, so a test can compare it or write it back.
struct RecordingSink : ProjectReaderSink {
    // Handed out through massItemObserver, so every body the reader builds reports its changes
    // here rather than to a real owner.
    NullObserver observer;
    QStringList logLines;
    // -7 is never written by the reader, so a field that still holds -7 after a read shows that no
    // displayunits value reached it; offsetAndUnitFields relies on this.
    ProjectDisplayUnitsRecord units{-7, -7, -7, -7};
    // The sink owns every body; content() lends raw pointers into this vector, so a ProjectContent
    // taken from it must not outlive the sink.
    std::vector<std::unique_ptr<MassItem>> items;
    std::vector<ProjectObservationSetRecord> sets;
    // Parallel to sets: entry i is the point count of sets[i], and it is what the anchor check in
    // applyPendingOffset looks up.
    std::vector<int> setPointCounts;
    std::vector<ProjectCrossSectionRecord> crossSections;
    // The mapped value is the point count that a loaded set reports for the anchor check.
    std::map<QString, int> pointCountBySource; // sources missing here do not load
    // Overwritten on every applyPendingOffset call, so after a read it holds the offset as the
    // reader last passed it.
    ProjectOffsetRecord offset;
    QString crs;
    // These three stay false and -1 until an anchor first takes hold; later calls never reset
    // them.
    bool anchored = false;
    int anchorSet = -1;
    int anchorPoint = -1;
    // Counts every applyPendingOffset call; pendingOffsetAppliesAfterEveryLine expects one call
    // for each line read.
    int offsetCalls = 0;

    // Receives both the echo of each file line and the reader's own messages, which are mixed in
    // one list; messagesOf separates them.
    void log(const QString& text) override { logLines << text; }
    void setGravityDisplayUnit(int code) override { units.gravity = code; }
    void setDistanceDisplayUnit(int code) override { units.distance = code; }
    void setDensityDisplayUnit(int code) override { units.density = code; }
    void setMassDisplayUnit(int code) override { units.mass = code; }
    // Stores the pending offset, then asks it whether its anchor names an existing point, passing
    // the number of sets loaded so far and a lookup of each set's point count. The lookup does no
    // bounds check of its own, so it depends on anchorTakesHold asking only for indices below that
    // count.
    void applyPendingOffset(const ProjectOffsetRecord& pending) override {
        ++offsetCalls;
        offset = pending;
        if (pending.anchorTakesHold(static_cast<int>(setPointCounts.size()),
                                    [this](int i) { return setPointCounts[i]; })) {
            // Once true it stays true, even if a later pending offset would not hold.
            anchored = true;
            anchorSet = pending.anchorSetIndex;
            anchorPoint = pending.anchorPointIndex;
        }
    }
    MassItemObserver* massItemObserver() override { return &observer; }
    // Ownership moves into items, so the body lives as long as the sink.
    void addMassItem(std::unique_ptr<MassItem> item) override { items.push_back(std::move(item)); }
    // Plain set: an unknown source returns false, which the reader reports as a set that could not
    // be loaded. The stored record is always named "set", not the name in the file, and has no
    // column layout; this is why round-trip tests put the file names back before writing.
    bool addObservationSet(const QString& source, int g, int d) override {
        auto found = pointCountBySource.find(source);
        if (found == pointCountBySource.end())
            return false;
        // The two ints are the unit codes from the file line, kept as given.
        sets.push_back({QStringLiteral("set"), source, g, d, std::nullopt});
        setPointCounts.push_back(found->second);
        return true;
    }
    // The record is stored whole, name and column layout included, so imported sets need no
    // renaming before they are written back.
    bool addImportedObservationSet(const ProjectObservationSetRecord& record) override {
        auto found = pointCountBySource.find(record.source);
        if (found == pointCountBySource.end())
            return false;
        sets.push_back(record);
        setPointCounts.push_back(found->second);
        return true;
    }
    // Sets of another field are kept whole, as an imported one is; gravity sets go the way
    // they always went.
    bool addObservationSetRecord(const ProjectObservationSetRecord& record) override {
        // A gravity set whose field line was read goes through the base class; anything else,
        // including a set whose field line could not be read and is kept in unreadFieldLine, is
        // stored whole so the writer can reproduce it.
        if (record.field == FieldKind::gravity && record.unreadFieldLine.isEmpty())
            return ProjectReaderSink::addObservationSetRecord(record);
        return addImportedObservationSet(record);
    }
    void setProjectCrs(const QString& code) override { crs = code; }
    void addCrossSection(const ProjectCrossSectionRecord& record) override {
        crossSections.push_back(record);
    }
    // Kept in SI, and in the record in the set's unit as a writer takes it.
    void setObservationSetNoise(double sigma) override {
        noise = sigma;
        // The scoped unit must stay alive across fieldToDisplay, since the conversion depends on
        // it.
        const ScopedGravityUnit unit(sets.back().fileGravityUnit);
        sets.back().noise = fieldToDisplay(sets.back().field, sigma);
    }
    // SI value of the last noise line read; stays 0 when there is none.
    double noise = 0.0;

    // What a writer makes of everything read, with the offset as last applied.
    ProjectContent content() const {
        ProjectContent c;
        c.displayUnits = units;
        c.offset = offset;
        for (const auto& item : items)
            c.massItems.push_back(item.get());
        c.observationSets = sets;
        c.crossSections = crossSections;
        c.crs = crs;
        return c;
    }
};

// QTextStream needs a non-const QString, so the text is copied; the reader is a temporary whose
// output lands entirely in the sink.
void readText(RecordingSink& sink, const QString& text) {
    QString copy = text;
    QTextStream in(&copy, QIODevice::ReadOnly);
    ProjectFileReader(sink).read(in);
}

// The log without anything that is a line of the file: the reader's own messages, in order.
// No message ever equals a file line, so the echo of any line (vertex lines or not) drops out.
QStringList messagesOf(const RecordingSink& sink, const QString& text) {
    // Lines are matched whole. A text ending in a newline yields a trailing empty entry, so an
    // empty log line would be dropped as well.
    const QStringList fileLines = text.split(QLatin1Char('\n'));
    QStringList messages;
    for (const QString& line : sink.logLines)
        if (!fileLines.contains(line))
            messages << line;
    return messages;
}

// Cross-section values that need both the 6-digit and the 12-digit forms: 123456.789, 1e-07 and
// 2.5e+06 are exactly what the first CrossSection line of kSampleProject holds.
ProjectCrossSectionRecord sectionRecord() {
    ProjectCrossSectionRecord r;
    r.observationSetIndex = 1;
    r.automaticBounds = false;
    r.x1 = 123456.789;
    r.x2 = -0.5;
    r.y1 = 1e-7;
    r.y2 = 2500000;
    r.automaticYAxis = false;
    r.ylow = -0.0001;
    r.yhigh = 0.00025;
    r.ytick0 = 0;
    r.ytickinterval = 5e-5;
    r.xmin = 0;
    r.xmax = 1000.25;
    r.realzoffset = 8;
    return r;
}

// The warning the reader logs when the input ends before END; structureOfTheFile and
// problemLinesAndMissingEnd compare it whole, leading tab included.
const QString missingEnd = QStringLiteral(
    "\tWarning: missing END: the project file ends before its last section is complete");

// One body of each kind, a prism with no vertices, two plain sets (one with an absolute path) and
// two cross sections. The offset line names set 1, point 2 as its anchor. Every real is given as
// the writer prints it, so reading it and writing it back reproduces it exactly.
const char* const kSampleProject =
    "HEADER\n"
    "displayunits\t1\t1\t1\t1\n"
    "offset\t1\t1\t2\t1.23457e-05\n"
    "MASS\n"
    "SphereItem\tOre body\ttrue\tfalse\t#ff8000\t2670.12345679\t100\t-200.5\t-1500\t250\n"
    "CylinderItem\tTunnel\tfalse\ttrue\t#00aa11\t-2670\t1\t2\t-30\t45.5\t3.25\n"
    "CloudItem\tBlob\ttrue\ttrue\t#123456\tpoints.txt\t1\t1000000\t10\t20\t-30\n"
    "PolygonPrismItem\tWedge\ttrue\ttrue\t#abcdef\t300\t0\t0\t-100\t90\n"
    "vertex\t-50\t0\n"
    "vertex\t50\t0\n"
    "vertex\t0\t-86.6025403784\n"
    "endvertices\n"
    "PolygonPrismItem\tEmpty\ttrue\ttrue\t#000000\t0\t0\t0\t0\t0\n"
    "endvertices\n"
    "OBSERVATION SETS\n"
    "ObservationSet\tLine A\tline_a.txt\t1\t0\n"
    "ObservationSet\tLine B\t/data/line_b.txt\t0\t1\n"
    "CROSS SECTIONS\n"
    "CrossSection\t1\tfalse\t123456.789\t-0.5\t1e-07\t2.5e+06\tfalse\t-0.0001\t0.00025\t0\t5e-05\t0"
    "\t1000.25\t8\n"
    "CrossSection\t-1\ttrue\t0\t1\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1\t8\n"
    "END\n";
// Every line of the magnetic kind, each after the record it belongs to, in the writer's order.
const char* const kMagneticProject =
    "HEADER\n"
    "displayunits\t1\t0\t0\t0\n"
    "offset\t2\t0\t0\t0\n"
    "fieldoffset\tgradient\t12.5\n"
    "fieldoffset\tmagnetic\t-35\n"
    "MASS\n"
    "SphereItem\tDyke\ttrue\ttrue\t#aaaaaa\t2800\t0\t0\t-500\t100\n"
    "magnetization\t0.05\t1.5\t60\t-10\n"
    "CylinderItem\tPipe\ttrue\ttrue\t#aaaaaa\t0\t0\t0\t-100\t30\t20\n"
    "strike\t1500\t1500\n"
    "magnetization\t0.01\t0\t0\t0\n"
    "CloudItem\tBlob\ttrue\ttrue\t#aaaaaa\t[invalid source]\t0\t0\t0\t0\t0\n"
    "magnetization\t0.02\t0\t0\t0\t125\n"
    "PolygonPrismItem\tBasin\ttrue\ttrue\t#aaaaaa\t-300\t0\t0\t0\t0\n"
    "vertex\t0\t0\n"
    "vertex\t10\t0\n"
    "vertex\t5\t-5\n"
    "endvertices\n"
    "magnetization\t-1e-05\t2\t45\t90\n"
    "OBSERVATION SETS\n"
    "ObservationSet\tGravity\tg.txt\t1\t0\n"
    "ObservationSet\tTzz\ttzz.csv\t1\t0\n"
    "columns\tcomma\t1\t1\t2\t3\t4\t-\n"
    "field\tgradient\n"
    "ObservationSet\tMag\tmag.txt\t0\t0\n"
    "field\tmagnetic\t50000\t65\t-3.5\n"
    "CROSS SECTIONS\n"
    "END\n";
} // namespace

// Each private slot is one QtTest case; a slot ending in _data fills the rows for the slot of the
// same name, which then runs once for each row.
class TestProjectFile : public QObject {
    Q_OBJECT

private slots:
    // Every kind, both real precisions, colours and vertex blocks, byte for byte.
    void writerProducesTheExactFormat() {
        // One observer serves every body; the bodies are stack objects whose addresses go straight
        // into content.massItems.
        NullObserver o;
        SphereItem sphere(&o);
        sphere.setName(QStringLiteral("Ore body"));
        // Visibility is the third field of a body line, so this becomes "true\tfalse" after the
        // name.
        sphere.setVisible(false);
        sphere.setColor(QColor(255, 128, 0));
        // More digits than 12 significant ones hold; the line must show 2670.12345679.
        sphere.setDensity(2670.123456789012);
        sphere.setPosition({100, -200.5, -1500});
        sphere.setRadius(250);
        CylinderItem cylinder(&o);
        cylinder.setName(QStringLiteral("Tunnel"));
        cylinder.setActive(false);
        cylinder.setColor(QColor(0, 0xaa, 0x11));
        cylinder.setDensity(-2670);
        cylinder.setPosition({1, 2, -30});
        cylinder.setAzimuth(45.5);
        cylinder.setRadius(3.25);
        CloudItem cloud(&o);
        cloud.setName(QStringLiteral("Blob"));
        cloud.setColor(QColor(0x12, 0x34, 0x56, 7)); // alpha is not stored
        // Source unit 1 is the "1" after the cloud's source in the expected line; on reading it
        // makes the cloud's point file count in feet.
        cloud.setSourceUnit(1);
        cloud.setPointMass(1e6);
        cloud.setPosition({10, 20, -30});
        PolygonPrismItem wedge(&o);
        wedge.setName(QStringLiteral("Wedge"));
        wedge.setColor(QColor(0xab, 0xcd, 0xef));
        wedge.setDensity(300);
        wedge.setPosition({0, 0, -100});
        wedge.setAzimuth(90);
        // The second number of each vertex is written as the vertex line's second field; 12 digits
        // turn -86.60254037844386 into -86.6025403784.
        wedge.setVertices({{-50, 0, 0}, {50, 0, 0}, {0, -86.60254037844386, 0}});
        // A prism with no vertices still gets its own "endvertices" line right after its record.
        PolygonPrismItem empty(&o);
        empty.setName(QStringLiteral("Empty"));
        empty.setColor(Qt::black);

        ProjectContent content;
        content.displayUnits = {1, 1, 1, 1};
        // Offset values use 6 digits: 1.234567891e-5 becomes 1.23457e-05.
        content.offset = {1, 1, 2, 1.234567891e-5};
        content.massItems = {&sphere, &cylinder, &cloud, &wedge, &empty};
        content.observationSets = {
            {QStringLiteral("Line A"), QStringLiteral("line_a.txt"), 1, 0, std::nullopt},
            {QStringLiteral("Line B"), QStringLiteral("/data/line_b.txt"), 0, 1, std::nullopt}};
        // automaticBounds and automaticYAxis stay at their defaults, which the expected line shows
        // as "true".
        ProjectCrossSectionRecord second;
        second.observationSetIndex = -1;
        second.x1 = 0;
        second.x2 = 1;
        second.y1 = second.y2 = 0;
        second.ylow = 0;
        second.yhigh = 1;
        second.ytick0 = 0;
        second.ytickinterval = 0.001;
        second.xmin = 0;
        second.xmax = 1;
        second.realzoffset = 8;
        content.crossSections = {sectionRecord(), second};

        QString expected = QString::fromLatin1(kSampleProject);
        // The cloud has no file behind it here, so its source is still empty.
        expected.replace(QStringLiteral("\tpoints.txt\t"), QStringLiteral("\t\t"));
        // The whole text must match, section keywords and the closing END included.
        QCOMPARE(ProjectFileWriter::projectText(content), expected);
    }

    // Text read and written again is the same text, and the values arrive in file order.
    void readBackAndWriteAgainIsIdentical() {
        // The cloud names "points.txt" relative to the working directory, so the file is created
        // in a temporary folder, which then becomes the current directory while the read runs.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile points(dir.filePath(QStringLiteral("points.txt")));
        QVERIFY(points.open(QIODevice::WriteOnly));
        points.write("0\t0\t-100\n10\t0\t-100\n");
        points.close();
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());

        RecordingSink sink;
        // Both sample sources load, so no message is expected at all; Line B has 3 points, enough
        // for the anchor's point 2.
        sink.pointCountBySource = {{QStringLiteral("line_a.txt"), 5},
                                   {QStringLiteral("/data/line_b.txt"), 3}};
        const QString text = QString::fromLatin1(kSampleProject);
        readText(sink, text);
        // Restored right after the read and before any check, because a failing QCOMPARE returns
        // from the test at once.
        QDir::setCurrent(previous);

        QCOMPARE(messagesOf(sink, text), QStringList());
        QCOMPARE(sink.items.size(), size_t(5));
        auto* cloud = dynamic_cast<CloudItem*>(sink.items[2].get());
        QVERIFY(cloud);
        QCOMPARE(cloud->getPoints().size(), size_t(2));
        // points.txt has z = -100 and the cloud's unit is feet: -100 × 0.3048 = -30.48 m. The
        // cloud's own position is not added to its points.
        QCOMPARE(cloud->getPoints()[0].z, -30.48); // 100 ft
        auto* wedge = dynamic_cast<PolygonPrismItem*>(sink.items[3].get());
        QVERIFY(wedge);
        QCOMPARE(wedge->getVertices().size(), size_t(3));
        // Read back at the 12 digits it was written with, not at the precision the writer test
        // started from.
        QCOMPARE(wedge->getVertices()[2].y, -86.6025403784);
        QCOMPARE(sink.items[0]->getColor(), QColor(255, 128, 0));
        QCOMPARE(sink.items[0]->isVisible(), false);
        QCOMPARE(sink.items[1]->isActive(), false);
        // The sample's offset line "offset\t1\t1\t2\t…" names set 1, point 2; it holds once Line B
        // with its 3 points has been added.
        QVERIFY(sink.anchored);
        QCOMPARE(sink.anchorSet, 1);
        QCOMPARE(sink.anchorPoint, 2);
        QCOMPARE(sink.offset.mode, 1);
        QCOMPARE(sink.crossSections.size(), size_t(2));
        // x1 is optional in the record and is present here because the line gave a number.
        QCOMPARE(*sink.crossSections[0].x1, 123456.789);
        QCOMPARE(sink.crossSections[0].automaticBounds, false);
        QCOMPARE(sink.crossSections[1].automaticYAxis, true);

        ProjectContent again = sink.content();
        // The sink recorded both plain sets as "set"; putting the file names back is all that
        // stands between the read content and the original text.
        again.observationSets[0].name = QStringLiteral("Line A");
        again.observationSets[1].name = QStringLiteral("Line B");
        QCOMPARE(ProjectFileWriter::projectText(again), text);
    }

    // A project in map coordinates with an imported set between two plain ones: the reader
    // looks one line ahead for the columns line and must hand every other line on untouched.
    void importedSetAndFrameReadBackAndWriteAgain() {
        // Sets 1 and 2 carry columns lines and sets 0 and 3 do not, so each plain set sits next to
        // an imported one; a mistake in the one-line look-ahead would give a columns line to the
        // wrong set or drop the line that follows it.
        const QString text = QStringLiteral("HEADER\n"
                                            "displayunits\t1\t0\t0\t0\n"
                                            "offset\t0\t1\t3\t0\n"
                                            "crs\tEPSG:32633\n"
                                            "MASS\n"
                                            "OBSERVATION SETS\n"
                                            "ObservationSet\tPlain\tplain.txt\t1\t0\n"
                                            "ObservationSet\tSurvey 2019\tsurvey.csv\t1\t1\n"
                                            "columns\tsemicolon\t2\t3\t4\t5\t6\tEPSG:4326\n"
                                            "ObservationSet\tLocal\tlocal.xyz\t0\t0\n"
                                            "columns\tspace\t0\t1\t2\t3\t4\t-\n"
                                            "ObservationSet\tLast\tlast.txt\t0\t0\n"
                                            "CROSS SECTIONS\n"
                                            "END\n");
        RecordingSink sink;
        // survey.csv has 4 points, so the anchor "offset\t0\t1\t3\t0" (set 1, point 3) can hold.
        sink.pointCountBySource = {{QStringLiteral("plain.txt"), 2},
                                   {QStringLiteral("survey.csv"), 4},
                                   {QStringLiteral("local.xyz"), 1},
                                   {QStringLiteral("last.txt"), 1}};
        readText(sink, text);
        QCOMPARE(messagesOf(sink, text), QStringList());
        QCOMPARE(sink.crs, QStringLiteral("EPSG:32633"));
        QCOMPARE(sink.sets.size(), size_t(4));
        QVERIFY(!sink.sets[0].columns);
        QVERIFY(sink.sets[1].columns);
        const ColumnLayout& survey = *sink.sets[1].columns;
        QCOMPARE(survey.delimiter, ColumnDelimiter::semicolon);
        QCOMPARE(survey.headerRows, 2);
        // The first number after the delimiter is the header row count, and x, y, z and gravity
        // follow as written, still counted from 1.
        QCOMPARE(QList<int>({survey.x, survey.y, survey.z, survey.g}), QList<int>({3, 4, 5, 6}));
        QCOMPARE(survey.crs, QStringLiteral("EPSG:4326"));
        QCOMPARE(sink.sets[1].name, QStringLiteral("Survey 2019"));
        // A "-" in the crs field of a columns line gives a layout with an empty coordinate system.
        QVERIFY(sink.sets[2].columns && sink.sets[2].columns->crs.isEmpty());
        QVERIFY(!sink.sets[3].columns);
        // The anchor names the fourth point of the imported set.
        QVERIFY(sink.anchored);

        ProjectContent again = sink.content();
        // Only the plain sets 0 and 3 lost their names; the imported sets 1 and 2 were kept whole
        // and still carry theirs.
        again.observationSets[0].name = QStringLiteral("Plain");
        again.observationSets[3].name = QStringLiteral("Last");
        QCOMPARE(ProjectFileWriter::projectText(again), text);
    }

    // Magnetic bodies, sets of other fields and their offsets: the lines after a record may
    // come in any order and read the same; written back, they come in the writer's order.
    void magneticLinesReadInAnyOrderAndWriteBack_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("as written") << QString(kMagneticProject);
        // Three pairs of neighbouring lines swap places: the strike and magnetization lines of the
        // cylinder, the columns and field lines of the gradient set, and the two fieldoffset
        // lines.
        QString shuffled = QString(kMagneticProject);
        shuffled.replace("strike\t1500\t1500\nmagnetization\t0.01\t0\t0\t0\n",
                         "magnetization\t0.01\t0\t0\t0\nstrike\t1500\t1500\n");
        shuffled.replace("columns\tcomma\t1\t1\t2\t3\t4\t-\nfield\tgradient\n",
                         "field\tgradient\ncolumns\tcomma\t1\t1\t2\t3\t4\t-\n");
        shuffled.replace("fieldoffset\tgradient\t12.5\nfieldoffset\tmagnetic\t-35\n",
                         "fieldoffset\tmagnetic\t-35\nfieldoffset\tgradient\t12.5\n");
        // Shows that at least one swap found its text, so the second row is not a copy of the
        // first.
        QVERIFY(shuffled != QString(kMagneticProject));
        QTest::newRow("tags reordered") << shuffled;
    }
    // Both rows must give the same values, and both must write back as kMagneticProject, so the
    // writer's order of follow-up lines does not depend on the order they were read in.
    void magneticLinesReadInAnyOrderAndWriteBack() {
        QFETCH(QString, text);
        RecordingSink sink;
        // All three sets load with 3 points each; the gradient and magnetic sets arrive through
        // the sink's whole-record path.
        sink.pointCountBySource = {{"g.txt", 3}, {"tzz.csv", 3}, {"mag.txt", 3}};
        readText(sink, text);
        QCOMPARE(messagesOf(sink, text), QStringList());
        QCOMPARE(sink.items.size(), size_t(4));
        const Magnetization sphere = sink.items[0]->getMagnetization();
        QCOMPARE(sphere.susceptibility, 0.05);
        QCOMPARE(sphere.remanentIntensity, 1.5);
        QCOMPARE(sphere.remanentInclination, 60.0);
        QCOMPARE(sphere.remanentDeclination, -10.0);
        QCOMPARE(sink.items[0]->getDensity(), 2800.0);
        QCOMPARE(dynamic_cast<CylinderItem&>(*sink.items[1]).getStrikeExtent(),
                 StrikeExtent({1500, 1500}));
        QCOMPARE(sink.items[1]->getMagnetization().susceptibility, 0.01);
        // Only a cloud takes a sixth magnetization value, the volume per point; here it is 125.
        QCOMPARE(sink.items[2]->getMagnetization().volumePerPoint, 125.0);
        QCOMPARE(dynamic_cast<PolygonPrismItem&>(*sink.items[3]).getVertices().size(), size_t(3));
        QCOMPARE(sink.items[3]->getMagnetization().remanentDeclination, 90.0);

        QCOMPARE(sink.sets.size(), size_t(3));
        QCOMPARE(sink.sets[0].field, FieldKind::gravity);
        QCOMPARE(sink.sets[1].field, FieldKind::gradient);
        QVERIFY(sink.sets[1].columns);
        // From "columns\tcomma\t1\t1\t2\t3\t4\t-": 1 header row, then x = 1, y = 2, z = 3 and the
        // field column = 4.
        QCOMPARE(sink.sets[1].columns->g, 4);
        QCOMPARE(sink.sets[2].field, FieldKind::magnetic);
        QVERIFY(sink.sets[2].earthField == (EarthField{50000, 65, -3.5}));
        QVERIFY(sink.sets[2].unreadFieldLine.isEmpty());
        // Field offsets are given in E and nT in the file and reach the sink in SI: 12.5 E becomes
        // 12.5e-9 and -35 nT becomes -35e-9.
        QCOMPARE(sink.offset.manualGradientOffset, 12.5e-9);
        QCOMPARE(sink.offset.manualMagneticOffset, -35e-9);

        ProjectContent again = sink.content();
        // Only set 0 went through the plain path and needs its name back.
        again.observationSets[0].name = QStringLiteral("Gravity");
        QCOMPARE(ProjectFileWriter::projectText(again), QString(kMagneticProject));
    }

    // A line that cannot be read is reported with its line number and costs nothing but
    // itself: the body stays, non-magnetic; a set of unknown field stays, marked unusable and
    // written back as read; an unknown tag is skipped after any record.
    void badTaggedLinesLoseNothingElse_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // writtenBack is what the writer must produce from the read content, which is not always
        // the text that was read.
        QTest::addColumn<QString>("writtenBack"); // the file as written after the read
        const QString text(kMagneticProject);
        // Replaces on a copy, so text stays whole for the rows after it.
        auto without = [&text](const QString& line) {
            return QString(text).replace(line + "\n", QString());
        };
        const QString notMagnetic = "must hold the susceptibility (SI), the remanent intensity "
                                    "(A/m, 0 or more), its inclination and declination (degrees)";
        QTest::newRow("magnetization: a word")
            << "magnetization\t0.05\t1.5\t60\t-10"
            << "magnetization\t0.05\tstrong\t60\t-10"
            << "\tline 8: SphereItem Dyke: magnetization " + notMagnetic +
                   ". The body is read as non-magnetic."
            << without("magnetization\t0.05\t1.5\t60\t-10");
        QTest::newRow("magnetization: negative remanence")
            << "magnetization\t0.01\t0\t0\t0"
            << "magnetization\t0.01\t-1\t0\t0"
            << "\tline 11: CylinderItem Pipe: magnetization " + notMagnetic +
                   ". The body is read as non-magnetic."
            << without("magnetization\t0.01\t0\t0\t0");
        // A cloud's magnetization needs the fifth number, the volume per point; without it the
        // whole line fails, and the message lists that value too.
        QTest::newRow("magnetization: cloud without volume")
            << "magnetization\t0.02\t0\t0\t0\t125"
            << "magnetization\t0.02\t0\t0\t0"
            << "\tline 13: CloudItem Blob: magnetization must hold the susceptibility (SI), the "
               "remanent intensity (A/m, 0 or more), its inclination and declination (degrees) "
               "and the volume per point (m3, 0 or more). The body is read as non-magnetic."
            << without("magnetization\t0.02\t0\t0\t0\t125");
        QTest::newRow("magnetization: a volume for a prism")
            << "magnetization\t-1e-05\t2\t45\t90"
            << "magnetization\t-1e-05\t2\t45\t90\t1"
            << "\tline 19: PolygonPrismItem Basin: magnetization " + notMagnetic +
                   ". The body is read as non-magnetic."
            << without("magnetization\t-1e-05\t2\t45\t90");
        QTest::newRow("magnetization: twice")
            << "magnetization\t0.05\t1.5\t60\t-10"
            << "magnetization\t0.05\t1.5\t60\t-10\nmagnetization\t9\t9\t9\t9"
            << "\tline 9: SphereItem Dyke: a second magnetization line was ignored." << text;
        const QString badField =
            ": field must be \"gradient\" or \"magnetic\" with the Earth's field intensity (nT, "
            "above 0), inclination (-90 to 90 degrees) and declination (degrees). The set is "
            "kept but used in no fit and no misfit.";
        for (const char* line :
             {"field\tmagnetic\t0\t65\t-3.5", "field\tmagnetic\t50000\t95\t0",
              "field\tgravitational", "field\tgradient\t1", "field\tmagnetic\t50000\t65"}) {
            const QString bad(line);
            QTest::newRow(line) << "field\tmagnetic\t50000\t65\t-3.5" << bad
                                << "\tline 26: ObservationSet Mag" + badField
                                << QString(text).replace("field\tmagnetic\t50000\t65\t-3.5", bad);
        }
        QTest::newRow("unknown tag after a body")
            << "strike\t1500\t1500"
            << "strike\t1500\t1500\nglow\t1"
            << "\tline 11: \"glow\" is no line known to follow CylinderItem Pipe; it was skipped."
            << text;
        QTest::newRow("unknown tag after a set")
            << "field\tgradient"
            << "field\tgradient\nglow\t0.1"
            << "\tline 25: \"glow\" is no line known to follow an ObservationSet; it was skipped."
            << text;
        QTest::newRow("unknown tag after a cross section")
            << "CROSS SECTIONS\nEND"
            << "CROSS SECTIONS\nCrossSection\t0\ttrue\t0\t1\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1\t8\n"
               "legend\tmap.png\nEND"
            << "\tline 29: \"legend\" is no line known to follow a CrossSection; it was skipped."
            << QString(text).replace(
                   "CROSS SECTIONS\n",
                   "CROSS "
                   "SECTIONS\nCrossSection\t0\ttrue\t0\t1\t0\t0\ttrue\t0\t1\t0\t0.001\t0\t1\t8\n");
        // The magnetic manual offset stays 0, and the expected text shows that the writer then
        // writes no fieldoffset line for that field.
        QTest::newRow("bad field offset")
            << "fieldoffset\tmagnetic\t-35"
            << "fieldoffset\tmagnetic\tlow"
            << "\tline 5: fieldoffset must be \"gradient\" and a value in E, or \"magnetic\" and "
               "a value in nT. That field's manual offset stays 0."
            << without("fieldoffset\tmagnetic\t-35");
    }
    // Each row changes exactly one line of kMagneticProject and expects one message, one counted
    // problem line and every body and set still present.
    void badTaggedLinesLoseNothingElse() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(QString, writtenBack);
        QString text(kMagneticProject);
        // Fails the row if its from text no longer occurs in the fixture, which would otherwise
        // change nothing and test nothing.
        QVERIFY(text.contains(from + "\n"));
        text.replace(from + "\n", to + "\n");
        RecordingSink sink;
        sink.pointCountBySource = {{"g.txt", 3}, {"tzz.csv", 3}, {"mag.txt", 3}};
        QTextStream in(&text, QIODevice::ReadOnly);
        // Kept in a variable rather than used as a temporary, so problemLineCount can be asked
        // after the read.
        ProjectFileReader reader(sink);
        reader.read(in);
        QCOMPARE(messagesOf(sink, text), QStringList{message});
        QCOMPARE(reader.problemLineCount(), 1);
        QCOMPARE(sink.items.size(), size_t(4));
        QCOMPARE(sink.sets.size(), size_t(3));
        QCOMPARE(sink.items[0]->getDensity(), 2800.0);
        QCOMPARE(sink.items[3]->getDensity(), -300.0);
        QCOMPARE(dynamic_cast<CylinderItem&>(*sink.items[1]).getStrikeExtent(),
                 StrikeExtent({1500, 1500}));
        QCOMPARE(sink.sets[1].field, FieldKind::gradient);
        QVERIFY(sink.sets[1].columns);
        // The field rows are the only ones whose message names the Mag set.
        const bool fieldBad = message.contains(QLatin1String("ObservationSet Mag"));
        QCOMPARE(sink.sets[2].unreadFieldLine.isEmpty(), !fieldBad);
        // Never taken for gravity, nor for a field with a guessed Earth's field.
        if (fieldBad)
            QCOMPARE(sink.sets[2].field, FieldKind::gravity);
        ProjectContent again = sink.content();
        again.observationSets[0].name = QStringLiteral("Gravity");
        QCOMPARE(ProjectFileWriter::projectText(again), writtenBack);
    }

    // An owner that knows gravity alone refuses sets of other fields rather than misreading
    // them.
    void gravityOnlyOwnersRefuseOtherFields() {
        // Overrides only the routing, sending every record to the base class, which lets through
        // only the plain gravity set from g.txt.
        struct GravityOnly : RecordingSink {
            bool addObservationSetRecord(const ProjectObservationSetRecord& record) override {
                return ProjectReaderSink::addObservationSetRecord(record);
            }
        } sink;
        sink.pointCountBySource = {{"g.txt", 3}, {"tzz.csv", 3}, {"mag.txt", 3}};
        readText(sink, QString(kMagneticProject));
        QCOMPARE(sink.sets.size(), size_t(1));
        QCOMPARE(sink.sets[0].source, QStringLiteral("g.txt"));
    }

    // A columns line that cannot be read costs its set, never the next one; a bad crs line
    // leaves a local frame.
    void malformedImportLines_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("crs");
        // Each failing columns line should produce two messages: its own, then lost, because its
        // set is dropped; the set on the next line must still load.
        const QString set = QStringLiteral("ObservationSet\tS\ts.csv\t0\t0\n");
        const QString next = QStringLiteral("ObservationSet\tT\tt.txt\t0\t0\n");
        const QString lost = QStringLiteral("\tObservation set could not be loaded from s.csv");
        const QStringList onlyNext = {QStringLiteral("t.txt")};
        QTest::newRow("too few fields")
            << set + "columns\tcomma\t1\t1\t2\t3\n" + next
            << QStringList{QStringLiteral("\tcolumns must have 7 parameters."), lost} << onlyNext
            << QString();
        QTest::newRow("unknown delimiter")
            << set + "columns\tpipe\t1\t1\t2\t3\t4\t-\n" + next
            << QStringList{QStringLiteral(
                               "\tcolumns: the delimiter must be tab, comma, semicolon or space."),
                           lost}
            << onlyNext << QString();
        QTest::newRow("negative header rows")
            << set + "columns\tcomma\t-1\t1\t2\t3\t4\t-\n" + next
            << QStringList{QStringLiteral("\tcolumns: the header rows must be a number from 0 up."),
                           lost}
            << onlyNext << QString();
        QTest::newRow("column zero")
            << set + "columns\tcomma\t1\t0\t2\t3\t4\t-\n" + next
            << QStringList{QStringLiteral("\tcolumns: x, y, z and gravity must be column "
                                          "numbers from 1 up."),
                           lost}
            << onlyNext << QString();
        QTest::newRow("crs not a code")
            << set + "columns\tcomma\t1\t1\t2\t3\t4\tWGS84\n" + next
            << QStringList{QStringLiteral(
                               "\tcolumns: the coordinate system must be an EPSG code or -."),
                           lost}
            << onlyNext << QString();
        // A columns line before any set raises no message and takes nothing from the set that
        // follows.
        QTest::newRow("columns line without a set before it")
            << QStringLiteral("columns\tcomma\t1\t1\t2\t3\t4\t-\n") + next << QStringList()
            << onlyNext << QString();
        QTest::newRow("valid") << set + "columns\tcomma\t1\t1\t2\t3\t4\t-\n" + next << QStringList()
                               << QStringList{QStringLiteral("s.csv"), "t.txt"} << QString();
        // A set line without a line end as the last text of the file: the look-ahead for a columns
        // line finds the end of input and the set must still be added.
        QTest::newRow("set as the last line of the file")
            << set.chopped(1) << QStringList() << QStringList{QStringLiteral("s.csv")} << QString();
    }
    void malformedImportLines() {
        QFETCH(QString, lines);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, added);
        QFETCH(QString, crs);
        RecordingSink sink;
        sink.pointCountBySource = {{QStringLiteral("s.csv"), 1}, {QStringLiteral("t.txt"), 1}};
        // Every fixture starts the same way and stops without CROSS SECTIONS or END.
        const QString text = QStringLiteral("HEADER\nMASS\nOBSERVATION SETS\n") + lines;
        readText(sink, text);
        // These fixtures end without END on purpose; that warning is tested on its own.
        QStringList got = messagesOf(sink, text);
        // Drops only the missing END warning and keeps every other message in its order.
        got.erase(std::remove_if(got.begin(), got.end(),
                                 [](const QString& m) {
                                     return m.startsWith(QLatin1String("\tWarning: missing END"));
                                 }),
                  got.end());
        QCOMPARE(got, messages);
        QStringList sources;
        for (const ProjectObservationSetRecord& r : sink.sets)
            sources << r.source;
        QCOMPARE(sources, added);
        QCOMPARE(sink.crs, crs);
    }

    void crsLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("crs");
        const QString ignored = QStringLiteral("ignored");
        // Only "EPSG:" followed by digits, as the single field after the tag, is accepted; every
        // other row gets the same message and leaves crs empty.
        QTest::newRow("EPSG code") << "crs\tEPSG:32633"
                                   << "EPSG:32633";
        QTest::newRow("lower case") << "crs\tepsg:32633" << ignored;
        QTest::newRow("no number") << "crs\tEPSG:" << ignored;
        QTest::newRow("proj string") << "crs\t+proj=utm +zone=33" << ignored;
        QTest::newRow("extra field") << "crs\tEPSG:32633\tx" << ignored;
        // A crs tag with no value at all counts as a bad line, not as a blank one.
        QTest::newRow("empty") << "crs" << ignored;
    }
    void crsLine() {
        QFETCH(QString, line);
        QFETCH(QString, crs);
        RecordingSink sink;
        const QString text = QStringLiteral("HEADER\n") + line +
                             QStringLiteral("\nMASS\nOBSERVATION SETS\nCROSS SECTIONS\nEND\n");
        readText(sink, text);
        // "ignored" marks a row that expects the line to be rejected; it is never taken as a code.
        if (crs == QLatin1String("ignored")) {
            QCOMPARE(sink.crs, QString());
            QCOMPARE(messagesOf(sink, text),
                     QStringList{QStringLiteral("\tcrs must be one EPSG code such as EPSG:32633. "
                                                "The project keeps a local frame.")});
        } else {
            QCOMPARE(sink.crs, crs);
            QCOMPARE(messagesOf(sink, text), QStringList());
        }
    }

    // Each row is one line put into its section of an otherwise valid file; the messages
    // are what the reader writes besides the echo, and `added` the records that came through.
    void malformedLines_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("added");

        // Prefixes the reader uses for per-field messages; the prism one has no colon because the
        // messages use different separators after the name.
        const QString sphereMsg = QStringLiteral("\tSphereItem S: ");
        const QString prismMsg = QStringLiteral("\tPolygonPrismItem P");
        // Valid active, visible and colour fields, so that only the fields after them are under
        // test.
        const QString good = QStringLiteral("\ttrue\ttrue\t#102030\t");
        // The count excludes the tag: a sphere has a name, two flags, a colour, a density, three
        // coordinates and a radius, 9 in all.
        QTest::newRow("sphere with 8 parameters")
            << "MASS"
            << "SphereItem\tS\ttrue\ttrue\t#102030\t1\t2\t3\t4"
            << QStringList{"\tSphereItem must have 9 parameters. This item could not be added."}
            << 0;
        // The count must be exactly 9, so a tab inside a name makes a tenth field and the whole
        // line fails.
        QTest::newRow("a tab in a name adds a field")
            << "MASS"
            << "SphereItem\tS\tx" + good + "1\t2\t3\t4\t5"
            << QStringList{"\tSphereItem must have 9 parameters. This item could not be added."}
            << 0;
        QTest::newRow("cylinder count")
            << "MASS"
            << "CylinderItem\tC"
            << QStringList{"\tCylinderItem must have 10 parameters. This item could not be added."}
            << 0;
        QTest::newRow("cloud count")
            << "MASS"
            << "CloudItem"
            << QStringList{"\tCloudItem must have 10 parameters. This item could not be added."}
            << 0;
        // This message has no leading tab. The vertex and endvertices lines after the rejected
        // prism raise no message of their own.
        QTest::newRow("prism count, its block then ignored")
            << "MASS"
            << "PolygonPrismItem\tP\ttrue\nvertex\t1\t2\nendvertices"
            << QStringList{"PolygonPrismItem must have 9 parameters. This item could not be added."}
            << 0;
        // A line with the right count is kept even when every value is bad: added is 1. Non-"true"
        // flags raise no message; the centre gets one message for its three coordinates together.
        QTest::newRow("sphere: every field bad")
            << "MASS"
            << "SphereItem\tS\tyes\tno\tnot-a-colour\tdense\t1\tx\t3\tbig"
            << QStringList{"\tSphereItem S: Color could not be parsed.",
                           sphereMsg + "Density could not be converted to double.",
                           sphereMsg + "Center coordinate could not be converted to doubles.",
                           sphereMsg + "Radius could not be converted to double."}
            << 1;
        // "nan", "inf" and "-inf" are refused although a C conversion would accept them; "inf"
        // among the coordinates gives a single centre message.
        QTest::newRow("NaN and infinity are not numbers")
            << "MASS"
            << "SphereItem\tS" + good + "nan\tinf\t0\t0\t-inf"
            << QStringList{sphereMsg + "Density could not be converted to double.",
                           sphereMsg + "Center coordinate could not be converted to doubles.",
                           sphereMsg + "Radius could not be converted to double."}
            << 1;
        // Only 1e999 overflows; ±1e308 are finite, and 1e-320, below the smallest normal double,
        // is still taken as a radius.
        QTest::newRow("overflowing number")
            << "MASS"
            << "SphereItem\tS" + good + "1e999\t1e308\t-1e308\t0\t1e-320"
            << QStringList{sphereMsg + "Density could not be converted to double."} << 1;
        // A decimal comma is refused whatever the user's locale.
        QTest::newRow("decimal comma is not a number")
            << "MASS"
            << "SphereItem\tS" + good + "2,5\t0\t0\t0\t1"
            << QStringList{sphereMsg + "Density could not be converted to double."} << 1;
        // Messages are compared exactly, including the separator each one puts after the item
        // name; an empty colour field fails to parse.
        QTest::newRow("cylinder: every field bad, odd wording kept")
            << "MASS"
            << "CylinderItem\tC\ttrue\ttrue\t\t-\t1\t2\t\t-\t-"
            << QStringList{"\tCylinderItem C: Color could not be parsed.",
                           "\tCylinderItem C Density could not be converted to double.",
                           "\tCylinderItem CCenter coordinate could not be converted to doubles.",
                           "\tCylinderItem C: Azimuth could not be converted to double.",
                           "\tCylinderItem C: Radius could not be converted to double."}
            << 1;
        // "red" and "nowhere.txt" raise no message here; the unit word, the point mass and the z
        // coordinate each raise one.
        QTest::newRow("cloud: every field bad")
            << "MASS"
            << "CloudItem\tK\ttrue\ttrue\tred\tnowhere.txt\tfeet\theavy\t0\t0\tz"
            << QStringList{"\tCloudItem K: Distance unit could not be parsed.",
                           "\tCloudItem K: Point mass could not be converted to double.",
                           "\tCloudItem K: Center coordinate could not be converted to doubles."}
            << 1;
        // Each bad vertex line gives one message: too few fields, a non-number, a line that is not
        // a vertex, and too many fields. "vertex\t3\t4" is read normally and endvertices closes
        // the block.
        QTest::newRow("prism: fields and vertex lines bad")
            << "MASS"
            << "PolygonPrismItem\tP\ttrue\ttrue\t#zzzzzz\tx\t0\t0\ty\tz\n"
               "vertex\t1\n"
               "vertex\ta\t2\n"
               "corner\t1\t2\n"
               "vertex\t1\t2\t3\n"
               "vertex\t3\t4\n"
               "endvertices"
            << QStringList{"\tPolygonPrismItem P: Color could not be parsed.",
                           prismMsg + ": Density could not be converted to double.",
                           prismMsg + ": Center coordinate could not be converted to doubles.",
                           prismMsg + ": Azimuth could not be converted to double.",
                           prismMsg + ":Vertex could not be read. Vertices must be formatted like "
                                      "this: \"vertex[tab]x[tab]z\".  Don't forget that your "
                                      "vertex list should end with a single line that says "
                                      "\"endvertices\".",
                           prismMsg + ": Vertex could not be converted to doubles.",
                           prismMsg + ": vertex keyword expected. Don't forget that your vertex "
                                      "list should end with a single line that says "
                                      "\"endvertices\".",
                           prismMsg + ":Vertex could not be read. Vertices must be formatted like "
                                      "this: \"vertex[tab]x[tab]z\".  Don't forget that your "
                                      "vertex list should end with a single line that says "
                                      "\"endvertices\"."}
            << 1;
        // An unknown body keyword, a blank line, a stray vertex block and a section keyword out of
        // order are all passed over silently; END then stops the read.
        QTest::newRow("unknown keywords and stray lines are silent")
            << "MASS"
            << "TorusItem\ta\n\nvertex\t1\t2\nendvertices\nHEADER\nEND" << QStringList() << 0;
        // Set lines have a name, a source and two unit codes; three fields fail the count.
        QTest::newRow("set count")
            << "OBSERVATION SETS"
            << "ObservationSet\tname\tline_a.txt\t0"
            << QStringList{"\tObservationSet must have 4 parameters. This Observation Set could "
                           "not be added."}
            << 0;
        // Unit codes are numbers; a unit word is reported under the set's source.
        QTest::newRow("set units")
            << "OBSERVATION SETS"
            << "ObservationSet\tname\tline_a.txt\tmGal\t0"
            << QStringList{"\tImproper units in observation set line_a.txt"} << 0;
        // gone.txt is not in the sink's pointCountBySource, so addObservationSet refuses it.
        QTest::newRow("set file missing")
            << "OBSERVATION SETS"
            << "ObservationSet\tname\tgone.txt\t0\t0"
            << QStringList{"\tObservation set could not be loaded from gone.txt"} << 0;
        // The name in the file is not what the sink records, so it does not matter what it says.
        QTest::newRow("set loads")
            << "OBSERVATION SETS"
            << "ObservationSet\tignored\tline_a.txt\t1\t1" << QStringList() << 1;
        // Like the prism count message, this one has no leading tab.
        QTest::newRow("cross section count")
            << "CROSS SECTIONS"
            << "CrossSection\t0\ttrue"
            << QStringList{"CrossSection must have 14 parameters. This cross section could not "
                           "be added."}
            << 0;
        // Fourteen fields pass the count, so the section is kept; "true" and "false" are read
        // without complaint, and each other field gives its own message, the nan in realzoffset
        // included.
        QTest::newRow("cross section: every number bad")
            << "CROSS SECTIONS"
            << "CrossSection\tone\ttrue\ta\tb\tc\td\tfalse\te\tf\tg\th\ti\tj\tnan"
            << QStringList{"CrossSection: The ObservationSet index could not be read as an int.",
                           "CrossSection: x1 could not be converted to double.",
                           "CrossSection: x2 could not be converted to double.",
                           "CrossSection: y1 could not be converted to double.",
                           "CrossSection: y2 could not be converted to double.",
                           "CrossSection: ylow could not be converted to double.",
                           "CrossSection: yhigh could not be converted to double.",
                           "CrossSection: ytick0 could not be converted to double.",
                           "CrossSection: ytickinterval could not be converted to double.",
                           "CrossSection: xmin could not be converted to double.",
                           "CrossSection: xmax could not be converted to double.",
                           "CrossSection: realzoffset could not be converted to double."}
            << 1;
        // A short displayunits line, an offset line with bad and empty fields and an unknown tag
        // raise no message in HEADER.
        QTest::newRow("header: short and bad lines are silent")
            << "HEADER"
            << "displayunits\t0\noffset\tx\t\nunknown\t1" << QStringList() << 0;
        // The same message serves a degree that is out of range and a field word the reader does
        // not know.
        QTest::newRow("regional: degree out of range")
            << "HEADER"
            << "regional\t3"
            << QStringList{"\tregional: the degree must be 1 (a plane) or 2 (a quadratic). The "
                           "offset stays a constant."}
            << 0;
        QTest::newRow("regional: unknown field")
            << "HEADER"
            << "regional\tseismic\t1"
            << QStringList{"\tregional: the degree must be 1 (a plane) or 2 (a quadratic). The "
                           "offset stays a constant."}
            << 0;
        // Degree 2 needs five coefficients; two are given.
        QTest::newRow("regional: too few coefficients")
            << "HEADER"
            << "regional\t2\t1e-8\t0"
            << QStringList{"\tregional: a degree 2 trend has 5 coefficients after the degree. "
                           "The offset stays a constant."}
            << 0;
        // The coefficients are counted from 1, so the nan is coefficient 2.
        QTest::newRow("regional: coefficient not a number")
            << "HEADER"
            << "regional\t1\t1e-8\tnan"
            << QStringList{"\tregional: coefficient 2 is not a number. The offset stays a "
                           "constant."}
            << 0;
        // A noise of 0 is refused but the set is still added, and its stations keep equal weights.
        QTest::newRow("noise: not above zero, the set still loads")
            << "OBSERVATION SETS"
            << "ObservationSet\tignored\tline_a.txt\t1\t1\nnoise\t0"
            << QStringList{"\tnoise must be one standard deviation above 0, in the set's unit. "
                           "The set's stations are weighted alike."}
            << 1;
    }

    // The regional and noise lines: read into the records, unknown to older readers only as
    // lines they skip, and written back byte for byte.
    void regionalAndNoiseLinesRoundTrip_data() {
        // Each row gives HEADER lines and lines after the one set; gravity's regional degree and
        // coefficients and the SI noise are read back, and the whole file must then be written
        // again unchanged.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("setLines");
        QTest::addColumn<int>("gravityDegree");
        QTest::addColumn<QList<double>>("gravityCoefficients");
        QTest::addColumn<double>("noiseSI");
        // A degree with no coefficients: gravity has degree 1 and the two coefficients come back
        // as 0.
        QTest::newRow("fitted plane") << "offset\t2\t0\t0\t0\nregional\t1\n"
                                      << "" << 1 << QList<double>{0, 0} << 0.0;
        QTest::newRow("typed quadratic")
            << "offset\t0\t1\t0\t2e-05\nregional\t2\t1e-08\t-2e-08\t3e-12\t0\t-1e-12\n"
            << "" << 2 << QList<double>{1e-8, -2e-8, 3e-12, 0, -1e-12} << 0.0;
        // The split in the literal falls inside 1e-09. A magnetic trend beside the gravity one
        // leaves gravity's own values as given.
        QTest::newRow("magnetic beside gravity")
            << "offset\t0\t1\t0\t0\nregional\t1\t1e-08\t0\nregional\tmagnetic\t2\t1e-"
               "09\t0\t0\t0\t2e-15\n"
            << "" << 1 << QList<double>{1e-8, 0} << 0.0;
        // The set's gravity unit code is 1, so 0.05 in the file is 5e-7 in SI.
        QTest::newRow("noise in mGal") << "offset\t2\t1\t0\t0\n"
                                       << "noise\t0.05\n"
                                       << 0 << QList<double>{} << 5e-7;
        // Trends for gradient and magnetic leave gravity at degree 0 with no coefficients, and the
        // noise of the magnetic set is in nT: 2 becomes 2e-9.
        QTest::newRow("fitted gradient quadratic, noise in nT of a magnetic set")
            << "offset\t2\t0\t0\t0\nregional\tgradient\t2\nregional\tmagnetic\t1\n"
            << "field\tmagnetic\t50000\t65\t-3.5\nnoise\t2\n"
            << 0 << QList<double>{} << 2e-9;
    }
    void regionalAndNoiseLinesRoundTrip() {
        QFETCH(QString, header);
        QFETCH(QString, setLines);
        QFETCH(int, gravityDegree);
        QFETCH(QList<double>, gravityCoefficients);
        QFETCH(double, noiseSI);
        // The set is named "set" in the file, matching the name the sink records, so this text can
        // be written back without renaming.
        const QString text = "HEADER\ndisplayunits\t1\t0\t0\t0\n" + header +
                             "MASS\nOBSERVATION SETS\nObservationSet\tset\tline_a.txt\t1\t0\n" +
                             setLines + "CROSS SECTIONS\nEND\n";
        RecordingSink sink;
        sink.pointCountBySource = {{QStringLiteral("line_a.txt"), 5}};
        readText(sink, text);
        QCOMPARE(messagesOf(sink, text), QStringList());
        const RegionalField& gravity = sink.offset.regional.of(FieldKind::gravity);
        QCOMPARE(gravity.degree, gravityDegree);
        QCOMPARE(QList<double>(gravity.coefficients.begin(), gravity.coefficients.end()),
                 gravityCoefficients);
        QCOMPARE(sink.noise, noiseSI);
        // Exact equality shows that the regional, field and noise lines come back in the same
        // places and with the same digits.
        QCOMPARE(ProjectFileWriter::projectText(sink.content()), text);
    }
    // Builds a file with the four section keywords in order and END, and inserts the row's lines
    // right after the keyword its section names.
    void malformedLines() {
        QFETCH(QString, section);
        QFETCH(QString, lines);
        QFETCH(QStringList, messages);
        QFETCH(int, added);
        QStringList file{"HEADER"};
        auto put = [&](const char* name) {
            if (section == QLatin1String(name))
                file << lines;
        };
        put("HEADER");
        file << "MASS";
        put("MASS");
        file << "OBSERVATION SETS";
        put("OBSERVATION SETS");
        file << "CROSS SECTIONS";
        put("CROSS SECTIONS");
        file << "END";
        const QString text = file.join(QLatin1Char('\n')) + QLatin1Char('\n');

        RecordingSink sink;
        sink.pointCountBySource = {{QStringLiteral("line_a.txt"), 5}};
        readText(sink, text);
        QCOMPARE(messagesOf(sink, text), messages);
        // Bodies, sets and cross sections are counted together, since each row puts lines into a
        // single section.
        const int count =
            static_cast<int>(sink.items.size() + sink.sets.size() + sink.crossSections.size());
        QCOMPARE(count, added);
    }

    void malformedValuesFallBackToDefaults() {
        RecordingSink sink;
        // "TRUE" is not "true"; the colour, density and radius are bad, one coordinate is bad and
        // the radius is negative; the cylinder's colour has an alpha part.
        readText(sink, QStringLiteral("HEADER\nMASS\n"
                                      "SphereItem\tS\tTRUE\ttrue\tbad\tx\t1\t2\tx\t-5\n"
                                      "CylinderItem\tC\ttrue\tfalse\t#80ff0000\t7\t1\t2\t3\tx\t2\n"
                                      "END\n"));
        QCOMPARE(sink.items.size(), size_t(2));
        auto* sphere = dynamic_cast<SphereItem*>(sink.items[0].get());
        // The first flag after the name is the active one.
        QCOMPARE(sphere->isActive(), false); // only exactly "true" is true
        // An unparsable colour falls back to grey, the same #aaaaaa that written defaults show.
        QCOMPARE(sphere->getColor(), QColor(170, 170, 170, 255));
        QCOMPARE(sphere->getDensity(), 0.0);
        // One bad coordinate resets the whole position, even though the other two were valid
        // numbers.
        QCOMPARE(sphere->getPosition(), Point3D());
        // A radius given as -5 comes back as 5.
        QCOMPARE(sphere->getRadius(), 5.0);
        auto* cylinder = dynamic_cast<CylinderItem*>(sink.items[1].get());
        // "#80ff0000" is read as alpha, red, green and blue; the alpha is then replaced by fully
        // opaque.
        QCOMPARE(cylinder->getColor(), QColor(255, 0, 0, 255)); // alpha forced opaque
        QCOMPARE(cylinder->getPosition(), Point3D(1, 2, 3));
        QCOMPARE(cylinder->getAzimuth(), 0.0);
        QCOMPARE(cylinder->getRadius(), 2.0);
    }

    // A finite body's strike line follows its record (after "endvertices" for a prism), 12
    // digits and "inf" for an infinite side; a 2-D body has none. The file reads back to the
    // same lengths and writes again unchanged, also when the strike line is the last line.
    void strikeLinesRoundTrip() {
        NullObserver o;
        CylinderItem pipe(&o);
        pipe.setName(QStringLiteral("Pipe"));
        pipe.setRadius(3.25);
        pipe.setStrikeExtent({1500, 1500});
        PolygonPrismItem basin(&o);
        basin.setName(QStringLiteral("Basin"));
        basin.setVertices({Point3D(0, 0, 0), Point3D(10, 0, 0), Point3D(5, -5, 0)});
        // 12 significant digits turn 1234.567890123456 into 1234.56789012, and the infinite side
        // is written as "inf".
        basin.setStrikeExtent({1234.567890123456, StrikeExtent::infinite});
        // A prism with no vertices and no strike extent set; it is written without a strike line.
        PolygonPrismItem flat(&o);
        flat.setName(QStringLiteral("Flat"));
        ProjectContent content;
        content.massItems = {&pipe, &basin, &flat};
        const QString text = ProjectFileWriter::projectText(content);
        const QString mass =
            QStringLiteral("MASS\n"
                           "CylinderItem\tPipe\ttrue\ttrue\t#aaaaaa\t0\t0\t0\t0\t0\t3.25\n"
                           "strike\t1500\t1500\n"
                           "PolygonPrismItem\tBasin\ttrue\ttrue\t#aaaaaa\t0\t0\t0\t0\t0\n"
                           "vertex\t0\t0\nvertex\t10\t0\nvertex\t5\t-5\nendvertices\n"
                           "strike\t1234.56789012\tinf\n"
                           "PolygonPrismItem\tFlat\ttrue\ttrue\t#aaaaaa\t0\t0\t0\t0\t0\n"
                           "endvertices\n"
                           "OBSERVATION SETS\n");
        // Checks only the MASS section, from its keyword up to OBSERVATION SETS, and prints the
        // whole text if it fails.
        QVERIFY2(text.contains(mass), qPrintable(text));

        RecordingSink sink;
        readText(sink, text);
        QCOMPARE(messagesOf(sink, text), QStringList());
        QCOMPARE(sink.items.size(), size_t(3));
        QCOMPARE(dynamic_cast<CylinderItem&>(*sink.items[0]).getStrikeExtent(),
                 StrikeExtent({1500, 1500}));
        // Compared with the 12-digit value that was written, not with the value that was set.
        QCOMPARE(dynamic_cast<PolygonPrismItem&>(*sink.items[1]).getStrikeExtent(),
                 StrikeExtent({1234.56789012, StrikeExtent::infinite}));
        QVERIFY(dynamic_cast<PolygonPrismItem&>(*sink.items[2]).getStrikeExtent().isInfinite());
        QCOMPARE(ProjectFileWriter::projectText(sink.content()), text);

        // A file cut off right after a strike line still delivers that body.
        RecordingSink cut;
        // No line end and no later section: the body with its strike line must still reach the
        // sink.
        readText(cut, QStringLiteral("HEADER\nMASS\n"
                                     "CylinderItem\tC\ttrue\ttrue\t#102030\t1\t2\t3\t4\t5\t6\n"
                                     "strike\t0\t42.5"));
        QCOMPARE(cut.items.size(), size_t(1));
        QCOMPARE(dynamic_cast<CylinderItem&>(*cut.items[0]).getStrikeExtent(),
                 StrikeExtent({0, 42.5}));
    }

    // Bad strike lines are reported and the body keeps an infinite side; they never stop the
    // reading or lose the body.
    void strikeLineProblems_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<double>("ahead");
        QTest::addColumn<double>("behind");
        // Each row ends with the body whose strike extent is checked: the test reads it from the
        // last item added.
        const QString cylinder =
            QStringLiteral("CylinderItem\tC\ttrue\ttrue\t#102030\t1\t2\t3\t4\t5\t6\n");
        const QString prism = QStringLiteral("PolygonPrismItem\tP\ttrue\ttrue\t#102030\t1\t2\t3\t"
                                             "4\t5\nvertex\t0\t0\nendvertices\n");
        const QString unreadable = QStringLiteral(
            ": Strike length could not be read; it must be inf or 0 to 1e+12 metres. That side "
            "stays infinitely long.");
        const QString misplaced = QStringLiteral(
            "\tA strike line must follow a CylinderItem or a PolygonPrismItem. It was ignored.");
        const double inf = StrikeExtent::infinite;
        // With only one length, the whole line is dropped and both sides stay infinite.
        QTest::newRow("one length only")
            << cylinder + "strike\t100"
            << QStringList{"\tCylinderItem C: strike must have 2 parameters. The body stays "
                           "infinitely long."}
            << inf << inf;
        // Each side is checked on its own: the word leaves the first side infinite and the second
        // keeps 250.
        QTest::newRow("a word") << prism + "strike\tfar\t250"
                                << QStringList{"\tPolygonPrismItem P" + unreadable} << inf << 250.0;
        QTest::newRow("negative and nan")
            << cylinder + "strike\t-5\tnan" << QStringList{"\tCylinderItem C" + unreadable} << inf
            << inf;
        // 2e12 is above the 1e12 limit, so that side stays infinite while 10 is kept.
        QTest::newRow("beyond any body on Earth")
            << cylinder + "strike\t10\t2e12" << QStringList{"\tCylinderItem C" + unreadable} << 10.0
            << inf;
        // Only the first strike line after a body is taken; the second is reported as misplaced
        // and the extent stays 1 and 2.
        QTest::newRow("a second strike line")
            << prism + "strike\t1\t2\nstrike\t3\t4" << QStringList{misplaced} << 1.0 << 2.0;
        // The strike line after the sphere is refused, and the cylinder after it, with no strike
        // line, is the body under test.
        QTest::newRow("after a sphere")
            << "SphereItem\tS\ttrue\ttrue\t#102030\t1\t2\t3\t4\t5\nstrike\t1\t2" + QString("\n") +
                   cylinder
            << QStringList{misplaced} << inf << inf;
        QTest::newRow("zero on both sides")
            << cylinder + "strike\t0\t0" << QStringList() << 0.0 << 0.0;
    }
    void strikeLineProblems() {
        QFETCH(QString, lines);
        QFETCH(QStringList, messages);
        QFETCH(double, ahead);
        QFETCH(double, behind);
        // Each row's lines go in MASS, and the newline added here closes a row whose last line has
        // none.
        const QString text = "HEADER\nMASS\n" + lines + "\nOBSERVATION SETS\nCROSS SECTIONS\nEND\n";
        RecordingSink sink;
        readText(sink, text);
        QCOMPARE(messagesOf(sink, text), messages);
        QVERIFY(!sink.items.empty());
        const MassItem* body = sink.items.back().get();
        StrikeExtent extent;
        // A body of any other kind would leave extent at its default; each row ends with a
        // cylinder or a prism, so this does not arise.
        if (auto* c = dynamic_cast<const CylinderItem*>(body))
            extent = c->getStrikeExtent();
        else if (auto* p = dynamic_cast<const PolygonPrismItem*>(body))
            extent = p->getStrikeExtent();
        QCOMPARE(extent, StrikeExtent({ahead, behind}));
    }

    void vertexBlock_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("linesLeft");
        // linesLeft is the number of lines the block leaves unread: reading stops right after
        // endvertices.
        QTest::newRow("closed") << QStringList{"vertex\t1\t2", "endvertices", "MASS"} << 1 << 0
                                << 1;
        QTest::newRow("empty") << QStringList{"endvertices", "x"} << 0 << 0 << 1;
        // Without endvertices, the section keywords are taken as bad vertex lines, three messages,
        // and nothing is left for the caller.
        QTest::newRow("unterminated swallows the rest")
            << QStringList{"vertex\t1\t2", "OBSERVATION SETS", "CROSS SECTIONS", "END"} << 1 << 3
            << 0;
        // A trailing blank and upper case are each a bad line; only the third line closes the
        // block.
        QTest::newRow("endvertices must be exact")
            << QStringList{"endvertices ", "ENDVERTICES", "endvertices"} << 0 << 2 << 0;
        QTest::newRow("a stray CR counts as blank space")
            << QStringList{"vertex\t1\t2\r", "endvertices"} << 1 << 0 << 0;
    }
    void vertexBlock() {
        QFETCH(QStringList, lines);
        QFETCH(int, vertices);
        QFETCH(int, messages);
        QFETCH(int, linesLeft);
        QStringList pending = lines;
        QStringList logged;
        // readVertexBlock pulls lines through the callback, which returns false once the input is
        // used up, and reports through the logger under the given item name; a vertex line's two
        // numbers become x and y, with z left at 0.
        const auto read = ProjectFileReader::readVertexBlock(
            [&pending](QString& line) {
                if (pending.isEmpty())
                    return false;
                line = pending.takeFirst();
                return true;
            },
            QStringLiteral("P"), [&logged](const QString& text) { logged << text; });
        QCOMPARE(int(read.size()), vertices);
        QCOMPARE(logged.size(), messages);
        QCOMPARE(pending.size(), linesLeft);
        // Only the rows with one vertex have it at (1, 2).
        if (vertices == 1)
            QCOMPARE(read[0], Point3D(1, 2, 0));
    }

    // The anchor takes hold as soon as the set it names has enough points, never before.
    void pendingOffsetAppliesAfterEveryLine() {
        RecordingSink sink;
        // The point counts: a set from empty.txt has none, three.txt has 3 and one.txt has 1.
        sink.pointCountBySource = {{"empty.txt", 0}, {"three.txt", 3}, {"one.txt", 1}};
        readText(sink, QStringLiteral("HEADER\noffset\t0\t1\t2\t-2.5e-5\nMASS\nOBSERVATION SETS\n"
                                      "ObservationSet\ta\tone.txt\t0\t0\n"));
        // Five lines give five calls; the offset is applied again after every line, sets or no
        // sets.
        QCOMPARE(sink.offsetCalls, 5);
        // The offset line gives mode 0 and the manual offset -2.5e-5, and both stay as read.
        QCOMPARE(sink.offset.mode, 0);
        QCOMPARE(sink.offset.manualOffset, -2.5e-5);
        QVERIFY(!sink.anchored); // set 1 does not exist yet

        RecordingSink second;
        second.pointCountBySource = sink.pointCountBySource;
        // The anchor (set 1, point 2) can only hold once the three-point set becomes set 1; here
        // it does on the last line.
        readText(second, QStringLiteral("HEADER\noffset\t1\t1\t2\t0\nMASS\nOBSERVATION SETS\n"
                                        "ObservationSet\ta\tone.txt\t0\t0\n"
                                        "ObservationSet\tb\tthree.txt\t0\t0\n"));
        QVERIFY(second.anchored);
        QCOMPARE(second.anchorSet, 1);
        QCOMPARE(second.anchorPoint, 2);

        // Without an offset line: best fit, the anchor on the first set that has points.
        RecordingSink third;
        third.pointCountBySource = sink.pointCountBySource;
        readText(third, QStringLiteral("HEADER\nMASS\nOBSERVATION SETS\n"
                                       "ObservationSet\ta\tempty.txt\t0\t0\n"
                                       "ObservationSet\tb\tthree.txt\t0\t0\n"));
        // With no offset line the offset keeps its default: mode 2 with the anchor on set 0, point
        // 0.
        QCOMPARE(third.offset.mode, 2);
        QVERIFY(!third.anchored); // the anchor names set 0, which has no points

        RecordingSink fourth;
        fourth.pointCountBySource = sink.pointCountBySource;
        readText(fourth, QStringLiteral("HEADER\nMASS\nOBSERVATION SETS\n"
                                        "ObservationSet\tb\tthree.txt\t0\t0\n"));
        // The default anchor holds here because set 0 is the three-point set.
        QVERIFY(fourth.anchored);
        QCOMPARE(fourth.anchorSet, 0);
        QCOMPARE(fourth.anchorPoint, 0);
    }

    void offsetAndUnitFields_data() {
        QTest::addColumn<QString>("header");
        // Order of the four codes: gravity, distance, density, mass.
        QTest::addColumn<QList<int>>("units");
        // When no offset line is read the default is mode 2 with set 0 and point 0, and the
        // three-point set 0 makes it hold.
        QTest::addColumn<QList<int>>("offset"); // mode, set, point
        QTest::addColumn<bool>("anchored");
        // Only the two given codes change; the others keep the sink's -7.
        QTest::newRow("short displayunits keeps the rest")
            << "displayunits\t0\t1" << QList<int>{0, 1, -7, -7} << QList<int>{2, 0, 0} << true;
        QTest::newRow("units are not range checked")
            << "displayunits\t5\t-1\t99\t2147483647" << QList<int>{5, -1, 99, 2147483647}
            << QList<int>{2, 0, 0} << true;
        // A value above the int range is refused on its own, and the codes after it are still
        // read.
        QTest::newRow("out of range integer does not parse")
            << "displayunits\t99999999999\t1\t1\t1" << QList<int>{-7, 1, 1, 1}
            << QList<int>{2, 0, 0} << true;
        QTest::newRow("negative anchor names nothing")
            << "offset\t1\t-1\t0\t0" << QList<int>{-7, -7, -7, -7} << QList<int>{1, -1, 0} << false;
        // Set 0 has 3 points, so point 5 cannot hold.
        QTest::newRow("anchor point beyond the set")
            << "offset\t1\t0\t5\t0" << QList<int>{-7, -7, -7, -7} << QList<int>{1, 0, 5} << false;
        // Mode 7 is dropped and the pending mode 2 stays, while the set and point fields of the
        // same line are still taken.
        QTest::newRow("unknown mode is ignored")
            << "offset\t7\t0\t1\t0" << QList<int>{-7, -7, -7, -7} << QList<int>{2, 0, 1} << true;
        // Only the fields that parse replace pending values: the point becomes 1 while the mode
        // and set stay 2 and 0.
        QTest::newRow("bad offset fields keep pending values")
            << "offset\tx\t\t1" << QList<int>{-7, -7, -7, -7} << QList<int>{2, 0, 1} << true;
    }
    void offsetAndUnitFields() {
        QFETCH(QString, header);
        QFETCH(QList<int>, units);
        QFETCH(QList<int>, offset);
        QFETCH(bool, anchored);
        RecordingSink sink;
        sink.pointCountBySource = {{"three.txt", 3}};
        readText(sink, "HEADER\n" + header +
                           "\nMASS\nOBSERVATION SETS\nObservationSet\tb\tthree.txt\t0\t0\nEND\n");
        QCOMPARE((QList<int>{sink.units.gravity, sink.units.distance, sink.units.density,
                             sink.units.mass}),
                 units);
        QCOMPARE((QList<int>{sink.offset.mode, sink.offset.anchorSetIndex,
                             sink.offset.anchorPointIndex}),
                 offset);
        QCOMPARE(sink.anchored, anchored);
    }

    void structureOfTheFile() {
        // No HEADER line: warned about, and the line itself is not interpreted.
        RecordingSink sink;
        readText(sink, QStringLiteral("displayunits\t0\t0\t0\t0\nMASS\n"
                                      "SphereItem\tS\ttrue\ttrue\t#000000\t1\t2\t3\t4\t5\r\n"));
        // Without HEADER the reader warns and does not interpret the first line, so the
        // displayunits values on it never arrive.
        QCOMPARE(sink.logLines.at(1), QStringLiteral("\tWarning: missing HEADER section"));
        QCOMPARE(sink.units.gravity, -7);
        QCOMPARE(sink.items.size(), size_t(1)); // no END needed, CR LF accepted

        // Sections out of order are ignored lines; reading stops at END.
        RecordingSink order;
        readText(order, QStringLiteral("HEADER\nMASS\nCROSS SECTIONS\nEND\n"
                                       "SphereItem\tS\ttrue\ttrue\t#000000\t1\t2\t3\t4\t5\n"
                                       "OBSERVATION SETS\nCROSS SECTIONS\nEND\n"
                                       "SphereItem\tT\ttrue\ttrue\t#000000\t1\t2\t3\t4\t5\n"));
        // CROSS SECTIONS directly after MASS is out of order, and so is the END after it, so both
        // are passed over and S is read in MASS. OBSERVATION SETS, CROSS SECTIONS and END then
        // close the file, and T after it is never read.
        QCOMPARE(order.items.size(), size_t(1));
        QCOMPARE(order.items[0]->getName(), QStringLiteral("S"));
        // The last line logged is the echo of END, so nothing after it was even echoed.
        QCOMPARE(order.logLines.last(), QStringLiteral("END"));

        // A vertex block is read silently, and the line after it is echoed again.
        RecordingSink block;
        readText(block,
                 QStringLiteral("HEADER\nMASS\nPolygonPrismItem\tP\ttrue\ttrue\t#000000\t1\t0"
                                "\t0\t0\t0\nvertex\t1\t2\nendvertices\nOBSERVATION SETS\n"));
        // The vertex and endvertices lines are absent from the log, and the missing END warning
        // comes last because the input stops without END.
        QCOMPARE(block.logLines,
                 (QStringList{"HEADER", "MASS",
                              "PolygonPrismItem\tP\ttrue\ttrue\t#000000\t1\t0\t0\t0\t0",
                              "OBSERVATION SETS", missingEnd}));
        QVERIFY(block.items.size() == 1 && block.sets.empty());
    }

    // What the user is told after a read: how many lines were lost or only partly read, and
    // whether the file ended early. A line with several bad values counts once.
    void problemLinesAndMissingEnd_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("problemLines");
        QTest::addColumn<bool>("endMissing");
        // Only line_a.txt is known to the sink, so Line B fails to load and is the one problem
        // line.
        QTest::newRow("sample, whose second set file does not load")
            << QString::fromLatin1(kSampleProject) << 1 << false;
        // Two bad values on the sphere line count once, the bad vertex once and the set line with
        // too few fields once: 3 in all.
        QTest::newRow("two bad values on one line, one bad vertex, one short set line")
            << "HEADER\nMASS\nSphereItem\tS\ttrue\ttrue\t#000000\tx\t1\t2\t3\ty\n"
               "PolygonPrismItem\tP\ttrue\ttrue\t#000000\t1\t0\t0\t0\t0\nvertex\t1\tz\n"
               "vertex\t1\t2\nendvertices\nOBSERVATION SETS\nObservationSet\tA\tline_a.txt\n"
               "CROSS SECTIONS\nEND\n"
            << 3 << false;
        QTest::newRow("set file that does not load")
            << "HEADER\nMASS\nOBSERVATION SETS\nObservationSet\tA\tgone.txt\t0\t0\n"
               "CROSS SECTIONS\nEND\n"
            << 1 << false;
        // A file that stops early has no problem line but reports the missing END.
        QTest::newRow("truncated in the sets")
            << "HEADER\nMASS\nOBSERVATION SETS\nObservationSet\tA\tline_a.txt\t0\t0\n"
            << 0 << true;
        // The skipped first line of a file without HEADER counts as a problem line.
        QTest::newRow("missing HEADER skips the first line")
            << "displayunits\t0\t0\t0\t0\nMASS\nOBSERVATION SETS\nCROSS SECTIONS\nEND\n"
            << 1 << false;
    }
    void problemLinesAndMissingEnd() {
        QFETCH(QString, text);
        QFETCH(int, problemLines);
        QFETCH(bool, endMissing);
        RecordingSink sink;
        // Only line_a.txt loads; every other source counts as a set that could not be loaded.
        sink.pointCountBySource = {{QStringLiteral("line_a.txt"), 5}};
        QTextStream in(&text, QIODevice::ReadOnly);
        ProjectFileReader reader(sink);
        reader.read(in);
        QCOMPARE(reader.problemLineCount(), problemLines);
        QCOMPARE(reader.endMissing(), endMissing);
        QCOMPARE(sink.logLines.contains(missingEnd), endMissing);
    }

    // A file is a project only when some line is a section keyword; anything else (a station
    // file, a picture, an empty file) must never be taken for one.
    void looksLikeProject_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("project");
        QTest::newRow("sample") << QByteArray(kSampleProject) << true;
        QTest::newRow("station file")
            << QByteArray("Line A\n0\t0\t0\t1.5\n10\t0\t0\t1.7\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // A keyword must fill its whole line exactly: a trailing or leading blank, or lower case,
        // is not enough.
        QTest::newRow("keyword with a blank is no keyword")
            << QByteArray("HEADER \n MASS\n") << false;
        QTest::newRow("lower case") << QByteArray("header\nmass\nend\n") << false;
        // Any one section keyword is enough, even when it is not the first section and only junk
        // comes before it.
        QTest::newRow("only a later section") << QByteArray("x\ny\nCROSS SECTIONS\n") << true;
        QTest::newRow("END alone, CR LF") << QByteArray("junk\r\nEND\r\n") << true;
        // Deterministic bytes, so the row is the same on every run.
        QByteArray binary(4096, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 7919) % 256);
        QTest::newRow("binary") << binary << false;
    }
    void looksLikeProject() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, project);
        QTextStream in(bytes);
        QCOMPARE(ProjectFileReader::looksLikeProject(in), project);
        // The message starts with the path it was given.
        QVERIFY(ProjectFileReader::notAProjectMessage(QStringLiteral("/x/y.txt"))
                    .startsWith(QStringLiteral("/x/y.txt is not a project file")));
    }

    // Reals come out as C's printf writes them, which is what Qt also writes for almost every
    // value; the exceptions are the sign of a negative zero and exact ties, which printf
    // rounds to even.
    void realsArePrintedAsPrintfDoes_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        // printf keeps the sign of negative zero at both precisions.
        QTest::newRow("negative zero, 12") << -0.0 << 12 << "-0";
        QTest::newRow("negative zero, 6") << -0.0 << 6 << "-0";
        // 1234565 is exactly halfway between 1.23456e+06 and 1.23457e+06 at 6 digits, and the tie
        // goes to the even digit 6; for 1234575 the even digit is 8, so it rounds up.
        QTest::newRow("tie rounds to even, 6") << 1234565.0 << 6 << "1.23456e+06";
        QTest::newRow("tie rounds to even upwards, 6") << 1234575.0 << 6 << "1.23458e+06";
        // 100000000000.5 is exact in binary, so at 12 digits it is a true tie and goes to the even
        // neighbour.
        QTest::newRow("tie rounds to even, 12") << 100000000000.5 << 12 << "100000000000";
        QTest::newRow("tie rounds to even upwards, 12") << 100000000001.5 << 12 << "100000000002";
        QTest::newRow("not quite a tie: the binary value is above") << 0.15 << 1 << "0.1";
        QTest::newRow("plain") << 2670.123456789012 << 12 << "2670.12345679";
        QTest::newRow("small") << 1.234567891e-5 << 6 << "1.23457e-05";
        QTest::newRow("large") << 2500000.0 << 6 << "2.5e+06";
        QTest::newRow("integer") << 100000.0 << 6 << "100000";
        // The smallest positive subnormal double, at 12 significant digits.
        QTest::newRow("tiny") << 5e-324 << 12 << "4.94065645841e-324";
        QTest::newRow("huge negative") << -1.7976931348623157e308 << 12 << "-1.79769313486e+308";
        QTest::newRow("one third") << 1.0 / 3.0 << 12 << "0.333333333333";
    }
    void realsArePrintedAsPrintfDoes() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        // First against the fixed expectation, then against snprintf's "%.*g" in the test's own C
        // locale.
        QCOMPARE(realText(value, digits), expected);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        QCOMPARE(realText(value, digits), QString::fromLatin1(buffer));
        // A user's locale with a decimal comma changes printf, never the file.
        const std::string before = std::setlocale(LC_NUMERIC, nullptr);
        // Runs only where one of the two locales is installed; otherwise only the checks above
        // have run.
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
            QCOMPARE(realText(value, digits), expected);
        std::setlocale(LC_NUMERIC, before.c_str());
    }

    // Cross-section values may be map coordinates: they keep 12 digits, and a value that 6
    // digits hold exactly is written as it always was.
    void crossSectionRealsKeepTheirDigits_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Seven and six significant digits before the point: 6 digits would lose them, 12 keep
        // them.
        QTest::newRow("UTM northing") << 5216379.49 << "5216379.49";
        QTest::newRow("UTM easting") << 684320.712695 << "684320.712695";
        QTest::newRow("round kilometres") << 6000.0 << "6000";
        QTest::newRow("six digits, written in the exponent form as before")
            << 2500000.0 << "2.5e+06";
        QTest::newRow("small axis limit") << -0.0001 << "-0.0001";
        QTest::newRow("axis limit with more digits") << 4.2051234567e-05 << "4.2051234567e-05";
        QTest::newRow("beyond 12 digits") << 1.0 / 3.0 << "0.333333333333";
    }
    void crossSectionRealsKeepTheirDigits() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        ProjectCrossSectionRecord record = sectionRecord();
        // One value goes into four fields at once: x1, y2, ylow and xmax.
        record.x1 = record.y2 = record.ylow = record.xmax = value;
        // trimmed drops the line end before the line is split on tabs.
        const QStringList fields =
            ProjectFileWriter::crossSectionLine(record).trimmed().split(QLatin1Char('\t'));
        // Field 0 is the tag and fields 1 and 2 the set index and the bounds flag, so 3, 6, 8 and
        // 13 are x1, y2, ylow and xmax.
        for (int column : {3, 6, 8, 13})
            QCOMPARE(fields.at(column), expected);
        // And they read back as the same value where 12 digits hold it.
        RecordingSink sink;
        // crossSectionLine ends with its own line end, so END can follow it directly.
        readText(sink, QStringLiteral("HEADER\nMASS\nOBSERVATION SETS\nCROSS SECTIONS\n") +
                           ProjectFileWriter::crossSectionLine(record) + QStringLiteral("END\n"));
        QCOMPARE(sink.crossSections.size(), size_t(1));
        // Compared after printing both at 12 digits, which is all the file keeps.
        QCOMPARE(realText(*sink.crossSections.front().x1, 12), realText(value, 12));
    }

    // A relative source written into a project in another folder must name the same file
    // from there.
    void rebasedSource_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        // The same folder, here with a trailing slash, leaves even an unnormalised relative path
        // as written.
        QTest::newRow("same folder keeps the text") << "./data/../a.txt"
                                                    << "/w/p"
                                                    << "/w/p/"
                                                    << "./data/../a.txt";
        QTest::newRow("sibling folder") << "line_a.txt"
                                        << "/w/p"
                                        << "/w/q"
                                        << "../p/line_a.txt";
        QTest::newRow("deeper folder") << "data/line_a.txt"
                                       << "/w/p"
                                       << "/w/p/copy/v2"
                                       << "../../data/line_a.txt";
        QTest::newRow("up into the file's folder") << "data/line_a.txt"
                                                   << "/w/p"
                                                   << "/w/p/data"
                                                   << "line_a.txt";
        // ../shared from /w/p is /w/shared, which from /x is ../w/shared.
        QTest::newRow("source above the old folder") << "../shared/points.txt"
                                                     << "/w/p"
                                                     << "/x"
                                                     << "../w/shared/points.txt";
        QTest::newRow("absolute stays") << "/surveys/line_a.txt"
                                        << "/w/p"
                                        << "/x/y"
                                        << "/surveys/line_a.txt";
        // The marker is not a path and is left alone, as are absolute and empty sources.
        QTest::newRow("marker stays") << "[invalid source]"
                                      << "/w/p"
                                      << "/x"
                                      << "[invalid source]";
        QTest::newRow("empty stays") << ""
                                     << "/w/p"
                                     << "/x"
                                     << "";
    }
    void rebasedSource() {
        QFETCH(QString, source);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // QTEST compares the result with the row's "expected" column.
        QTEST(ProjectFileWriter::rebasedSource(source, QDir(from), QDir(to)), "expected");
    }

    // Counter-clockwise prisms keep their arithmetic, but reading says which they are, once
    // each.
    void counterClockwisePrismsAreNamed() {
        RecordingSink sink;
        // ccw lists cw's vertices in reverse; flat has two vertices and so no orientation.
        const QString text =
            QStringLiteral("HEADER\nMASS\n"
                           "PolygonPrismItem\tcw\ttrue\ttrue\t#000000\t1\t0\t0\t0\t0\n"
                           "vertex\t-50\t0\nvertex\t50\t0\nvertex\t0\t-80\nendvertices\n"
                           "PolygonPrismItem\tccw\ttrue\ttrue\t#000000\t1\t0\t0\t0\t0\n"
                           "vertex\t0\t-80\nvertex\t50\t0\nvertex\t-50\t0\nendvertices\n"
                           "PolygonPrismItem\tflat\ttrue\ttrue\t#000000\t1\t0\t0\t0\t0\n"
                           "vertex\t0\t0\nvertex\t10\t0\nendvertices\n"
                           "OBSERVATION SETS\nCROSS SECTIONS\nEND\n");
        readText(sink, text);
        // Exactly one message: none for the clockwise prism and none for the two-vertex one.
        QCOMPARE(messagesOf(sink, text),
                 QStringList{"\tPolygonPrismItem ccw: Warning: the vertices run counter-clockwise, "
                             "so the prism's effect has the opposite sign. Reverse the order in "
                             "its editor if that is not intended."});
        QCOMPARE(sink.items.size(), size_t(3));
        QCOMPARE(sink.items[1]->getName(), QStringLiteral("ccw"));
        // The vertices are kept in the order read, not reversed to clockwise.
        QCOMPARE(static_cast<PolygonPrismItem*>(sink.items[1].get())->getVertices().front(),
                 Point3D(0, -80, 0));
    }

    // The writer uses that printing for item values (12 digits) and view values (6 digits).
    void writerPrintsNegativeZeroAndTies() {
        NullObserver o;
        SphereItem sphere(&o);
        sphere.setName(QStringLiteral("S"));
        sphere.setColor(Qt::black);
        // Item values use 12 digits, so the tie in 100000000000.5 is rounded to even and -0 keeps
        // its sign.
        sphere.setPosition({-0.0, 100000000000.5, -1});
        ProjectCrossSectionRecord section = sectionRecord();
        // At 6 digits this would become the tie 1.23456e+06; at 12 it is written whole.
        section.x1 = 1234565.0;
        ProjectContent content;
        content.massItems = {&sphere};
        content.crossSections = {section};
        const QString text = ProjectFileWriter::projectText(content);
        // The three coordinates follow the default density of 0 and come before the radius.
        QVERIFY2(text.contains(QStringLiteral("\t-0\t100000000000\t-1\t")), qPrintable(text));
        // Cross-section values keep 12 digits: no tie to round there.
        QVERIFY2(text.contains(QStringLiteral("\tfalse\t1234565\t-0.5\t")), qPrintable(text));
    }

    // Whatever the bytes, the reader ends, quickly, without touching anything out of range.
    void hostileInput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray valid(kSampleProject);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only HEADER without a line end") << QByteArray("HEADER");
        // Cuts at several points inside the sample text, so that the text ends inside different
        // sections and lines.
        for (int cut : {5, 40, 120, 260, 330, 420, 560, 700})
            QTest::newRow(qPrintable(QStringLiteral("truncated at %1").arg(cut)))
                << valid.left(cut);
        QTest::newRow("without END") << valid.left(valid.lastIndexOf("END"));
        QTest::newRow("unterminated vertex block")
            << QByteArray("HEADER\nMASS\nPolygonPrismItem\tP\ttrue\ttrue\t#000\t1\t0\t0\t0\t0\n"
                          "vertex\t1\t2\nOBSERVATION SETS\nCROSS SECTIONS\nEND\n");
        // A fixed seed gives the same 256 KiB of bytes on every run.
        QRandomGenerator random(20261216);
        QByteArray binary(256 * 1024, '\0');
        for (char& c : binary)
            c = static_cast<char>(random.bounded(256));
        QTest::newRow("binary") << binary;
        QTest::newRow("binary after a valid start") << valid.left(300) + binary;
        // 100000 sphere lines that each fail the count, so the cost of reporting many problems is
        // measured.
        QByteArray manyLines = "HEADER\nMASS\n";
        for (int i = 0; i < 100000; ++i)
            manyLines += "SphereItem\tS\ttrue\n";
        QTest::newRow("many bad lines") << manyLines;
        // 8 MiB of tabs with no line end: one line with a great many empty fields.
        QTest::newRow("one huge line") << "HEADER\nMASS\n" + QByteArray(8 * 1024 * 1024, '\t');
        // A prism with 100000 vertex lines at the edge of the double range and no endvertices.
        QByteArray vertices =
            "HEADER\nMASS\nPolygonPrismItem\tP\ttrue\ttrue\t#000\t1\t0\t0\t0\t0\n";
        for (int i = 0; i < 100000; ++i)
            vertices += "vertex\t1e308\t-1e308\n";
        QTest::newRow("huge vertex block") << vertices;
    }
    void hostileInput() {
        QFETCH(QByteArray, bytes);
        RecordingSink sink;
        QElapsedTimer clock;
        clock.start();
        QTextStream in(bytes);
        ProjectFileReader(sink).read(in);
        // A generous upper bound of 20 seconds for a single read.
        QVERIFY2(clock.elapsed() < 20000, "reading took too long");
        // Whatever was read, every body kept must have a finite position and density.
        for (const auto& item : sink.items) {
            const Point3D p = item->getPosition();
            QVERIFY(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            QVERIFY(std::isfinite(item->getDensity()));
        }
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
