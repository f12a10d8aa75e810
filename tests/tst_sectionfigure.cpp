// SPDX-License-Identifier: GPL-3.0-or-later

// Report figures: the files (vector and picture) at the size asked for, with their axis
// titles, units and body labels as text; the section's scale; the batch tool's --figure, which
// needs no display; and "Save figure..." in the cross-section window.
#include "core/document/projectdocument.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/observations/offsettype.h"
#include "core/observations/stationset.h"
#include "figure/figurecontent.h"
#include "figure/figurefile.h"
#include "figure/sectionfigure.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/figuredialog.h"
#include "gui/mainwindow/mainwindow.h"
#include "tests/testsupport.h"
#include "tools/batch/batchproject.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

namespace {

// TELLURIX_BATCH_EXE is a build-time macro naming the batch tool. The subprocess tests start it
// from this path.
const QString batchExe = QStringLiteral(TELLURIX_BATCH_EXE);

QString exampleProject() {
    // The path goes up from the test-data folder to the shipped examples. The project name, scales
    // and expected texts below depend on this file.
    return QStringLiteral(TELLURIX_TEST_DATA "/../../examples/basin.gravproj");
}

// The SVG's page: width and height in millimetres and the view box, with every text element.
struct SvgFacts {
    // The sizes stay 0 when no svg element is read. They become -1 when the width or height is not
    // given in mm.
    double widthMm = 0.0, heightMm = 0.0;
    QRectF viewBox;
    QStringList texts;
};

// A length without an "mm" suffix, such as "297" or "842pt", gives -1. The size checks then fail,
// not pass.
double millimetres(const QString& length) {
    if (length.endsWith(QLatin1String("mm")))
        return length.chopped(2).toDouble();
    return -1.0;
}

// An unreadable file gives empty facts, so the size checks that follow fail. Text runs are merged
// only when they follow each other with the same y attribute string. Two separate lines at the
// same height would also be joined.
SvgFacts readSvg(const QString& path) {
    SvgFacts facts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    QXmlStreamReader xml(&file);
    QString lastY;
    while (!xml.atEnd()) {
        // readNextStartElement moves to the next start element and returns false at an end or
        // error. atEnd stops the loop when the document or an error ends.
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("svg")) {
            facts.widthMm = millimetres(xml.attributes().value("width").toString());
            facts.heightMm = millimetres(xml.attributes().value("height").toString());
            const QStringList box =
                xml.attributes().value("viewBox").toString().split(QLatin1Char(' '));
            if (box.size() == 4)
                facts.viewBox = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(),
                                       box[3].toDouble());
        } else if (xml.name() == QLatin1String("text")) {
            // A line in several scripts or fonts comes as several runs on one baseline.
            const QString y = xml.attributes().value("y").toString();
            // IncludeChildElements also collects text inside tspan children, so a run split into
            // spans still reads as one string.
            const QString run = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!facts.texts.isEmpty() && y == lastY)
                facts.texts.last() += run;
            else
                facts.texts << run;
            lastY = y;
        }
    }
    return facts;
}

// The first page's MediaBox in points.
QSizeF pdfMediaBox(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSizeF();
    // The pattern matches the first MediaBox in the raw bytes whose origin is 0 0. A box
    // elsewhere, or one only inside a compressed stream, gives an empty size. The static object
    // compiles the pattern once.
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    const QByteArray bytes = file.readAll();
    const QRegularExpressionMatch match =
        box.match(QString::fromLatin1(bytes.constData(), bytes.size()));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

// pdftotext writes to standard output when given "-". If the program is missing, fails, or takes
// longer than 60 s, the result is empty. The caller reports that as a missing tool.
QString pdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What a reader must find on the figure of the example: the axis titles with their units,
// the legend, every body with its density contrast, the scale and the misfit.
const QStringList kExpectedTexts = {
    QStringLiteral("Gravity (mGal)"),
    // On a small page its unit goes on a line of its own.
    QStringLiteral("Residual"),
    QStringLiteral("Elevation (m)"),
    QStringLiteral("Distance along line (m)"),
    QStringLiteral("Measured"),
    QStringLiteral("Modeled"),
    QStringLiteral("Sedimentary basin"),
    QStringLiteral("density -300 kg/m\u00b3"),
    QStringLiteral("Gabbro intrusion"),
    QStringLiteral("density 300 kg/m\u00b3"),
    QStringLiteral("Sulphide lens"),
    QStringLiteral("V.E."),
    QStringLiteral("RMS"),
    QStringLiteral("Basin line A"),
};

// exitCode is -1 when the process did not exit normally, so a crash never reads as success.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// The batch tool as a script or cron job starts it: no X server, no Wayland, no per-user
// runtime folder, and no platform chosen, unless `platform` names one.
Run runBatch(const QStringList& arguments, const QString& platform = QString()) {
    // The variables of the calling session are removed so the tool cannot reach a display through
    // the test's environment. QT_QPA_PLATFORM is set again only when asked for.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // A fixed SOURCE_DATE_EPOCH makes the tool print a fixed date. The batch test then checks for
    // that date.
    env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1700000000"));
    process.setProcessEnvironment(env);
    process.start(batchExe, arguments);
    // Waits up to 120 s. Output is read after the wait, so it is the whole output of the run.
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The step is scaled to [1, 10) by its power of ten and then matched against 1, 2 and 5 within
// 1e-6. Example: 200 gives log10 ≈ 2.30, floor 2, mantissa 2, so it is round. 250 gives 2.5 and is
// not. The 1e-9 keeps a log10 of an exact power, such as 1000, from falling just below its integer
// and giving mantissa 10. Zero or negative steps give NaN and return false.
bool isRoundStep(double step) {
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    for (double m : {1.0, 2.0, 5.0})
        if (std::fabs(mantissa - m) < 1e-6)
            return true;
    return false;
}

} // namespace

// All slots share one project, read once in initTestCase. Tests that change it restore it or work
// on their own BatchProject.
class TestSectionFigure : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // This stays null until initTestCase has read the example. exampleContent dereferences it.
    std::unique_ptr<BatchProject> project;

    // Builds the figure content of the project's first station set with the range chosen by
    // automaticFigureRange. The title contains "Basin line A", which kExpectedTexts looks for.
    FigureContent exampleContent() {
        const StationSet& set = *project->document().stationSets().front();
        FigureContent content =
            figureContentOf(project->document(), &set, lineThroughStations(set), 0.0, 1.0);
        std::tie(content.sLow, content.sHigh) = automaticFigureRange(content.distances);
        content.title = QStringLiteral("Basin line A, model of the gravity low");
        return content;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // The expected texts use m, mGal and kg/m³. These unit settings are global and must be
        // made before any figure content is built.
        setDistanceUnit(0);
        setGravityUnit(1);
        setDensityUnit(0);
        project = std::make_unique<BatchProject>();
        QVERIFY(project->read(exampleProject()));
        QCOMPARE(project->document().stationSets().size(), size_t(1));
    }

    // A magnetic set is drawn in nT: the profile's and residuals' axes and the misfit say so,
    // and no value passes through the gravity unit.
    void magneticSetIsDrawnInItsUnit() {
        // The joint example: the gravity line first, the magnetic line over the same bodies
        // second.
        BatchProject joint;
        // The working folder is restored after reading, so later tests resolve relative paths as
        // before.
        const QString saved = QDir::currentPath();
        QVERIFY(
            joint.read(QStringLiteral(TELLURIX_TEST_DATA "/../../examples/basin-joint.gravproj")));
        QDir::setCurrent(saved);
        QCOMPARE(joint.document().stationSets().size(), size_t(2));
        // Index 1 is the magnetic line of the joint example. The field check guards that
        // assumption.
        const StationSet& set = *joint.document().stationSets()[1];
        QCOMPARE(set.getField(), FieldKind::magnetic);
        FigureContent content =
            figureContentOf(joint.document(), &set, lineThroughStations(set), 0.0, 1.0);
        std::tie(content.sLow, content.sHigh) = automaticFigureRange(content.distances);
        content.title = QStringLiteral("Basin line A, magnetics");
        const QString path = dir.filePath(QStringLiteral("magnetic.svg"));
        QCOMPARE(writeFigure(content, path, FigurePage()), QString());
        const QString text = readSvg(path).texts.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("\u0394T (nT)")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("RMS [0-9.]+ nT"))),
                 qPrintable(text));
        // No "mGal" anywhere proves that no gravity-unit text leaks into a magnetic figure.
        QVERIFY2(!text.contains(QStringLiteral("mGal")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("susceptibility 0.03 SI")));
    }

    // A regional shows in the figure as on screen: a thin line at offset plus trend under the
    // model, named in the legend; a constant offset draws none.
    void regionalLineAsOnScreen_data() {
        // Degree 0 keeps only the constant offset. Degree 1 adds a plane whose coefficients are
        // set below.
        QTest::addColumn<int>("degree");
        QTest::newRow("constant offset") << 0;
        QTest::newRow("plane") << 1;
    }
    void regionalLineAsOnScreen() {
        QFETCH(int, degree);
        BatchProject planed;
        QVERIFY(planed.read(exampleProject()));
        ProjectDocument& doc = planed.document();
        OffsetSettings settings = doc.offsetSettings();
        settings.type = manual;
        settings.manualOffset = -2e-4;
        settings.regional.of(FieldKind::gravity).setDegree(degree);
        if (degree > 0)
            settings.regional.of(FieldKind::gravity).coefficients = {3e-8, 0.0};
        doc.changeOffset(settings, QStringLiteral("Offset"));
        const StationSet& set = *doc.stationSets().front();
        FigureContent content = figureContentOf(doc, &set, lineThroughStations(set), 0.0, 1.0);
        std::tie(content.sLow, content.sHigh) = automaticFigureRange(content.distances);
        // The figure takes the same regional curve the set holds for the screen. Each value must
        // equal the document's background at that station.
        QCOMPARE(content.regional, set.regionalCurve());
        QCOMPARE(content.regional.empty(), degree == 0);
        for (size_t i = 0; i < content.regional.size(); ++i)
            QCOMPARE(content.regional[i], doc.backgroundAt(FieldKind::gravity, set.pointList()[i]));
        const QString path = dir.filePath(QStringLiteral("regional%1.svg").arg(degree));
        QCOMPARE(writeFigure(content, path, FigurePage()), QString());
        const QString text = readSvg(path).texts.join(QLatin1Char('\n'));
        QCOMPARE(text.contains(QStringLiteral("Regional")), degree > 0);
    }

    // Sizes are in millimetres. A4 is used in both orientations, plus a 174 × 130 mm page.
    void vectorFilesHaveTheSizeAndTheText_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("svg A4 landscape") << "svg" << QSizeF(297, 210);
        QTest::newRow("svg journal width") << "svg" << QSizeF(174, 130);
        QTest::newRow("pdf A4 landscape") << "pdf" << QSizeF(297, 210);
        QTest::newRow("pdf A4 portrait") << "pdf" << QSizeF(210, 297);
    }
    void vectorFilesHaveTheSizeAndTheText() {
        QFETCH(QString, suffix);
        QFETCH(QSizeF, size);
        FigurePage page;
        page.size = size;
        // The size and suffix go into the file name, so each row writes its own file in the shared
        // folder.
        const QString path = dir.filePath(
            QStringLiteral("%1x%2.%3").arg(size.width()).arg(size.height()).arg(suffix));
        const FigureContent content = exampleContent();
        // writeFigure returns an empty string on success and a message otherwise.
        QCOMPARE(writeFigure(content, path, page), QString());

        QString text;
        if (suffix == QLatin1String("svg")) {
            const SvgFacts svg = readSvg(path);
            QVERIFY(std::fabs(svg.widthMm - size.width()) < 0.5);
            QVERIFY(std::fabs(svg.heightMm - size.height()) < 0.5);
            // The view box keeps the page's shape, so nothing is stretched.
            QVERIFY(svg.viewBox.height() > 0);
            // The page and view box ratios must agree within 0.01. A view box of another shape
            // would stretch the drawing.
            QVERIFY(std::fabs(svg.viewBox.width() / svg.viewBox.height() -
                              size.width() / size.height()) < 0.01);
            text = svg.texts.join(QLatin1Char('\n'));
        } else {
            const QSizeF points = pdfMediaBox(path);
            // PDF points are 1/72 inch: 297 mm / 25.4 × 72 ≈ 841.9 pt. The tolerance is one point.
            QVERIFY2(std::fabs(points.width() - size.width() / 25.4 * 72) < 1.0,
                     qPrintable(QString::number(points.width())));
            QVERIFY(std::fabs(points.height() - size.height() / 25.4 * 72) < 1.0);
            text = pdfText(path);
            QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) read no text from the PDF");
        }
        for (const QString& expected : kExpectedTexts)
            QVERIFY2(text.contains(expected), qPrintable(expected + " missing in\n" + text));
        QVERIFY(text.contains(content.title));
        // content.date comes from figureContentOf, so the date the figure prints must match it.
        QVERIFY(text.contains(content.date));
    }

    // The pixel sizes are millimetres / 25.4 × dpi, rounded to the nearest pixel. Example: 297 mm
    // at 300 dpi is 3507.9, giving 3508. 120 mm at 150 dpi is 708.7, giving 709. 100 mm at 100 dpi
    // is 393.7, giving 394.
    void picturesHaveTheSizeAndResolution_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("png A4 at 300 dpi")
            << "png" << QSizeF(297, 210) << 300.0 << QSize(3508, 2480);
        QTest::newRow("jpeg at 150 dpi") << "jpg" << QSizeF(200, 120) << 150.0 << QSize(1181, 709);
        QTest::newRow("tiff at 100 dpi") << "tif" << QSizeF(150, 100) << 100.0 << QSize(591, 394);
    }
    void picturesHaveTheSizeAndResolution() {
        QFETCH(QString, suffix);
        QFETCH(QSizeF, size);
        QFETCH(double, dpi);
        QFETCH(QSize, pixels);
        FigurePage page;
        page.size = size;
        page.dpi = dpi;
        const QString path = dir.filePath(QStringLiteral("picture.") + suffix);
        FigureLayout layout;
        // Passing a layout gets back the panel rectangles in pixels, so the curve is searched only
        // inside the profile panel.
        QCOMPARE(writeFigure(exampleContent(), path, page, &layout), QString());
        QImageReader reader(path);
        const QImage image = reader.read();
        QCOMPARE(image.size(), pixels);
        // The file must record its resolution: 300 dpi is 300 / 0.0254 ≈ 11811 dots per metre,
        // within 2.
        QVERIFY(std::fabs(image.dotsPerMeterX() - dpi / 0.0254) < 2.0);
        // The modeled curve is drawn: its colour shows inside the profile panel.
        int curvePixels = 0;
        const QRect profile = layout.profile.toRect();
        // Every second column is sampled, so a curve across the panel gives roughly width / 2 hits
        // per row it crosses. More than an eighth of the width means the curve is drawn, not just
        // a few stray pixels of that colour.
        for (int y = profile.top(); y < profile.bottom(); ++y)
            for (int x = profile.left(); x < profile.right(); x += 2) {
                const QColor c = image.pixelColor(x, y);
                curvePixels += c.red() > 180 && c.green() > 60 && c.green() < 130 && c.blue() < 60;
            }
        QVERIFY2(curvePixels > profile.width() / 8, qPrintable(QString::number(curvePixels)));
    }

    // Depth ticks at round steps, every body and station inside the drawn depth range, and a
    // round exaggeration; or the exaggeration asked for.
    void sectionScaleIsRound_data() {
        // A wanted exaggeration of 0 asks for the automatic choice. 2.0 must be used as given.
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("wanted");
        QTest::newRow("A4 landscape, automatic") << QSizeF(297, 210) << 0.0;
        QTest::newRow("A4 portrait, automatic") << QSizeF(210, 297) << 0.0;
        QTest::newRow("wide and low, automatic") << QSizeF(400, 120) << 0.0;
        QTest::newRow("A4 landscape, 2 times") << QSizeF(297, 210) << 2.0;
    }
    void sectionScaleIsRound() {
        QFETCH(QSizeF, size);
        QFETCH(double, wanted);
        FigurePage page;
        page.size = size;
        page.dpi = 100;
        page.exaggeration = wanted;
        FigureLayout layout;
        const FigureContent content = exampleContent();
        QCOMPARE(writeFigure(content, dir.filePath(QStringLiteral("scale.png")), page, &layout),
                 QString());
        const std::vector<double>& ticks = layout.elevationTicks;
        QVERIFY(ticks.size() >= 3);
        // The first gap sets the step, and each later gap must equal it within a relative 1e-9.
        const double step = ticks[1] - ticks[0];
        QVERIFY2(isRoundStep(step), qPrintable(QString::number(step)));
        for (size_t i = 1; i < ticks.size(); ++i)
            QVERIFY(std::fabs(ticks[i] - ticks[i - 1] - step) < step * 1e-9);
        QVERIFY(isRoundStep(layout.scaleBar));
        // The drawn depth range is what the exaggeration makes of the panel.
        const double perMetre = layout.section.width() / (content.sHigh - content.sLow);
        const double shownDepth = layout.section.height() / (perMetre * layout.exaggeration);
        QVERIFY(std::fabs(layout.zTop - layout.zBottom - shownDepth) < shownDepth * 1e-9);
        if (wanted > 0) {
            QCOMPARE(layout.exaggeration, wanted);
            return;
        }
        // roundExaggeration must leave an automatic choice unchanged, which shows it is already
        // one of its round values.
        QCOMPARE(layout.exaggeration, roundExaggeration(layout.exaggeration));
        for (const FigureBody& body : content.bodies) {
            // The extent is in metres with y as elevation, so top() is the lowest elevation and
            // bottom() the highest. Both must lie within zBottom..zTop.
            const QRectF r = body.extent();
            QVERIFY2(r.top() >= layout.zBottom && r.bottom() <= layout.zTop, qPrintable(body.name));
        }
        for (const QPointF& station : content.stations)
            QVERIFY(station.y() <= layout.zTop && station.y() >= layout.zBottom);
    }

    // Each fit is rounded down to the next lower value in the function's set. Example: 1.99 gives
    // 1.5, 3.7 gives 3, 0.37 gives 0.3 and 73 gives 50. Fits are kept within 0.1..100, and NaN
    // gives 1.
    void exaggerationsAreRound_data() {
        QTest::addColumn<double>("fit");
        QTest::addColumn<double>("round");
        QTest::newRow("exactly one") << 1.0 << 1.0;
        QTest::newRow("just below two") << 1.99 << 1.5;
        QTest::newRow("between three and four") << 3.7 << 3.0;
        QTest::newRow("below one") << 0.37 << 0.3;
        QTest::newRow("large") << 73.0 << 50.0;
        QTest::newRow("beyond the largest") << 250.0 << 100.0;
        QTest::newRow("beyond the smallest") << 0.01 << 0.1;
        QTest::newRow("not a number") << std::nan("") << 1.0;
    }
    void exaggerationsAreRound() {
        QFETCH(double, fit);
        QFETCH(double, round);
        QCOMPARE(roundExaggeration(fit), round);
    }

    // A body's label names its density contrast always, its susceptibility only when it has
    // one, and a point cloud its mass per point.
    void bodyLabelsNameTheirProperties_data() {
        QTest::addColumn<double>("susceptibility");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no susceptibility") << 0.0 << false;
        QTest::newRow("susceptibility") << 0.025 << true;
    }
    void bodyLabelsNameTheirProperties() {
        QFETCH(double, susceptibility);
        QFETCH(bool, shown);
        // Index 1 is the gabbro intrusion of the example, the only body changed here.
        MassItem* gabbro = project->items().at(1);
        const Magnetization before = gabbro->getMagnetization();
        Magnetization m = before;
        m.susceptibility = susceptibility;
        gabbro->setMagnetization(m);
        // The content is built while the changed magnetisation is in place. The old one is put
        // back at once, so the shared project is unchanged for the other tests.
        const FigureContent content = exampleContent();
        gabbro->setMagnetization(before);
        const QString path = dir.filePath(QStringLiteral("labels.svg"));
        QCOMPARE(writeFigure(content, path, FigurePage()), QString());
        const QString text = readSvg(path).texts.join(QLatin1Char('\n'));
        QCOMPARE(text.contains(QStringLiteral("susceptibility 0.025 SI")), shown);
        // The example's point cloud must always show its mass per point, whatever the
        // susceptibility row.
        QVERIFY(text.contains(QStringLiteral("mass 1.516\u00d710\u2076 kg per point")));
    }

    void refusesWhatCannotBeWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QString>("reason");
        // Each row gives one fragment of the expected message: an unknown suffix, a 20 mm side
        // below the allowed range, 10 dpi, a bitmap of 2000 mm at 2400 dpi (about 189 000 px a
        // side), and a missing folder.
        QTest::newRow("unknown suffix")
            << "figure.doc" << QSizeF(297, 210) << 300.0 << ".pdf, .svg";
        QTest::newRow("too small") << "figure.svg" << QSizeF(20, 210) << 300.0 << "between 50";
        QTest::newRow("resolution") << "figure.png" << QSizeF(297, 210) << 10.0 << "resolution";
        QTest::newRow("too many pixels")
            << "figure.png" << QSizeF(2000, 2000) << 2400.0 << "too large";
        QTest::newRow("no such folder")
            << "missing/figure.pdf" << QSizeF(297, 210) << 300.0 << "cannot be written";
    }
    void refusesWhatCannotBeWritten() {
        QFETCH(QString, name);
        QFETCH(QSizeF, size);
        QFETCH(double, dpi);
        QFETCH(QString, reason);
        FigurePage page;
        page.size = size;
        page.dpi = dpi;
        const QString path = dir.filePath(name);
        const QString problem = writeFigure(exampleContent(), path, page);
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        // No file may be created when writing is refused, whatever the reason.
        QVERIFY(!QFile::exists(path));
    }

    void aFailedWriteLeavesTheOldFile() {
        const QString path = dir.filePath(QStringLiteral("kept.svg"));
        // writeBytes returns the absolute path it wrote. Comparing it confirms the old file exists
        // before the failing write.
        QCOMPARE(testsupport::writeBytes(path, "old"), QFileInfo(path).absoluteFilePath());
        FigureContent content = exampleContent();
        // A zero-width distance range makes writeFigure fail before it touches the file, so the
        // earlier content must survive.
        content.sHigh = content.sLow; // nothing to draw
        QVERIFY(!writeFigure(content, path, FigurePage()).isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old"));
    }

    // --figure draws without a display, on the offscreen platform it chooses itself, and says
    // nothing when all goes well; the figure replaces the results text. Everything else stays
    // a console program: a platform that cannot start (xcb without an X server) does not stop
    // it.
    void batchFigureNeedsNoDisplay_data() {
        // Options are inserted between "--figure path" and the project. Without --size, the SVG is
        // expected to be 297 mm wide.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("svg, first cross section's set") << QStringList() << "batch.svg"
                                                        << "Cross section \u2013 Basin line A";
        QTest::newRow("svg, set and title")
            << QStringList{"--set", "0", "--title", "Line A"} << "titled.svg"
            << "Line A";
        QTest::newRow("pdf, size") << QStringList{"--size", "174x130"} << "batch.pdf"
                                   << "Cross section \u2013 Basin line A";
        QTest::newRow("png, dpi") << QStringList{"--dpi", "120", "--size", "150x100mm"}
                                  << "batch.png" << QString();
    }
    // A successful run must exit 0 and write nothing to either stream.
    void batchFigureNeedsNoDisplay() {
        QFETCH(QStringList, options);
        QFETCH(QString, file);
        QFETCH(QString, title);
        const QString path = dir.filePath(file);
        const Run run = runBatch(QStringList{QStringLiteral("--figure"), path} + options +
                                 QStringList{exampleProject()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QString());
        QVERIFY(QFile::exists(path));
        if (file.endsWith(QLatin1String(".svg"))) {
            const SvgFacts svg = readSvg(path);
            QVERIFY(std::fabs(svg.widthMm - 297) < 0.5);
            const QString text = svg.texts.join(QLatin1Char('\n'));
            QVERIFY2(text.contains(title), qPrintable(text));
            for (const QString& expected : kExpectedTexts)
                QVERIFY2(text.contains(expected), qPrintable(expected));
            // SOURCE_DATE_EPOCH fixes the date, so a report is the same when made again.
            QVERIFY(text.contains(QStringLiteral("2023-11-14")));
        } else if (file.endsWith(QLatin1String(".pdf"))) {
            QVERIFY(std::fabs(pdfMediaBox(path).width() - 174 / 25.4 * 72) < 1.0);
        } else {
            // 150 × 100 mm at 120 dpi is 708.7 × 472.4 px, which rounds to 709 × 472.
            QCOMPARE(QImageReader(path).size(), QSize(709, 472));
        }
    }

    void batchWithoutFigureStaysAConsoleProgram() {
        const Run plain = runBatch({exampleProject()});
        // Asking for xcb with no display must neither crash nor change the results text. The
        // output is compared with the run that chose no platform.
        const Run withoutDisplay = runBatch({exampleProject()}, QStringLiteral("xcb"));
        QCOMPARE(plain.exitCode, 0);
        QCOMPARE(withoutDisplay.exitCode, 0);
        QVERIFY(plain.out.startsWith(QStringLiteral("Gravity results for \"Basin line A")));
        QCOMPARE(withoutDisplay.out, plain.out);
    }

    // Exit code 2 is for command-line mistakes found before reading, and 1 is for failures while
    // making the figure. Example: "--figure" alone takes the project path as the figure file, and
    // its suffix is refused.
    void batchFigureErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown format") << QStringList{"--figure", "out.doc"} << 2 << ".pdf, .svg";
        QTest::newRow("project taken for the file")
            << QStringList{"--figure"} << 2 << "writes .pdf";
        QTest::newRow("title without figure")
            << QStringList{"--title", "T"} << 2 << "go with --figure";
        QTest::newRow("bad size") << QStringList{"--figure", "a.svg", "--size", "big"} << 2
                                  << "--size cannot be big";
        QTest::newRow("no such set")
            << QStringList{"--figure", "a.svg", "--set", "4"} << 1 << "no observation set 4";
        QTest::newRow("unwritable")
            << QStringList{"--figure", "/nonexistent/dir/a.svg"} << 1 << "cannot be written";
        QTest::newRow("resolution")
            << QStringList{"--figure", "a.png", "--dpi", "5000"} << 1 << "resolution";
    }
    void batchFigureErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // The example project is always appended last, so every row's arguments come before it.
        const Run run = runBatch(arguments + QStringList{exampleProject()});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // "Save figure..." is in both menus of the window; the dialog writes what the window
    // shows, under the title typed, with the chosen format's suffix; a failure keeps it open.
    void saveFigureFromTheWindow() {
        MainWindow window;
        QVERIFY(window.readProjectFile(exampleProject()));
        QVERIFY(!window.getCrossSections().empty());
        CrossSection* section = window.getCrossSections().front();
        // Both context menus are built at the same scene point, and each must offer the entry. The
        // test owns the returned menus and deletes them.
        for (QMenu* menu : {section->buildSceneMenu(QPoint(300, 100)),
                            section->buildProfileMenu(QPoint(300, 100))}) {
            QStringList texts;
            for (const QAction* action : menu->actions())
                texts << action->text();
            QVERIFY2(texts.contains(QStringLiteral("Save figure...")), qPrintable(texts.join('|')));
            delete menu;
        }
        // The base name "window" has no suffix. Choosing SVG must add ".svg", which fileName
        // checks.
        FigureDialog dialog(section, figureContentOf(*section), dir.filePath("window"));
        dialog.titleEdit()->setText(QStringLiteral("Typed title"));
        dialog.formatBox()->setCurrentIndex(dialog.formatBox()->findText("SVG (*.svg)"));
        QCOMPARE(dialog.fileName(), dir.filePath(QStringLiteral("window.svg")));
        // The width box follows the chosen page size. Entry 1 gives 210 mm wide, and the SVG
        // height is then checked as 297.
        dialog.sizeBox()->setCurrentIndex(1); // A4 portrait
        QCOMPARE(dialog.widthBox()->value(), 210.0);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const SvgFacts svg = readSvg(dir.filePath(QStringLiteral("window.svg")));
        QVERIFY(std::fabs(svg.heightMm - 297) < 0.5);
        const QString text = svg.texts.join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("Typed title")));
        QVERIFY(text.contains(QStringLiteral("Sedimentary basin")));

        FigureDialog failing(section, figureContentOf(*section),
                             dir.filePath(QStringLiteral("missing/figure.pdf")));
        QString warning;
        // The handler is registered before accept() so it can read and close the modal warning
        // that the failed save opens.
        testsupport::whenModal<QMessageBox>([&warning](QMessageBox* box) {
            warning = box->text();
            box->accept();
        });
        failing.accept();
        QVERIFY2(warning.contains(QStringLiteral("could not be saved")), qPrintable(warning));
        // After the failure the dialog has not returned Accepted, so it stays open for another
        // try.
        QVERIFY(failing.result() != int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestSectionFigure)
#include "tst_sectionfigure.moc"
