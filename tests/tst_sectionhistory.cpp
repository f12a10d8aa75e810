// SPDX-License-Identifier: GPL-3.0-or-later

// Cross sections in the history: adding, closing, the shown set and the settings are steps;
// an undone set removal shows the set again where it was shown.

#include "core/model/displayunits.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/profilegraph.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything a section shows that the project file keeps or the user set in its window.
QString stateOf(const CrossSection* cs) {
    const CrossSection::Settings s = cs->settings();
    return QStringLiteral("%1 %2,%3-%4,%5 auto %6 yauto %7 %8..%9")
        .arg(cs->getObservationSetIndex())
        .arg(s.x1)
        .arg(s.y1)
        .arg(s.x2)
        .arg(s.y2)
        .arg(s.automaticBounds)
        .arg(s.automaticYAxis)
        .arg(s.ylow)
        .arg(s.yhigh);
}
} // namespace

class TestSectionHistory : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    ObservationSet* north = nullptr;
    ObservationSet* east = nullptr;

    QUndoStack* history() { return window->undoStack(); }
    QString saved() const { return dir.filePath(QStringLiteral("saved.gravproj")); }

    ObservationSet* addSet(const QString& name, const QByteArray& stations) {
        const QString path = testsupport::writeBytes(dir.filePath(name + ".txt"), stations);
        auto* set = new ObservationSet(path, 0, 0, window.get());
        window->addObservationSet(set);
        return set;
    }

    // A section showing `set` (selector entry = list index + 1), laid out before the save.
    CrossSection* sectionShowing(int entry) {
        CrossSection* cs = window->addCrossSectionSlot();
        cs->setObservationSet(entry);
        return cs;
    }

    void save() {
        window->writeProjectFile(saved());
        QVERIFY(window->isSaved());
    }

    // Undoing back to the saved step leaves the project as it was saved, byte for byte.
    void checkBackAtTheSave() {
        QVERIFY(history()->isClean());
        QVERIFY(window->isSaved());
        QVERIFY(!window->windowTitle().contains(QLatin1Char('*')));
        const QString again = dir.filePath(QStringLiteral("again.gravproj"));
        window->writeProjectFile(again);
        QCOMPARE(fileBytes(again), fileBytes(saved()));
        window->setCurrentProjectFile(saved());
    }

private slots:
    void init() {
        setDistanceUnit(0);
        setGravityUnit(0);
        window = std::make_unique<MainWindow>();
        window->resize(1200, 900);
        window->show();
        north = addSet(QStringLiteral("north"),
                       "North line\n0\t0\t0\t1e-5\n100\t0\t0\t2e-5\n200\t0\t0\t3e-5\n");
        east = addSet(QStringLiteral("east"),
                      "East line\n0\t0\t0\t4e-5\n0\t150\t0\t5e-5\n0\t300\t0\t4.5e-5\n");
    }
    void cleanup() { window.reset(); }

    // Adding (empty, or showing the first set) and closing are one named step each; undo
    // takes the very same section away or back, and back at the save the project is unmodified.
    void addingAndClosingAreSteps_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("add") << "add"
                             << "Add a cross section";
        QTest::newRow("new, showing the first set") << "new"
                                                    << "Add a cross section";
        QTest::newRow("close") << "close"
                               << "Close \u201cCross section \u2013 East line\u201d";
    }
    void addingAndClosingAreSteps() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        CrossSection* kept = sectionShowing(2);
        save();
        const QString keptBefore = stateOf(kept);
        const int steps = history()->count();

        QPointer<CrossSection> section;
        if (action == "close") {
            section = kept;
            kept->closeContainerWindow();
        } else {
            section =
                action == "add" ? window->addCrossSectionSlot() : window->newCrossSectionSlot();
        }
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(history()->undoText(), text);
        QVERIFY(!window->isSaved());
        const bool added = action != "close";
        QCOMPARE(window->getCrossSections().size(), size_t(added ? 2 : 0));
        if (action == "new")
            QCOMPARE(section->getObservationSet(), north);
        const QString shownAfter = stateOf(section);

        history()->undo();
        QVERIFY(section); // kept by the step, not deleted
        QCOMPARE(window->getCrossSections(), std::vector<CrossSection*>{kept});
        QCOMPARE(stateOf(kept), keptBefore);
        QCOMPARE(kept->getProfileGraph()->getModeled().size(), size_t(3));
        checkBackAtTheSave();

        history()->redo();
        QVERIFY(section);
        QCOMPARE(window->getCrossSections().size(), size_t(added ? 2 : 0));
        QCOMPARE(section->getContainerWindow()->isVisible(), added);
        QCOMPARE(stateOf(section), shownAfter);
        QVERIFY(!window->isSaved());
    }

    // A closed section comes back where it stood and in its place among the sections, so the
    // project lists the sections in the same order again.
    void anUndoneCloseComesBackInPlace() {
        CrossSection* first = sectionShowing(1);
        CrossSection* middle = sectionShowing(2);
        CrossSection* last = sectionShowing(0);
        auto* frame = qobject_cast<QMdiSubWindow*>(middle->getContainerWindow());
        frame->setGeometry(40, 30, 700, 500);
        save();

        frame->close();
        QCOMPARE(window->getCrossSections(), (std::vector<CrossSection*>{first, last}));
        QVERIFY(!window->getWorkspace()->subWindowList().contains(frame));
        history()->undo();
        QCOMPARE(window->getCrossSections(), (std::vector<CrossSection*>{first, middle, last}));
        QVERIFY(window->getWorkspace()->subWindowList().contains(frame));
        QCOMPARE(frame->geometry(), QRect(40, 30, 700, 500));
        checkBackAtTheSave();
    }

    // A section the history lets go of is deleted with the step that last took it out: a new
    // edit after undoing its addition, or a new project after closing it.
    void droppedStepsDeleteTheirSections_data() {
        QTest::addColumn<bool>("undoTheAdd");
        QTest::newRow("added, undone, then another edit") << true;
        QTest::newRow("closed, then a new project") << false;
    }
    void droppedStepsDeleteTheirSections() {
        QFETCH(bool, undoTheAdd);
        QPointer<CrossSection> section = window->addCrossSectionSlot();
        if (undoTheAdd) {
            history()->undo();
            QVERIFY(section);
            window->setOffsetType(manual);
            QVERIFY(!history()->canRedo());
        } else {
            section->closeContainerWindow();
            QVERIFY(section);
            window->clearModel();
            QCOMPARE(history()->count(), 0);
        }
        QVERIFY(!section);
        QVERIFY(window->getCrossSections().empty());
    }

    // What the user changes in a section's window is one named step; undo puts the section
    // back exactly, and back at the save nothing is marked as changed.
    void settingsAreSteps_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("choose a set") << 0 << "Show \u201cNorth line\u201d in the section";
        QTest::newRow("choose no set") << 1 << "Show no set in the section";
        QTest::newRow("bounds by hand") << 2 << "Section bounds by hand";
        QTest::newRow("end point typed") << 3 << "Move the section's end points";
    }
    void settingsAreSteps() {
        QFETCH(int, change);
        QFETCH(QString, text);
        CrossSection* cs = sectionShowing(2);
        const CrossSectionClass& form = cs->getForm();
        if (change == 3) {
            form.automaticcrossbounds->click();
            QCOMPARE(history()->undoText(), QStringLiteral("Section bounds by hand"));
        }
        save();
        const CrossSection::Settings before = cs->settings();
        const QString shownBefore = stateOf(cs);
        const int steps = history()->count();

        switch (change) {
        case 0:
            form.obscombo->setCurrentIndex(1);
            QCOMPARE(cs->getObservationSet(), north);
            break;
        case 1:
            form.obscombo->setCurrentIndex(0);
            QCOMPARE(cs->getObservationSet(), nullptr);
            break;
        case 2:
            form.automaticcrossbounds->click();
            QVERIFY(!cs->getAutomaticBounds());
            break;
        default:
            form.x2->setValue(75.5);
            QCOMPARE(cs->getX2(), 75.5);
        }
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(history()->undoText(), text);
        QVERIFY(!window->isSaved());
        const QString shownAfter = stateOf(cs);
        QVERIFY(shownAfter != shownBefore);

        history()->undo();
        QVERIFY(cs->settings() == before);
        QCOMPARE(stateOf(cs), shownBefore);
        QCOMPARE(form.obscombo->currentIndex(), 2);
        QCOMPARE(cs->getProfileGraph()->getObservationSet(), east);
        checkBackAtTheSave();

        history()->redo();
        QCOMPARE(stateOf(cs), shownAfter);
        QVERIFY(!window->isSaved());
    }

    // Removing a set empties the sections that showed it; undoing the removal shows it there
    // again (also in a section closed meanwhile and brought back), and others keep theirs.
    void undoneSetRemovalIsShownAgain_data() {
        QTest::addColumn<bool>("closeOneFirst");
        QTest::newRow("open sections") << false;
        QTest::newRow("one closed before the removal") << true;
    }
    void undoneSetRemovalIsShownAgain() {
        QFETCH(bool, closeOneFirst);
        CrossSection* a = sectionShowing(1);
        CrossSection* b = sectionShowing(2);
        CrossSection* c = sectionShowing(1);
        save();
        const std::vector<double> curve = a->getProfileGraph()->getModeled();
        QCOMPARE(curve.size(), size_t(3));
        if (closeOneFirst)
            c->closeContainerWindow();

        window->getObservationSetList()->setCurrentItem(north->getListItem());
        window->removeObservationSetSlot();
        QCOMPARE(history()->undoText(), QStringLiteral("Remove \u201cNorth line\u201d"));
        QCOMPARE(a->getObservationSet(), nullptr);
        QCOMPARE(b->getObservationSet(), east);
        QCOMPARE(b->getObservationSetIndex(), 0);

        history()->undo();
        QCOMPARE(a->getObservationSet(), north);
        QCOMPARE(a->getForm().obscombo->currentIndex(), 1);
        QCOMPARE(a->getProfileGraph()->getModeled(), curve);
        QCOMPARE(b->getObservationSet(), east);
        if (closeOneFirst)
            history()->undo();
        QCOMPARE(c->getObservationSet(), north);
        QCOMPARE(window->getCrossSections(), (std::vector<CrossSection*>{a, b, c}));
        checkBackAtTheSave();

        // Redo empties them again; choosing another set there and undoing that choice keeps the
        // section waiting for the removed set, which an undo of the removal then shows.
        if (closeOneFirst)
            history()->redo();
        history()->redo();
        QCOMPARE(a->getObservationSet(), nullptr);
        a->getForm().obscombo->setCurrentIndex(1);
        QCOMPARE(a->getObservationSet(), east);
        history()->undo();
        QCOMPARE(a->getObservationSet(), nullptr);
        history()->undo();
        QCOMPARE(a->getObservationSet(), north);
    }

    // A whole session of section edits walked back step by step ends at the saved project,
    // and forward again at the same sections.
    void aSessionUndoneEndsAtTheSave() {
        CrossSection* first = sectionShowing(1);
        save();
        const QSignalSpy cleanChanges(history(), &QUndoStack::cleanChanged);

        CrossSection* second = window->newCrossSectionSlot();
        second->getForm().obscombo->setCurrentIndex(2);
        second->getForm().automaticcrossbounds->click();
        second->getForm().y1->setValue(12.25);
        first->getForm().obscombo->setCurrentIndex(0);
        first->closeContainerWindow();
        const QString secondAfter = stateOf(second);
        QCOMPARE(window->getCrossSections(), std::vector<CrossSection*>{second});
        QCOMPARE(history()->count() - history()->cleanIndex(), 6);
        QCOMPARE(cleanChanges.count(), 1);

        while (!history()->isClean())
            history()->undo();
        QCOMPARE(window->getCrossSections(), std::vector<CrossSection*>{first});
        QCOMPARE(first->getObservationSet(), north);
        checkBackAtTheSave();
        QCOMPARE(cleanChanges.count(), 2);

        while (history()->canRedo())
            history()->redo();
        QCOMPARE(window->getCrossSections(), std::vector<CrossSection*>{second});
        QCOMPARE(stateOf(second), secondAfter);
        QVERIFY(!window->isSaved());
    }
};

QTEST_MAIN(TestSectionHistory)
#include "tst_sectionhistory.moc"
