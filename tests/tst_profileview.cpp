// SPDX-License-Identifier: GPL-3.0-or-later

// What a cross section tells about the fit: misfit label and status bar, residual strip,
// pinned curve, graph colours and legend, readable axes in every unit, station read-out,
// window titles, the Window menu, recent projects, the table's residuals and the offset
// dialog.
#include "core/model/displayunits.h"
#include "core/model/sphereitem.h"
#include "core/observations/misfit.h"
#include "core/observations/offsettype.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/profilecolors.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/crosssection/residualstrip.h"
#include "gui/forms/offsetuiclass.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "gui/observations/observationsettable.h"
#include "gui/observations/offsetui.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Five stations along x with measured values around a buried sphere's anomaly (m/s^2); the
// fourth has no measured value.
const QByteArray kLine = "Line A\n"
                         "0\t0\t0\t1e-6\n"
                         "50\t0\t0\t6e-6\n"
                         "100\t0\t0\t2.2e-5\n"
                         "150\t0\t0\t-999999\n"
                         "200\t0\t0\t2e-6\n";

std::vector<double> modeledOf(const ObservationSet& set) {
    std::vector<double> values;
    for (int i = 0; i < set.getNumberOfPoints(); ++i)
        values.push_back(set.getModeledGravity(i));
    return values;
}

QStringList menuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// Pixels within `rect` whose colour is close to `colour` (antialiasing blends the edges).
int pixelsLike(const QImage& image, const QRect& rect, const QColor& colour) {
    int count = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x)
            if (colourDistance(image.pixelColor(x, y), colour) < 40)
                ++count;
    return count;
}

} // namespace

class TestProfileView : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    ObservationSet* set = nullptr;
    SphereItem* sphere = nullptr;

    ObservationSet* addSet(const QString& file, const QByteArray& content) {
        auto* s = new ObservationSet(testsupport::writeBytes(dir.filePath(file), content), 0, 0,
                                     window.get());
        window->addObservationSet(s);
        return s;
    }

    void addSphere(double density) {
        sphere = new SphereItem(window.get());
        sphere->setName(QStringLiteral("Gabbro"));
        sphere->setPosition(Point3D(100, 0, -40));
        sphere->setRadius(25);
        sphere->setDensity(density);
        window->addMassItem(sphere);
    }

    // A cross section on the line with the sphere, shown at a usable size.
    CrossSection* lineWithSphere() {
        set = addSet(QStringLiteral("line.txt"), kLine);
        addSphere(800);
        CrossSection* cs = window->newCrossSectionSlot();
        cs->getContainerWindow()->resize(900, 650);
        QCoreApplication::processEvents();
        return cs;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        setDistanceUnit(0);
        setGravityUnit(1);
        window = std::make_unique<MainWindow>();
        window->resize(1200, 900);
        window->show();
        set = nullptr;
        sphere = nullptr;
    }
    void cleanup() {
        window.reset();
        setDistanceUnit(0);
        setGravityUnit(1);
    }

    // The label under the profile and the status bar follow every change of the model, with
    // the figures of the core function over the set's measured and modeled values.
    void misfitFollowsTheModel() {
        CrossSection* cs = lineWithSphere();
        auto* label = cs->findChild<QLabel*>(QStringLiteral("misfitLabel"));
        auto* status = window->findChild<QLabel*>(QStringLiteral("statusMisfit"));
        QVERIFY(label && status);
        QCOMPARE(cs->getObservationSet(), set);

        for (double density : {800.0, 1500.0, -300.0}) {
            sphere->setDensity(density);
            const Misfit expected = misfitOf(set->empiricalList(), modeledOf(*set));
            QCOMPARE(expected.stations, 4);
            QVERIFY(cs->currentMisfit());
            QCOMPARE(cs->currentMisfit()->rms, expected.rms);
            QCOMPARE(label->text(), misfitText(expected));
            QCOMPARE(status->text(), QStringLiteral("Line A: ") + misfitText(expected));
        }
        // Residuals in the strip: measured - modeled, none where nothing was measured.
        QCOMPARE(cs->getResidualStrip()->getResiduals(),
                 residualsOf(set->empiricalList(), modeledOf(*set)));
    }

    // The status bar sums up the set of the active window and goes blank with the last one.
    void statusBarFollowsTheActiveWindow() {
        CrossSection* first = lineWithSphere();
        ObservationSet* other = addSet(QStringLiteral("other.txt"), "Line B\n0\t0\t0\t5e-5\n");
        CrossSection* second = window->newCrossSectionSlot();
        second->setObservationSet(2);
        auto* status = window->findChild<QLabel*>(QStringLiteral("statusMisfit"));
        window->getWorkspace()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(second->getContainerWindow()));
        QVERIFY(status->text().startsWith(other->getName() + QStringLiteral(": RMS ")));
        window->getWorkspace()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(first->getContainerWindow()));
        QVERIFY(status->text().startsWith(QStringLiteral("Line A: RMS ")));
        window->clearModel();
        QCoreApplication::processEvents();
        QCOMPARE(status->text(), QString());
    }

    // The program and the batch tool agree on the example to the digits the tool prints.
    void statusBarAgreesWithTheBatchTool() {
        const QString project =
            QFileInfo(QStringLiteral(TELLURIX_TEST_DATA "/../../examples/basin.gravproj"))
                .absoluteFilePath();
        window->readProjectFile(project);
        QCOMPARE(static_cast<int>(window->getCrossSections().size()), 1);
        const CrossSection* cs = window->getCrossSections().front();
        QVERIFY(cs->currentMisfit());

        QProcess batch;
        batch.start(QStringLiteral(TELLURIX_BATCH_EXE), {QStringLiteral("--stats"), project});
        QVERIFY(batch.waitForFinished(60000));
        const QStringList lines =
            QString::fromUtf8(batch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QStringList fields = lines.at(1).split('\t');
        const Misfit& m = *cs->currentMisfit();
        QCOMPARE(fields.at(1).toInt(), m.stations);
        const auto same = [](const QString& printed, double value) {
            return std::fabs(printed.toDouble() - gravityToDisplay(value)) <=
                   1e-9 * std::max(1.0, std::fabs(gravityToDisplay(value)));
        };
        QVERIFY(same(fields.at(2), m.mean));
        QVERIFY(same(fields.at(3), m.rms));
        QVERIFY(same(fields.at(4), m.maxAbs));
        window->setSaved(true);
    }

    // "Pin curve" keeps the curve of the moment; the model moves on; clearing forgets it, and
    // so does choosing another set (its stations are others).
    void pinnedCurveStaysUntilCleared() {
        CrossSection* cs = lineWithSphere();
        ProfileGraph* graph = cs->getProfileGraph();
        std::unique_ptr<QMenu> menu(cs->buildProfileMenu(QPoint(5, 5)));
        QVERIFY(!menuTexts(menu.get()).contains(QStringLiteral("Clear pinned curve")));
        const std::vector<double> before = graph->getModeled();
        actionNamed(menu.get(), QStringLiteral("Pin curve"))->trigger();
        sphere->setDensity(2000);
        QVERIFY(graph->getModeled() != before);
        QCOMPARE(graph->getPinnedCurve(), before);

        menu.reset(cs->buildProfileMenu(QPoint(5, 5)));
        actionNamed(menu.get(), QStringLiteral("Clear pinned curve"))->trigger();
        QVERIFY(graph->getPinnedCurve().empty());

        // The button beside the y-axis options does the same, and says what it will do.
        QPushButton* button = cs->getForm().pincurve;
        QCOMPARE(button->text(), QStringLiteral("Pin curve"));
        button->click();
        QVERIFY(cs->isCurvePinned());
        QCOMPARE(button->text(), QStringLiteral("Clear pinned curve"));
        cs->setObservationSet(0);
        QVERIFY(!cs->isCurvePinned());
        QCOMPARE(button->text(), QStringLiteral("Pin curve"));
        QVERIFY(!button->isEnabled());
    }

    // Measured marks and the modeled line in colours apart in hue and in greyscale, a legend
    // in the top margin, and the anchor station ringed.
    void graphTellsMeasuredFromModeled() {
        const int greyGap = std::abs(qGray(ProfileColors::measured().rgb()) -
                                     qGray(ProfileColors::modeled().rgb()));
        QVERIFY2(greyGap >= 50, qPrintable(QString::number(greyGap)));

        CrossSection* cs = lineWithSphere();
        ProfileGraph* graph = cs->getProfileGraph();
        const QImage image = graph->grab().toImage();
        const QRect plot(graph->getLeftMargin() + 1, graph->getTopMargin(),
                         graph->width() - graph->getLeftMargin() - graph->getRightMargin() - 2,
                         graph->height() - graph->getTopMargin() - graph->getBottomMargin());
        // The measured station at 100 m carries a mark of the measured colour.
        const QPointF mark = graph->valueToPixel(100, 2.2e-5);
        QVERIFY(pixelsLike(image, QRect(mark.toPoint() - QPoint(2, 2), QSize(5, 5)),
                           ProfileColors::measured()) >= 9);
        QVERIFY(pixelsLike(image, plot, ProfileColors::modeled()) > 100);
        // The legend: a mark and a line sample above the plot.
        const QRect legend(graph->getLeftMargin(), 0, plot.width(), graph->getTopMargin() - 2);
        QVERIFY(pixelsLike(image, legend, ProfileColors::measured()) >= 9);
        QVERIFY(pixelsLike(image, legend, ProfileColors::modeled()) >= 10);

        QCOMPARE(graph->getAnchorStation(), -1);
        window->setOffsetAnchor(set, 2);
        window->setOffsetType(anchor);
        QCOMPARE(graph->getAnchorStation(), 2);
        window->setOffsetType(bestfit);
        QCOMPARE(graph->getAnchorStation(), -1);
    }

    // Every unit choice gives at least four labelled ticks on both axes, each axis in one
    // format, and no plotted value on the frame of an automatic axis.
    void axesReadableInEveryUnit_data() {
        QTest::addColumn<int>("gravity");
        QTest::addColumn<int>("distance");
        QTest::newRow("mGal, m") << 1 << 0;
        QTest::newRow("mGal, ft") << 1 << 1;
        QTest::newRow("m/s^2, m") << 0 << 0;
        QTest::newRow("m/s^2, ft") << 0 << 1;
    }
    void axesReadableInEveryUnit() {
        QFETCH(int, gravity);
        QFETCH(int, distance);
        setGravityUnit(gravity);
        setDistanceUnit(distance);
        CrossSection* cs = lineWithSphere();
        ProfileGraph* graph = cs->getProfileGraph();
        for (const QStringList& labels : {graph->xTickLabels(), graph->yTickLabels()}) {
            QVERIFY2(labels.size() >= 4, qPrintable(labels.join(' ')));
            QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
            // One format: all fixed with the same decimals, or all scientific.
            const auto decimals = [](const QString& t) {
                const int dot = t.indexOf('.');
                return t.contains('e') ? -1 : (dot < 0 ? 0 : t.size() - dot - 1);
            };
            for (const QString& t : labels)
                QVERIFY2(decimals(t) == decimals(labels.first()), qPrintable(labels.join(' ')));
        }
        const int top = graph->getTopMargin();
        const int bottom = graph->height() - graph->getBottomMargin();
        for (size_t i = 0; i < graph->getDistances().size(); ++i)
            for (double g : {graph->getModeled()[i], graph->getEmpirical()[i]}) {
                if (g == NODATA_VALUE)
                    continue;
                const double y = graph->valueToPixel(graph->getDistances()[i], g).y();
                QVERIFY2(y > top + 2 && y < bottom - 2, qPrintable(QString::number(y)));
            }
    }

    // A manual axis is drawn as typed: its range and ticks, no padding.
    void manualAxisWins() {
        CrossSection* cs = lineWithSphere();
        cs->setAutomaticYAxis(false);
        cs->setYlow(0);
        cs->setYhigh(3e-5);
        cs->setYtick0(1e-5);
        cs->setYtickinterval(1e-5);
        ProfileGraph* graph = cs->getProfileGraph();
        QCOMPARE(graph->yTickLabels(), (QStringList{"0", "1", "2", "3"}));
        QCOMPARE(graph->valueToPixel(0, 3e-5).y(), double(graph->getTopMargin()));
    }

    // The box names the station and its values with units, and goes when the pointer leaves.
    void readoutNamesTheStation() {
        CrossSection* cs = lineWithSphere();
        ProfileGraph* graph = cs->getProfileGraph();
        const QPoint at = graph->valueToPixel(100, 2.2e-5).toPoint() + QPoint(2, 1);
        graph->updateReadout(at.x(), at.y());
        const double modeled = set->getModeledGravity(2);
        const QStringList lines = graph->getReadoutLines();
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(1), QStringLiteral("Station 3 at (100, 0, 0) m"));
        QCOMPARE(lines.at(2), QStringLiteral("  Measured: 2.2 mGal"));
        QCOMPARE(lines.at(3), QStringLiteral("  Modeled: %1 mGal").arg(modeled * 1e5, 0, 'g', 6));
        QCOMPARE(lines.at(4),
                 QStringLiteral("  Residual: %1 mGal").arg((2.2e-5 - modeled) * 1e5, 0, 'g', 6));

        // A station without a measured value has no residual.
        const QPoint none = graph->valueToPixel(150, set->getModeledGravity(3)).toPoint();
        graph->updateReadout(none.x(), none.y());
        QCOMPARE(graph->getReadoutLines().at(2), QStringLiteral("  Measured: none"));
        QCOMPARE(graph->getReadoutLines().size(), 4);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(graph, &leave);
        QVERIFY(graph->getReadoutLines().isEmpty());
        QVERIFY(graph->getReadoutImage().isNull());
    }

    // Titles after the set; a new window shows the first set; without a set the graph says
    // what to do instead of drawing axes of 0 to 1e7 mGal.
    void windowsNamedAfterTheirSet() {
        CrossSection* empty = window->newCrossSectionSlot();
        QCOMPARE(empty->getObservationSet(), nullptr);
        QCOMPARE(empty->windowTitle(), QStringLiteral("Cross section"));
        ProfileGraph* graph = empty->getProfileGraph();
        QVERIFY(graph->getEmptyText().startsWith(QStringLiteral("Choose an observation set")));
        const QImage blank = graph->grab().toImage();
        // No left axis is drawn.
        QCOMPARE(blank.pixelColor(graph->getLeftMargin(), graph->height() / 3), QColor(Qt::white));

        CrossSection* cs = lineWithSphere();
        QCOMPARE(cs->windowTitle(), QStringLiteral("Cross section – Line A"));
        QCOMPARE(cs->getContainerWindow()->windowTitle(), QStringLiteral("Cross section – Line A"));
        set->setName(QStringLiteral("Basin line B"));
        window->massItemHasChanged(sphere);
        for (CrossSection* section : window->getCrossSections())
            section->updateObservationSetCombo();
        QCOMPARE(cs->windowTitle(), QStringLiteral("Cross section – Basin line B"));
        window->setSaved(true);
    }

    // The Window menu arranges the windows and lists them, the current one checked.
    void windowMenuListsTheWindows() {
        CrossSection* a = lineWithSphere();
        CrossSection* b = window->newCrossSectionSlot();
        window->getWorkspace()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow*>(b->getContainerWindow()));
        QMenu* menu = window->menuBar()->findChild<QMenu*>(QStringLiteral("windowmenu"));
        QVERIFY(menu);
        QMetaObject::invokeMethod(menu, "aboutToShow");
        const QStringList texts = menuTexts(menu);
        QCOMPARE(texts.mid(0, 3), (QStringList{"&Tile", "&Cascade", "|"}));
        // The docks come next, then the windows, then the plan view.
        const int first = texts.indexOf(QStringLiteral("&1 Cross section – Line A"));
        QVERIFY(first > 3);
        QCOMPARE(texts.mid(first), (QStringList{"&1 Cross section – Line A",
                                                "&2 Cross section – Line A", "|", "&Plan view"}));
        QVERIFY(menu->actions().at(first + 1)->isChecked());
        QVERIFY(!menu->actions().at(first)->isChecked());
        menu->actions().at(first)->trigger();
        QCOMPARE(window->getWorkspace()->activeSubWindow(), a->getContainerWindow());
        menu->actions().at(0)->trigger(); // tile: the two windows side by side, no overlap
        QVERIFY(
            !a->getContainerWindow()->geometry().intersects(b->getContainerWindow()->geometry()));
    }

    // Saving and opening put a project at the head of Open Recent; a vanished one is taken off
    // with a message rather than a silent failure.
    void recentProjectsRemembered() {
        CrossSection* cs = lineWithSphere();
        Q_UNUSED(cs);
        const QString path = dir.filePath(QStringLiteral("recent.gravproj"));
        window->writeProjectFile(path);
        QCOMPARE(window->recentProjects().value(0), QFileInfo(path).absoluteFilePath());

        const QString gone = dir.filePath(QStringLiteral("gone.gravproj"));
        window->writeProjectFile(gone);
        QCOMPARE(window->recentProjects().value(0), QFileInfo(gone).absoluteFilePath());
        QFile::remove(gone);
        QString message;
        testsupport::whenModal<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        window->openRecentProject(QFileInfo(gone).absoluteFilePath());
        QVERIFY(message.contains(QStringLiteral("no longer exists")));
        QCOMPARE(window->recentProjects().value(0), QFileInfo(path).absoluteFilePath());

        window->openRecentProject(window->recentProjects().value(0));
        QCOMPARE(window->getCurrentProjectFile(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(static_cast<int>(window->getObservationSets().size()), 1);
    }

    // The table shows each station's residual, blank where nothing was measured, and a
    // location column wide enough for its text.
    void tableShowsResiduals() {
        lineWithSphere();
        window->getObservationSetList()->setCurrentRow(0);
        window->openObservationSetTable();
        QTableWidget* cells = set->getTable()->tableWidget();
        QCOMPARE(cells->columnCount(), 4);
        QCOMPARE(cells->horizontalHeaderItem(3)->text(), QStringLiteral("Residual (mGal)"));
        const double modeled = set->getModeledGravity(2);
        QCOMPARE(cells->item(2, 3)->text(), QString::number((2.2e-5 - modeled) * 1e5, 'g', 6));
        QCOMPARE(cells->item(3, 3)->text(), QString());
        const QFontMetrics metrics(cells->font());
        QVERIFY(cells->columnWidth(0) >= metrics.horizontalAdvance(cells->item(4, 0)->text()));
    }

    // The offset dialog says which offset is in force, in the display unit.
    void offsetDialogShowsTheOffsetInUse() {
        lineWithSphere();
        window->setOffsetType(bestfit);
        const double offset = window->getGravityOffset();
        QString shown;
        testsupport::onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<OffsetUI*>(modal);
            shown = dialog->form().offsetinuse->text();
            dialog->form().cancelbutton->click();
        });
        window->openOffsetDialog();
        QCOMPARE(shown, QStringLiteral("Offset in use: %1 mGal").arg(offset * 1e5, 0, 'g', 6));
    }

    // A picture shows the model: a pointer over the graph and a ghost left by a drag stay on
    // screen, out of the picture.
    void exportedProfileShowsNoPointerAids() {
        CrossSection* cs = lineWithSphere();
        ProfileGraph* graph = cs->getProfileGraph();
        const QString plain = dir.filePath(QStringLiteral("plain.png"));
        QVERIFY(cs->savePicture(cs->getProfilePanel(), plain, QStringLiteral("*.png"),
                                QStringLiteral("Unable to save Profile to ")));
        std::vector<double> ghost = graph->getModeled();
        for (double& g : ghost)
            g *= 1.5;
        graph->setGhostCurve(ghost);
        const QPoint middle = graph->rect().center();
        QTest::mouseMove(graph, middle);
        graph->updateReadout(middle.x(), middle.y());
        QVERIFY(!graph->getReadoutImage().isNull());
        const QString looked = dir.filePath(QStringLiteral("looked.png"));
        QVERIFY(cs->savePicture(cs->getProfilePanel(), looked, QStringLiteral("*.png"),
                                QStringLiteral("Unable to save Profile to ")));
        QCOMPARE(QImage(looked), QImage(plain));
        QCOMPARE(graph->getGhostCurve(), ghost);
    }

    // The exported profile holds the residual strip and the misfit line under the graph.
    void exportedProfileHoldsTheStrip() {
        CrossSection* cs = lineWithSphere();
        const QString path = dir.filePath(QStringLiteral("profile.png"));
        QVERIFY(cs->savePicture(cs->getProfilePanel(), path, QStringLiteral("*.png"),
                                QStringLiteral("Unable to save Profile to ")));
        const QImage picture(path);
        ProfileGraph* graph = cs->getProfileGraph();
        ResidualStrip* strip = cs->getResidualStrip();
        QCOMPARE(picture.size(), cs->getProfilePanel()->size());
        QVERIFY(picture.height() > graph->height() + strip->height() / 2);
        const QRect stripArea(strip->mapTo(cs->getProfilePanel(), QPoint(0, 0)), strip->size());
        QVERIFY(pixelsLike(picture, stripArea, ProfileColors::measured()) >= 4);
    }
};

QTEST_MAIN(TestProfileView)
#include "tst_profileview.moc"
