// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/files/observationfilereader.h"
#include "core/files/readprogress.h"
#include "core/model/clouditem.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"
#include "testsupport.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Long enough that a read asks the progress handler a few times.
constexpr int bigCount = 30000;

QByteArray stationText(const QByteArray& name, int count) {
    QByteArray text = name + "\n";
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(i * 10) + "\t0\t0\t" + QByteArray::number(i % 7) + "\n";
    return text;
}

QByteArray pointText(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(i % 100) + "\t" + QByteArray::number(i / 100) + "\t-50\n";
    return text;
}

// Installs a handler that records the reports and answers with `keepGoing`.
struct ScriptedProgress {
    QList<qint64> done;
    QList<qint64> totals;
    QStringList names;
    ReadProgressHandler previous;
    explicit ScriptedProgress(bool keepGoing) {
        previous =
            setReadProgressHandler([this, keepGoing](const QString& what, qint64 d, qint64 total) {
                names << what;
                done << d;
                totals << total;
                return keepGoing;
            });
    }
    ~ScriptedProgress() { setReadProgressHandler(previous); }
};
} // namespace

class TestReadProgress : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString smallSet, bigSet, smallCloud, bigCloud;

private slots:
    void initTestCase() {
        smallSet = testsupport::writeBytes(dir.filePath("small.txt"), stationText("Small", 3));
        bigSet = testsupport::writeBytes(dir.filePath("big.txt"), stationText("Big", bigCount));
        smallCloud = testsupport::writeBytes(dir.filePath("few.xyz"), pointText(4));
        bigCloud = testsupport::writeBytes(dir.filePath("many.xyz"), pointText(bigCount));
        QVERIFY(!bigCloud.isEmpty());
    }

    // A read that is let run reports growing byte counts under the file's name, then closes
    // its report with done == total; small files never report.
    void readsReportGrowingProgress() {
        ScriptedProgress progress(true);
        const ObservationFileContent small = ObservationFileReader::readFile(smallSet, {});
        QCOMPARE(small.points.size(), std::size_t(3));
        QVERIFY(progress.done.isEmpty());

        const ObservationFileContent big = ObservationFileReader::readFile(bigSet, {});
        QCOMPARE(big.points.size(), std::size_t(bigCount));
        QVERIFY(!big.cancelled);
        QVERIFY(progress.done.size() >= 3);
        const qint64 size = QFileInfo(bigSet).size();
        for (int i = 0; i + 1 < progress.done.size(); ++i) {
            QCOMPARE(progress.totals[i], size);
            QVERIFY(progress.done[i] < size);
            QVERIFY(i == 0 || progress.done[i] >= progress.done[i - 1]);
        }
        QCOMPARE(progress.done.last(), size);
        QCOMPARE(progress.names.first(), QStringLiteral("big.txt"));
    }

    // Without a handler (the batch tool, tests) every read runs to the end.
    void withoutHandlerReadsRunToTheEnd() {
        const ReadProgressHandler previous = setReadProgressHandler(nullptr);
        const ObservationFileContent big = ObservationFileReader::readFile(bigSet, {});
        setReadProgressHandler(previous);
        QCOMPARE(big.points.size(), std::size_t(bigCount));
        QVERIFY(!big.cancelled);
    }

    // Cancel leaves the model as it was: a reloaded set keeps its stations and name, a new set
    // is not created, a cloud keeps its points and source and tells nobody.
    void cancelLeavesTheModelUnchanged() {
        MainWindow window;
        ObservationSet set(smallSet, 0, 0, &window);
        QCOMPARE(set.pointList().size(), std::size_t(3));

        testsupport::CountingObserver observer;
        CloudItem cloud(&observer);
        cloud.setSourceUnit(0);
        cloud.setSource(smallCloud);
        QCOMPARE(cloud.pointList().size(), std::size_t(4));
        const int notices = observer.changed;

        ScriptedProgress cancel(false);
        QVERIFY(!set.readFile(bigSet));
        QCOMPARE(set.pointList().size(), std::size_t(3));
        QCOMPARE(set.getName(), QStringLiteral("Small"));

        ObservationSet fresh(bigSet, 0, 0, &window);
        QVERIFY(!fresh.isInitialized());
        QVERIFY(!fresh.isLoaded());

        cloud.setSource(bigCloud);
        QCOMPARE(cloud.pointList().size(), std::size_t(4));
        QCOMPARE(cloud.getSource(), smallCloud);
        QCOMPARE(observer.changed, notices);
        QVERIFY(!cancel.done.isEmpty());
    }

    // The main window's dialog appears only once a read has run half a second, names the
    // file, and its Cancel button stops the read; the end of the read closes it.
    void dialogAppearsLateAndCancels() {
        MainWindow window;
        window.show();
        // The window's handler is the current one; borrow it to drive the dialog directly.
        const ReadProgressHandler handler = setReadProgressHandler(nullptr);
        setReadProgressHandler(handler);
        QVERIFY(handler);

        QVERIFY(handler(QStringLiteral("survey.txt"), 0, 1000));
        auto* dialog = window.findChild<QProgressDialog*>();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QTest::qWait(600);
        QVERIFY(handler(QStringLiteral("survey.txt"), 100, 1000));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), QStringLiteral("Reading survey.txt ..."));

        QPushButton* cancel = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Cancel"))
                cancel = b;
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!handler(QStringLiteral("survey.txt"), 200, 1000));
        handler(QStringLiteral("survey.txt"), 1000, 1000);
        QTRY_VERIFY(!window.findChild<QProgressDialog*>());
    }
};

QTEST_MAIN(TestReadProgress)
#include "tst_readprogress.moc"
