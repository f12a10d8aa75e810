// SPDX-License-Identifier: GPL-3.0-or-later

// A cross section showing a second set (a magnetic line flown over a gravity line) in a profile
// of its own above the first: choosing it as one step of the history, its line in the project
// file, a drag that moves both curves, and pictures and report figures that hold both profiles.
#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
#include "core/observations/misfit.h"
#include "core/section/axisticks.h"
#include "core/support/console.h"
#include "figure/figurecontent.h"
#include "figure/figurefile.h"
#include "figure/sectionfigure.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/crosssection/figuredialog.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/crosssection/residualstrip.h"
#include "gui/crosssection/stationmark.h"
#include "gui/crosssection/yaxisui.h"
#include "gui/mainwindow/failurenotice.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const EarthField kEarth{50000.0, 60.0, 0.0};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stations every 50 m from 0 to 400 m at `height`, all measuring `value`.
QByteArray lineStations(const char* name, double height, double value) {
    QByteArray text = QByteArray(name) + '\n';
    for (int x = 0; x <= 400; x += 50)
        text += QByteArray::number(x) + "\t0\t" + QByteArray::number(height) + '\t' +
                QByteArray::number(value, 'g', 17) + '\n';
    return text;
}

// The text of an SVG figure, runs on one baseline joined (a symbol from a fallback font comes
// as a run of its own).
QString svgText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&file);
    QStringList lines;
    QString lastY;
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement() || xml.name() != QLatin1String("text"))
            continue;
        const QString y = xml.attributes().value("y").toString();
        const QString run = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (!lines.isEmpty() && y == lastY)
            lines.last() += run;
        else
            lines << run;
        lastY = y;
    }
    return lines.join(QLatin1Char('\n'));
}

bool differs(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && !a.empty() && a != b;
}

// How many pixels of `image` inside `area` have the colour of a modeled curve: orange-red, far
// from the greys, blacks and blues of axes, text and measured marks.
int curvePixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 140 && c.blue() < 90)
                ++count;
        }
    return count;
}

// How many pixels of `image` inside `area` have nearly the colour `wanted`.
int pixelsOfColour(const QImage& image, const QRect& area, const QColor& wanted) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - wanted.red()) + std::abs(c.green() - wanted.green()) +
                    std::abs(c.blue() - wanted.blue()) <
                40)
                ++count;
        }
    return count;
}

} // namespace

class TestSectionSecondSet : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    ObservationSet* gravity = nullptr;
    ObservationSet* magnetic = nullptr;
    SphereItem* sphere = nullptr;
    CrossSection* section = nullptr;

    QUndoStack* history() { return window->undoStack(); }
    QString saved() const { return dir.filePath(QStringLiteral("saved.gravproj")); }

    ObservationSet* addSet(const QString& name, const QByteArray& stations, FieldKind field) {
        const QString path = testsupport::writeBytes(dir.filePath(name + ".txt"), stations);
        auto* set = new ObservationSet(path, 0, 0, window.get());
        if (field == FieldKind::magnetic)
            set->setField(field, kEarth);
        window->addObservationSet(set);
        return set;
    }

    // The user's way of choosing: the chooser beside the set, or the graph's menu.
    void chooseSecond(const QString& way, ObservationSet* set) {
        if (way == QLatin1String("chooser")) {
            QComboBox* combo = section->getForm().secondcombo;
            const int entry = combo->findData(set == magnetic ? 1 : -1);
            QVERIFY(entry >= 0);
            combo->setCurrentIndex(entry);
            return;
        }
        std::unique_ptr<QMenu> menu(section->buildProfileMenu(QPoint(5, 5)));
        QMenu* choices = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Second set"))
                choices = action->menu();
        QVERIFY(choices);
        const QString wanted = set ? set->indexText() : QStringLiteral("None");
        for (QAction* action : choices->actions())
            if (action->text() == wanted)
                action->trigger();
    }

    void save() {
        window->writeProjectFile(saved());
        QVERIFY(window->isSaved());
    }

    void checkBackAtTheSave() {
        QVERIFY(history()->isClean());
        const QString again = dir.filePath(QStringLiteral("again.gravproj"));
        window->writeProjectFile(again);
        QCOMPARE(fileBytes(again), fileBytes(saved()));
        window->setCurrentProjectFile(saved());
    }

    // The second profile as the user sees it: shown, of the magnetic set, in nT.
    void checkSecondShown(ObservationSet* set) {
        QCOMPARE(section->getSecondSet(), set);
        QCOMPARE(section->showsSecondProfile(), set != nullptr);
        QCOMPARE(section->getForm().secondpanel->isVisibleTo(section), set != nullptr);
        if (!set)
            return;
        const ProfileGraph* graph = section->getSecondProfileGraph();
        QCOMPARE(graph->getObservationSet(), set);
        QCOMPARE(graph->getModeled(), set->getModeledGravities());
        // Ticks in nT (the anomaly reaches about 18 nT); in mGal they would read thousandths.
        double largest = 0.0;
        for (const QString& label : graph->yTickLabels())
            largest = std::max(largest, std::fabs(label.toDouble()));
        QVERIFY2(largest >= 5.0, qPrintable(graph->yTickLabels().join(' ')));
        QVERIFY(section->currentSecondMisfit().has_value());
        QVERIFY(section->getForm().secondMisfitLabel->text().contains(QStringLiteral("nT")));
        QCOMPARE(section->getSecondResidualStrip()->getResiduals().size(),
                 set->getModeledGravities().size());
    }

private slots:
    void init() {
        QVERIFY(dir.isValid());
        setDistanceUnit(0);
        setGravityUnit(1);
        window = std::make_unique<MainWindow>();
        window->resize(1400, 1000);
        window->show();
        sphere = new SphereItem(window.get());
        sphere->setPosition(Point3D(200, 0, -80));
        sphere->setRadius(40);
        sphere->setDensity(500);
        Magnetization m;
        m.susceptibility = 0.05;
        sphere->setMagnetization(m);
        window->addMassItem(sphere);
        gravity = addSet(QStringLiteral("gravity"), lineStations("Gravity line", 0, 2e-6),
                         FieldKind::gravity);
        // Flown 100 m above the ground, in tesla as the model keeps it.
        magnetic = addSet(QStringLiteral("magnetic"), lineStations("Magnetic line", 100, 5e-9),
                          FieldKind::magnetic);
        section = window->addCrossSectionSlot();
        section->getContainerWindow()->resize(1000, 900);
        section->setObservationSet(1);
        QCoreApplication::processEvents();
    }
    void cleanup() {
        section = nullptr;
        window.reset();
    }

    // Choosing the second set is one named step, from the chooser or the graph's menu; undo
    // hides the second profile and leaves the project as saved, redo shows it again.
    void choosingIsOneStep_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("chooser") << "chooser";
        QTest::newRow("profile menu") << "menu";
    }
    void choosingIsOneStep() {
        QFETCH(QString, way);
        save();
        const int steps = history()->count();
        checkSecondShown(nullptr);
        // The first set is not offered again.
        QCOMPARE(section->getForm().secondcombo->count(), 2);

        chooseSecond(way, magnetic);
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(history()->undoText(),
                 QStringLiteral("Show \u201cMagnetic line\u201d above the profile"));
        checkSecondShown(magnetic);
        // Each graph names its own field and unit.
        QCOMPARE(section->getProfileGraph()->getObservationSet(), gravity);
        QVERIFY(section->getForm().misfitLabel->text().contains(QStringLiteral("mGal")));
        QVERIFY(!window->isSaved());

        history()->undo();
        checkSecondShown(nullptr);
        QCOMPARE(section->getForm().secondcombo->currentIndex(), 0);
        checkBackAtTheSave();

        history()->redo();
        checkSecondShown(magnetic);
        QCOMPARE(section->getForm().secondcombo->currentText(), magnetic->indexText());

        chooseSecond(way, nullptr);
        QCOMPARE(history()->undoText(), QStringLiteral("Show no second set"));
        checkSecondShown(nullptr);
    }

    // Showing the second set as the first takes it out of the second place in the same step;
    // undo puts both back.
    void firstSetTakesTheSecondsPlace() {
        chooseSecond(QStringLiteral("chooser"), magnetic);
        const int steps = history()->count();
        section->getForm().obscombo->setCurrentIndex(2);
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(section->getObservationSet(), magnetic);
        checkSecondShown(nullptr);
        // The magnetic set now leads, and its profile names its own unit.
        QVERIFY(section->getForm().misfitLabel->text().contains(QStringLiteral("nT")));

        history()->undo();
        QCOMPARE(section->getObservationSet(), gravity);
        checkSecondShown(magnetic);
    }

    // The second profile brings its own room: the window grows where the workspace has space
    // below it, so the drawing keeps its height, and shrinks back when the profile goes.
    void secondProfileBringsItsRoom() {
        QWidget* container = section->getContainerWindow();
        container->move(0, 0);
        container->resize(1000, 500);
        QCoreApplication::processEvents();
        const int drawingBefore = section->getScene()->height();
        chooseSecond(QStringLiteral("chooser"), magnetic);
        QCoreApplication::processEvents();
        QVERIFY2(container->height() > 500, qPrintable(QString::number(container->height())));
        QVERIFY2(
            section->getScene()->height() >= drawingBefore - 2,
            qPrintable(
                QStringLiteral("%1 < %2").arg(section->getScene()->height()).arg(drawingBefore)));
        QVERIFY(section->getSecondProfileGraph()->height() >= 100);
        chooseSecond(QStringLiteral("chooser"), nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(container->height(), 500);
        QVERIFY(std::abs(section->getScene()->height() - drawingBefore) <= 2);
    }

    // A removed second set leaves the section; undoing the removal shows it there again.
    void undoneRemovalShowsTheSecondSetAgain() {
        chooseSecond(QStringLiteral("chooser"), magnetic);
        window->getObservationSetList()->setCurrentItem(magnetic->getListItem());
        window->removeObservationSetSlot();
        checkSecondShown(nullptr);
        QCOMPARE(section->getObservationSet(), gravity);
        history()->undo();
        checkSecondShown(magnetic);
    }

    // A drag moves the model once and both profiles follow at every step, each with the
    // press's curve kept as a ghost until the release.
    void aDragUpdatesBothProfiles() {
        section->setSecondSet(magnetic);
        ProfileGraph* first = section->getProfileGraph();
        ProfileGraph* second = section->getSecondProfileGraph();
        const std::vector<double> gravityBefore = first->getModeled();
        const std::vector<double> magneticBefore = second->getModeled();
        const std::vector<double> residualsBefore =
            section->getSecondResidualStrip()->getResiduals();
        const double rmsBefore = section->currentSecondMisfit()->rms;
        const double yLowBefore = second->getYlow(), yHighBefore = second->getYhigh();
        const double firstLowBefore = first->getYlow(), firstHighBefore = first->getYhigh();

        section->beginModelDrag();
        QCOMPARE(second->getGhostCurve(), magneticBefore);
        const QPointF at = section->sectionToPixel(200, -80);
        section->updateMassItemFromPosition(0, at.x() + 40, at.y());
        QVERIFY(differs(first->getModeled(), gravityBefore));
        QVERIFY(differs(second->getModeled(), magneticBefore));
        QCOMPARE(second->getModeled(), magnetic->getModeledGravities());
        QVERIFY(differs(section->getSecondResidualStrip()->getResiduals(), residualsBefore));
        QVERIFY(section->currentSecondMisfit()->rms != rmsBefore);
        // Within the drag either automatic axis only widens (its background is not painted
        // anew at each step); the drag's end fits both to the values again.
        QVERIFY(second->getYlow() <= yLowBefore && second->getYhigh() >= yHighBefore);
        QVERIFY(first->getYlow() <= firstLowBefore && first->getYhigh() >= firstHighBefore);
        section->endModelDrag();
        QVERIFY(second->getGhostCurve().empty());
        for (const auto& [graph, set] : {std::pair{second, magnetic}, std::pair{first, gravity}}) {
            const std::vector<double>& values = graph->getModeled();
            const std::vector<double>& measured = set->empiricalList();
            QCOMPARE(graph->getYlow(),
                     std::min(*std::min_element(values.begin(), values.end()),
                              *std::min_element(measured.begin(), measured.end())));
        }
        QCOMPARE(section->getYlow(), first->getYlow());
    }

    // The stacked profiles share one distance axis: both keep their tick labels, the axis's
    // title stands under the lower graph only, and the upper one gives that room to its plot.
    void distanceAxisNamedOnceUnderTheLowerGraph() {
        section->setSecondSet(magnetic);
        QCoreApplication::processEvents();
        ProfileGraph* upper = section->getSecondProfileGraph();
        ProfileGraph* lower = section->getProfileGraph();
        QVERIFY(upper->getBottomMargin() < lower->getBottomMargin());
        for (ProfileGraph* graph : {upper, lower}) {
            const QImage image = graph->grab().toImage();
            std::vector<double> ticks;
            for (double x :
                 xTickValues(graph->getXmin(), graph->getXmax(), graph->getXTickInterval()))
                ticks.push_back(graph->valueToPixel(x, graph->getYlow()).x());
            QVERIFY(ticks.size() >= 3);
            // Text under the axis: beside a tick a label, anywhere else the title.
            int labelPixels = 0, titlePixels = 0;
            const int axis = graph->height() - graph->getBottomMargin();
            for (int y = axis + 2; y < graph->height(); ++y)
                for (int x = graph->getLeftMargin() + 1;
                     x < graph->width() - graph->getRightMargin() - 1; ++x) {
                    if (qGray(image.pixel(x, y)) > 100)
                        continue;
                    double nearest = 1e9;
                    for (double tick : ticks)
                        nearest = std::min(nearest, std::fabs(tick - x));
                    ++(nearest < 25 ? labelPixels : titlePixels);
                }
            QVERIFY2(labelPixels > 20, qPrintable(graph->objectName()));
            QCOMPARE(titlePixels > 0, graph == lower);
            QCOMPARE(graph->isDistanceTitleShown(), graph == lower);
        }
    }

    // The line after the section's record names the second set by its index; one that names
    // no set is reported and skipped, and the line may come before or after a backdrop line.
    void fileLineRoundTrip_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("problem");
        QTest::newRow("as written") << "secondset\t1\n" << 1 << "";
        QTest::newRow("after an unknown tag") << "laterfeature\tx\nsecondset\t1\n" << 1 << "";
        QTest::newRow("no such set") << "secondset\t7\n" << -1 << "names observation set 7";
        QTest::newRow("the first set itself") << "secondset\t0\n" << -1 << "its own set 0";
        QTest::newRow("not a number") << "secondset\tmagnetic\n" << -1 << "secondset must hold";
    }
    void fileLineRoundTrip() {
        QFETCH(QString, lines);
        QFETCH(int, shown);
        QFETCH(QString, problem);
        section->setSecondSet(magnetic);
        save();
        const QString text = QString::fromUtf8(fileBytes(saved()));
        QVERIFY2(text.contains(QStringLiteral("\nsecondset\t1\n")), qPrintable(text));
        QString edited = text;
        edited.replace(QStringLiteral("secondset\t1\n"), lines);
        const QString path =
            testsupport::writeBytes(dir.filePath("edited.gravproj"), edited.toUtf8());

        auto reader = std::make_unique<MainWindow>();
        QStringList log;
        const ConsoleSink windowLog = setConsoleSink([&log](const QString& line) { log << line; });
        QVERIFY(reader->readProjectFile(path));
        setConsoleSink(windowLog);
        QCOMPARE(reader->getCrossSections().size(), size_t(1));
        const CrossSection* read = reader->getCrossSections().front();
        QCOMPARE(read->getObservationSetIndex(), 0);
        QCOMPARE(read->getSecondSetIndex().value_or(-1), shown);
        if (!problem.isEmpty()) {
            QVERIFY2(log.join('\n').contains(problem), qPrintable(log.join('\n')));
            QVERIFY(FailureNotice::current());
        }
        if (shown >= 0) {
            QCOMPARE(read->getSecondProfileGraph()->getModeled().size(), size_t(9));
            // Written back as it was read.
            const QString again = dir.filePath(QStringLiteral("again.gravproj"));
            reader->writeProjectFile(again);
            QCOMPARE(fileBytes(again), fileBytes(saved()));
        }
    }

    // Each set's stations stand in the drawing where they were measured, the flown line at its
    // height above the ground line, each with the mark its profile's legend shows; the drawing
    // kept from before the choice is not shown again. Without a second set neither the purple
    // marks nor a "Stations" entry appear.
    void stationsOfBothSetsInTheDrawing_data() {
        QTest::addColumn<bool>("second");
        QTest::addColumn<double>("height"); // of the set's stations, m
        QTest::addColumn<bool>("triangle");
        QTest::newRow("gravity on the ground, first graph") << false << 0.0 << false;
        QTest::newRow("magnetic flown at 100 m, second graph") << true << 100.0 << true;
    }
    void stationsOfBothSetsInTheDrawing() {
        QFETCH(bool, second);
        QFETCH(double, height);
        QFETCH(bool, triangle);
        CrossSectionScene* scene = section->getScene();
        const QColor purple = secondSetStationMark().color;
        QCOMPARE(pixelsOfColour(scene->grab().toImage(), scene->rect(), purple), 0);
        QVERIFY(!section->getProfileGraph()->legendTexts().contains(QStringLiteral("Stations")));

        chooseSecond(QStringLiteral("chooser"), magnetic);
        // Home shows the flown line whole.
        section->showEverything();
        QCoreApplication::processEvents();
        const ProfileGraph* graph =
            second ? section->getSecondProfileGraph() : section->getProfileGraph();
        QVERIFY(graph->getStationMark().has_value());
        const StationMark mark = *graph->getStationMark();
        QCOMPARE(mark.triangle, triangle);
        QVERIFY(graph->legendTexts().contains(QStringLiteral("Stations")));
        QCOMPARE(mark == secondSetStationMark(), second);

        const QImage drawing = scene->grab().toImage();
        // Two stations apart from the sphere's outline, and the ground and flight height
        // between them, where no station stands.
        for (double s : {50.0, 350.0}) {
            const QPoint at = section->sectionToPixel(s, height).toPoint();
            // A triangle stands on its tip, above the station.
            const QRect around = triangle ? QRect(at.x() - 5, at.y() - 8, 11, 9)
                                          : QRect(at.x() - 2, at.y() - 2, 5, 5);
            QVERIFY2(pixelsOfColour(drawing, around, mark.color) >= 4,
                     qPrintable(QStringLiteral("station at %1").arg(s)));
        }
        const QPoint between = section->sectionToPixel(75.0, 50.0).toPoint();
        QCOMPARE(pixelsOfColour(drawing, QRect(between - QPoint(3, 3), QSize(7, 7)), purple), 0);

        chooseSecond(QStringLiteral("chooser"), nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(pixelsOfColour(scene->grab().toImage(), scene->rect(), purple), 0);
        QVERIFY(!section->getProfileGraph()->legendTexts().contains(QStringLiteral("Stations")));
    }

    // The y-axis dialog opened from a graph's menu sets that graph's axis alone, in its own
    // unit, as one step of its own; the project keeps it, and a project whose second profile
    // follows its values is written without the line, as before.
    void eachGraphKeepsItsOwnYAxis_data() {
        QTest::addColumn<bool>("second");
        QTest::addColumn<QStringList>("typed"); // ymin, ymax, tick0, interval in the graph's unit
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("step");
        QTest::newRow("first graph, mGal")
            << false << QStringList{"-1", "4", "1", "1"} << "gz (mGal)"
            << "Change the profile's y axis";
        QTest::newRow("second graph, nT")
            << true << QStringList{"-10", "40", "10", "10"} << "ΔT (nT)"
            << "Change the second profile's y axis";
    }
    void eachGraphKeepsItsOwnYAxis() {
        QFETCH(bool, second);
        QFETCH(QStringList, typed);
        QFETCH(QString, unit);
        QFETCH(QString, step);
        chooseSecond(QStringLiteral("chooser"), magnetic);
        save();
        QVERIFY(!QString::fromUtf8(fileBytes(saved())).contains(QStringLiteral("secondyaxis")));
        ProfileGraph* graph =
            second ? section->getSecondProfileGraph() : section->getProfileGraph();
        ProfileGraph* other =
            second ? section->getProfileGraph() : section->getSecondProfileGraph();
        const double otherLow = other->getYlow(), otherHigh = other->getYhigh();
        const int steps = history()->count();

        QString title;
        testsupport::whenModal<YAxisUI>([&title, typed](YAxisUI* dialog) {
            title = dialog->windowTitle();
            dialog->ui.manual->click();
            dialog->ui.ymin->setText(typed[0]);
            dialog->ui.ymax->setText(typed[1]);
            dialog->ui.tick0->setText(typed[2]);
            dialog->ui.tickinterval->setText(typed[3]);
            dialog->ui.applybutton->click();
        });
        std::unique_ptr<QMenu> menu(section->buildProfileMenu(QPoint(5, 5), graph));
        QAction* options = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("y-axis options..."))
                options = action;
        QVERIFY(options);
        options->trigger();
        QVERIFY2(title.endsWith(unit + QStringLiteral(" profile")), qPrintable(title));
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(history()->undoText(), step);

        const FieldKind field = second ? FieldKind::magnetic : FieldKind::gravity;
        const auto shownLow = [field](const ProfileGraph* g) {
            return fieldToDisplay(field, g->getYlow());
        };
        QVERIFY(!graph->isAutomaticYAxis());
        QVERIFY(std::fabs(shownLow(graph) - typed[0].toDouble()) < 1e-9);
        QVERIFY(std::fabs(fieldToDisplay(field, graph->getYhigh()) - typed[1].toDouble()) < 1e-9);
        QVERIFY(other->isAutomaticYAxis());
        QCOMPARE(other->getYlow(), otherLow);
        QCOMPARE(other->getYhigh(), otherHigh);
        // A drag leaves a manual axis where it is.
        section->beginModelDrag();
        const QPointF at = section->sectionToPixel(200, -80);
        section->updateMassItemFromPosition(0, at.x() + 40, at.y());
        section->endModelDrag();
        QVERIFY(std::fabs(shownLow(graph) - typed[0].toDouble()) < 1e-9);

        // Saved and read back: the same axis on the same graph.
        const QString path = dir.filePath(QStringLiteral("axes.gravproj"));
        window->writeProjectFile(path);
        QCOMPARE(QString::fromUtf8(fileBytes(path)).contains(QStringLiteral("\nsecondyaxis\t")),
                 second);
        auto reader = std::make_unique<MainWindow>();
        QVERIFY(reader->readProjectFile(path));
        const CrossSection* read = reader->getCrossSections().front();
        const ProfileGraph* readGraph =
            second ? read->getSecondProfileGraph() : read->getProfileGraph();
        QVERIFY(!readGraph->isAutomaticYAxis());
        QVERIFY(std::fabs(shownLow(readGraph) - typed[0].toDouble()) < 1e-9);
        QCOMPARE(read->getSecondAutomaticYAxis(), !second);
        const QString again = dir.filePath(QStringLiteral("axes-again.gravproj"));
        reader->writeProjectFile(again);
        QCOMPARE(fileBytes(again), fileBytes(path));

        // Undone, the project is written as before, both axes following their values.
        history()->setIndex(steps);
        QVERIFY(graph->isAutomaticYAxis());
        const QString undone = dir.filePath(QStringLiteral("undone.gravproj"));
        window->writeProjectFile(undone);
        QCOMPARE(fileBytes(undone), fileBytes(saved()));
    }

    // A secondyaxis line that does not hold a usable axis is reported; the profile then
    // follows its values.
    void unusableSecondAxisLine_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("reversed") << "secondyaxis\t1e-8\t-1e-8\t0\t1e-9\n";
        QTest::newRow("no interval") << "secondyaxis\t-1e-8\t1e-8\t0\t0\n";
        QTest::newRow("too few numbers") << "secondyaxis\t-1e-8\t1e-8\n";
        QTest::newRow("letters") << "secondyaxis\tlow\thigh\t0\t1e-9\n";
    }
    void unusableSecondAxisLine() {
        QFETCH(QString, line);
        section->setSecondSet(magnetic);
        save();
        QString text = QString::fromUtf8(fileBytes(saved()));
        text.replace(QStringLiteral("secondset\t1\n"), QStringLiteral("secondset\t1\n") + line);
        const QString path = testsupport::writeBytes(dir.filePath("bad.gravproj"), text.toUtf8());
        auto reader = std::make_unique<MainWindow>();
        QStringList log;
        const ConsoleSink windowLog = setConsoleSink([&log](const QString& l) { log << l; });
        QVERIFY(reader->readProjectFile(path));
        setConsoleSink(windowLog);
        QVERIFY2(log.join('\n').contains(QStringLiteral("secondyaxis must hold")),
                 qPrintable(log.join('\n')));
        const CrossSection* read = reader->getCrossSections().front();
        QCOMPARE(read->getSecondSetIndex().value_or(-1), 1);
        QVERIFY(read->getSecondAutomaticYAxis());
        QVERIFY(read->getSecondProfileGraph()->isAutomaticYAxis());
    }

    // The picture of the profile side holds both graphs, each with its modeled curve.
    void profilePictureHoldsBothGraphs() {
        section->setSecondSet(magnetic);
        QCoreApplication::processEvents();
        const QString file = dir.filePath(QStringLiteral("profile.png"));
        QVERIFY(section->savePicture(section->getProfilePanel(), file, QStringLiteral("*.png"),
                                     QString()));
        const QImage picture(file);
        QCOMPARE(picture.size(), section->getProfilePanel()->size());
        for (QWidget* graph : {static_cast<QWidget*>(section->getSecondProfileGraph()),
                               static_cast<QWidget*>(section->getProfileGraph())}) {
            // Below the legend, which has a sample of the curve's colour of its own.
            const QRect area =
                QRect(graph->mapTo(section->getProfilePanel(), QPoint(0, 0)), graph->size())
                    .adjusted(0, 30, 0, 0);
            QVERIFY2(curvePixels(picture, area) > 200, qPrintable(graph->objectName()));
        }
        const auto top = [this](const QWidget* graph) {
            return graph->mapTo(section->getProfilePanel(), QPoint(0, 0)).y();
        };
        QVERIFY(top(section->getSecondProfileGraph()) + section->getSecondProfileGraph()->height() <
                top(section->getProfileGraph()));
    }

    // The report figure of a section with a second set has its profile and residuals above
    // the first's, each axis titled with its field and unit, and both misfits in the header.
    void figureHoldsBothProfiles() {
        section->setSecondSet(magnetic);
        const FigureContent content = figureContentOf(*section);
        QVERIFY(content.second.has_value());
        const QString file = dir.filePath(QStringLiteral("figure.svg"));
        FigureLayout layout;
        QVERIFY(writeFigure(content, file, FigurePage(), &layout).isEmpty());
        QVERIFY(layout.secondProfile.bottom() < layout.secondResidual.top());
        QVERIFY(layout.secondResidual.bottom() < layout.profile.top());
        QVERIFY(layout.residual.bottom() < layout.section.top());
        QVERIFY(!layout.secondFieldTicks.empty());
        const QString svg = svgText(file);
        // A residual panel is short: its unit goes on a line of its own.
        for (const QString& text :
             {QStringLiteral("Gravity (mGal)"), QStringLiteral("\u0394T (nT)"),
              QStringLiteral("Residual\n(nT)"), QStringLiteral("Residual\n(mGal)"),
              QStringLiteral(
                  "Observation sets \u201cGravity line\u201d and \u201cMagnetic line\u201d"),
              QStringLiteral("\u201cMagnetic line\u201d RMS"), QStringLiteral("Station of (a)")})
            QVERIFY2(svg.contains(text), qPrintable(svg));

        // Without a second set the figure is as it always was: three panels.
        section->setSecondSet(nullptr);
        FigureLayout single;
        QVERIFY(writeFigure(figureContentOf(*section), file, FigurePage(), &single).isEmpty());
        QVERIFY(single.secondProfile.isEmpty());
        QVERIFY(!svgText(file).contains(QStringLiteral("(nT)")));
    }

    // Long set names put each set's misfit on a line of its own, the name giving way to the
    // figures: neither set's figures are cut off.
    void figureKeepsLongMisfitsWhole() {
        section->setSecondSet(magnetic);
        FigureContent content = figureContentOf(*section);
        QVERIFY(content.misfit && content.second->misfit);
        content.setName = QStringLiteral("Gravity line 12 of the northern block, 2025 campaign");
        content.second->setName =
            QStringLiteral("Magnetic line 12 of the northern block, 2025 helicopter survey");
        const QString file = dir.filePath(QStringLiteral("long.svg"));
        QVERIFY(writeFigure(content, file, FigurePage(), nullptr).isEmpty());
        const QString svg = svgText(file);
        QVERIFY2(svg.contains(misfitText(*content.misfit, content.field)), qPrintable(svg));
        QVERIFY2(svg.contains(misfitText(*content.second->misfit, content.second->field)),
                 qPrintable(svg));
        QVERIFY2(svg.contains(QStringLiteral("Line (")), qPrintable(svg));
    }

    // The batch tool draws the section's second set too, from the project file alone.
    void batchFigureHoldsBothProfiles() {
        section->setSecondSet(magnetic);
        save();
        const QString file = dir.filePath(QStringLiteral("batch.svg"));
        QProcess batch;
        batch.start(QStringLiteral(TELLURIX_BATCH_EXE),
                    {QStringLiteral("--figure"), file, saved()});
        QVERIFY(batch.waitForFinished(120000));
        QVERIFY2(batch.exitCode() == 0, batch.readAllStandardError().constData());
        const QString svg = svgText(file);
        QVERIFY(svg.contains(QStringLiteral("\u0394T (nT)")));
        QVERIFY(svg.contains(QStringLiteral("Gravity (mGal)")));
    }
};

QTEST_MAIN(TestSectionSecondSet)
#include "tst_sectionsecondset.moc"
