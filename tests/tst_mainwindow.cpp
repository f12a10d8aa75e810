// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/displayunits.h"
#include "core/support/console.h"
#include "gui/mainwindow/consolepane.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/userguidewindow.h"
#include "tests/testsupport.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {
// Flattens actions to their texts with each separator written as "|", so expected lists can mark
// where separators fall; a menu of New, a separator and Quit gives {"&New", "|", "&Quit"}.
QStringList actionTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// True when the image carries a drawing and not just an empty or one-colour square.
bool hasDrawing(const QImage& image) {
    // More than a tenth of all pixels must have alpha above 128, and those pixels must show more
    // than two distinct colours. For a 24x24 pixmap, 576 / 10 = 57 by integer division, so at
    // least 58 opaque pixels are needed. A square filled with one colour, or with only two, fails.
    int opaque = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128) {
                ++opaque;
                colours.insert(pixel);
            }
        }
    }
    return opaque > image.width() * image.height() / 10 && colours.size() > 2;
}

// A function-local static shared by the message handler and the test that reads it. It is a plain
// function so the handler, which cannot capture anything, can reach it. It outlives each test, so
// it is cleared before use.
QStringList& connectionWarnings() {
    static QStringList warnings;
    return warnings;
}

// Keeps only messages mentioning QObject::connect, which covers connection warnings for unknown
// signals or slots. Every other message is discarded while this handler is installed, because it
// never calls the previous handler.
void collectConnectionWarnings(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("QObject::connect")))
        connectionWarnings() << message;
}
} // namespace

// QtTest calls init before each private test slot and cleanup after it, so every test starts from
// a newly built MainWindow and the unit and working directory those two slots reset.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Held in a unique_ptr so tests can destroy the window and build another one at will.
    std::unique_ptr<MainWindow> window;
    // Saved before each test because setting a project file changes the process's current
    // directory, and cleanup puts it back.
    QString startDirectory;

    // Searches all descendants of the window by object name and yields null if no dock matches.
    QDockWidget* dock(const char* objectName) const {
        return window->findChild<QDockWidget*>(QString::fromLatin1(objectName));
    }
    QTextEdit* console() const {
        // Null if the log dock is missing or its widget is not a QTextEdit, so callers check it
        // before using it.
        QDockWidget* log = dock("consoledockwidget");
        return log ? qobject_cast<QTextEdit*>(log->widget()) : nullptr;
    }
    // Matches the menu-bar text exactly, mnemonic ampersand included, so callers pass titles such
    // as "&Help". It yields null if no entry matches or the matching entry has no menu.
    QMenu* menu(const QString& title) const {
        for (QAction* action : window->menuBar()->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    }

private slots:
    void init() {
        startDirectory = QDir::currentPath();
        setGravityUnit(0); // the window must choose mGal itself
        window = std::make_unique<MainWindow>();
    }
    // The window is destroyed first, then the directory and unit are reset, so the next init
    // starts from the same values.
    void cleanup() {
        window.reset();
        QDir::setCurrent(startDirectory);
        setGravityUnit(0);
    }

    // Menu entries, buttons and context entries are wired by slot name; a misspelt one only
    // shows as a warning from the connection at construction time.
    void everyEntryReachesAnExistingSlot() {
        // The window from init was built before the handler was installed, so it is dropped and
        // rebuilt while the handler collects warnings.
        window.reset();
        connectionWarnings().clear();
        // The handler stays installed only for the construction. The previous handler is restored
        // before QCOMPARE, so the test's own output is printed normally. Comparing against an
        // empty list makes a failure print every collected warning.
        const QtMessageHandler previous = qInstallMessageHandler(collectConnectionWarnings);
        window = std::make_unique<MainWindow>();
        qInstallMessageHandler(previous);
        QCOMPARE(connectionWarnings(), QStringList());
    }

    // Expecting gravityUnit to be 1 after init set it to 0 shows that the constructor chose the
    // unit itself.
    void freshWindowState() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Tellurix: New Project"));
        QVERIFY(window->isSaved());
        QCOMPARE(window->getCurrentProjectFile(), QString());
        QCOMPARE(gravityUnit, 1);
        QCOMPARE(gravityUnitLabel(), QStringLiteral("mGal"));
        QVERIFY(window->getMassItems().empty());
        QVERIFY(window->getObservationSets().empty());
        QCOMPARE(window->getObservationSetList()->count(), 0);
        QCOMPARE(window->getMassList()->model()->rowCount(), 0);
        QVERIFY(!window->windowIcon().isNull());
    }

    // Covers all four combinations. A leading "*" marks unsaved work, and a project path takes the
    // place of "New Project". For example, an unsaved survey.gravproj in the temp folder gives
    // "Tellurix: *" followed by its full path. The file itself is never created; only the title is
    // checked.
    void titleFollowsSavedFlagAndProjectFile_data() {
        QTest::addColumn<QString>("projectFile");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("title");
        QTest::newRow("new, unsaved") << QString() << false << "Tellurix: *New Project";
        QTest::newRow("new, saved again") << QString() << true << "Tellurix: New Project";
        const QString path = QDir(QDir::tempPath()).absoluteFilePath("survey.gravproj");
        QTest::newRow("project, saved") << path << true << "Tellurix: " + path;
        QTest::newRow("project, unsaved") << path << false << "Tellurix: *" + path;
    }
    void titleFollowsSavedFlagAndProjectFile() {
        QFETCH(QString, projectFile);
        QFETCH(bool, saved);
        QFETCH(QString, title);
        // Starting each row from unsaved puts the window in a known state, so the "saved again"
        // row checks that turning the flag back on restores the plain title.
        window->setSaved(false);
        window->setCurrentProjectFile(projectFile);
        window->setSaved(saved);
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->isSaved(), saved);
    }

    // The rows cover an existing folder, a path whose folder does not exist, and an empty path
    // meaning no project file at all.
    void currentProjectFileMovesWorkingDirectory_data() {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("existing folder") << true << "model.gravproj";
        QTest::newRow("missing folder") << false << "gone/model.gravproj";
        QTest::newRow("empty path") << true << "";
    }
    void currentProjectFileMovesWorkingDirectory() {
        QFETCH(bool, folderExists);
        QFETCH(QString, fileName);
        // QTemporaryDir deletes the folder when it goes out of scope, which is why the directory
        // is restored at the end of the test.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = fileName.isEmpty() ? QString() : folder.filePath(fileName);
        const QString before = QDir::currentPath();
        QStringList logged;
        // setConsoleSink hands back the sink it replaces. That sink is restored right after the
        // call, so only what setCurrentProjectFile logs is captured.
        const ConsoleSink previous =
            setConsoleSink([&logged](const QString& text) { logged << text; });

        window->setCurrentProjectFile(path);
        setConsoleSink(previous);

        QCOMPARE(window->getCurrentProjectFile(), path);
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Tellurix: ") + (path.isEmpty() ? "New Project" : path));
        // A missing folder must log exactly one message and leave the directory as it was.
        // Otherwise nothing may be logged. An existing folder becomes the current directory, and
        // an empty path keeps the directory from before.
        if (!folderExists) {
            QCOMPARE(logged,
                     QStringList{QStringLiteral("QDir failed to change the current directory.")});
            QCOMPARE(QDir::currentPath(), before);
        } else {
            QVERIFY(logged.isEmpty());
            const QString expected =
                path.isEmpty() ? before : QFileInfo(folder.path()).canonicalFilePath();
            // Both sides are made canonical so a temporary folder reached through a symbolic link
            // still compares equal to itself.
            QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
                     QFileInfo(expected).canonicalFilePath());
        }
        QDir::setCurrent(startDirectory); // before the temporary folder goes away
    }

    void docksHaveTheirTitlesNamesAndPlaces_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("sidesOnly");
        // The two index docks start visible on the left and may only dock on the left or right.
        // The log starts hidden at the bottom, and its allowed areas are not checked.
        QTest::newRow("mass") << "massdockwidget"
                              << "Mass Index" << int(Qt::LeftDockWidgetArea) << false << true;
        QTest::newRow("observation sets")
            << "obsdockwidget"
            << "Observation Set Index" << int(Qt::LeftDockWidgetArea) << false << true;
        QTest::newRow("log") << "consoledockwidget"
                             << "Log" << int(Qt::BottomDockWidgetArea) << true << false;
    }
    void docksHaveTheirTitlesNamesAndPlaces() {
        QFETCH(QString, objectName);
        QFETCH(QString, title);
        QFETCH(int, area);
        QFETCH(bool, hidden);
        QFETCH(bool, sidesOnly);
        // The window is shown and exposed so the docks are checked as a user first meets them.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* found = window->findChild<QDockWidget*>(objectName);
        QVERIFY(found);
        QCOMPARE(found->windowTitle(), title);
        QCOMPARE(int(window->dockWidgetArea(found)), area);
        QCOMPARE(found->isHidden(), hidden);
        if (sidesOnly)
            QCOMPARE(found->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        // The dock menu of the window is how the user brings a hidden dock back.
        std::unique_ptr<QMenu> dockMenu(window->createPopupMenu());
        // The caller owns the menu that createPopupMenu returns, so the unique_ptr deletes it when
        // the test ends.
        QVERIFY(dockMenu);
        // Each entry carries the dock's window title, so finding the title proves the dock is
        // listed.
        QVERIFY(actionTexts(dockMenu->actions()).contains(title));
    }

    void workspaceAndToolBarCarryTheirStateNames() {
        QCOMPARE(window->centralWidget(), static_cast<QWidget*>(window->getWorkspace()));
        QCOMPARE(window->getWorkspace()->objectName(), QStringLiteral("workspace"));
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("toolbar"));
        QVERIFY(bar);
        QCOMPARE(bar->windowTitle(), QStringLiteral("Toolbar"));
        // The toolbar must start on the left, and dock nesting must be enabled so docks can be
        // stacked within one area.
        QCOMPARE(window->toolBarArea(bar), Qt::LeftToolBarArea);
        QVERIFY(window->isDockNestingEnabled());
        // The layout is stored under these names; a missing one would lose it on restore.
        const QByteArray state = window->saveState();
        // saveState records each dock and the toolbar under its object name, so the names are
        // searched for in the raw bytes.
        for (const char* name :
             {"massdockwidget", "obsdockwidget", "consoledockwidget", "toolbar"}) {
            QByteArray utf16; // names are streamed as big-endian UTF-16 strings
            // Each ASCII character becomes a zero byte followed by the character. For example,
            // "toolbar" becomes 14 bytes: 0,'t',0,'o' and so on. This only holds for ASCII names.
            for (const char* c = name; *c; ++c)
                utf16.append('\0').append(*c);
            QVERIFY2(state.contains(utf16), name);
        }
    }

    void consoleIsAReadOnlyLogPane() {
        QTextEdit* pane = console();
        QVERIFY(pane);
        QVERIFY(pane->isReadOnly());
        // The pane starts with exactly one greeting line ending in a newline.
        QCOMPARE(pane->toPlainText(), QStringLiteral("Tellurix. Beginning log.\n"));
        QCOMPARE(pane->font().family(), QStringLiteral("Courier"));
        // Tab stops at 65 pixels and no wrapping keep tab-indented messages, such as those in the
        // next test, aligned on one line each.
        QCOMPARE(pane->tabStopDistance(), 65.0);
        QCOMPARE(pane->lineWrapMode(), QTextEdit::NoWrap);
    }

    void logAppendsOneVerbatimParagraphWhileHidden_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Reading observation set";
        // The tab must survive and the markup-like text must appear literally rather than be read
        // as HTML. An empty string must still add its own paragraph.
        QTest::newRow("leading tab") << "\tline 3: bad easting";
        QTest::newRow("looks like markup") << "<b>not bold</b> <br> & <i>";
        QTest::newRow("empty") << "";
    }
    void logAppendsOneVerbatimParagraphWhileHidden() {
        QFETCH(QString, text);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTextEdit* pane = console();
        QVERIFY(pane);
        // Counting blocks proves that each call adds exactly one paragraph. If the pane held n
        // blocks, the text lands in block n and "next" in block n+1.
        const int blocksBefore = pane->document()->blockCount();

        logToConsole(text);
        logToConsole(QStringLiteral("next"));

        QCOMPARE(pane->document()->blockCount(), blocksBefore + 2);
        QCOMPARE(pane->document()->findBlockByNumber(blocksBefore).text(), text);
        QCOMPARE(pane->document()->lastBlock().text(), QStringLiteral("next"));
        QVERIFY(pane->toPlainText().startsWith(QStringLiteral("Tellurix. Beginning log.\n")));
        // Logging alone does not open the hidden log dock.
        QVERIFY(dock("consoledockwidget")->isHidden());

        dock("consoledockwidget")->show();
        QVERIFY(pane->isVisible());
        // Opening the dock afterwards shows the text that was logged while it was hidden,
        // unchanged.
        QCOMPARE(pane->document()->findBlockByNumber(blocksBefore).text(), text);
    }

    void logKeepsNewestLineInView_data() {
        QTest::addColumn<bool>("openBeforeLogging");
        // Logging before and after the dock opens checks that the view reaches the end even when
        // the pane gets its real size only after the lines arrive.
        QTest::newRow("log open") << true;
        QTest::newRow("log opened afterwards") << false;
    }
    void logKeepsNewestLineInView() {
        QFETCH(bool, openBeforeLogging);
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QDockWidget* log = dock("consoledockwidget");
        QScrollBar* bar = console()->verticalScrollBar();
        if (openBeforeLogging)
            log->show();
        // 300 lines are meant to be taller than the pane in a 1000x700 window, so the scroll bar
        // gets a non-zero range.
        for (int line = 0; line < 300; ++line)
            logToConsole(QStringLiteral("line %1").arg(line));
        log->show();
        // QTRY waits for the layout and scroll range to settle after the dock is shown. A maximum
        // above zero confirms there is something to scroll.
        QTRY_VERIFY(console()->isVisible() && bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());

        // Reading back in the log must not be interrupted by new lines...
        bar->setValue(0);
        logToConsole(QStringLiteral("while reading"));
        // This is checked at once, with no waiting, right after the new line.
        QCOMPARE(bar->value(), 0);
        // ...and going back to the end follows the newest line again.
        bar->setValue(bar->maximum());
        for (int line = 0; line < 20; ++line)
            logToConsole(QStringLiteral("later %1").arg(line));
        // The maximum has grown by the 20 new lines, and the bar must sit at that new maximum.
        QCOMPARE(bar->value(), bar->maximum());
    }

    // A file of a million stations must not freeze the window echoing every line: one burst
    // shows a bounded number of echoed lines and then says how many it left out. The messages
    // among them (what went wrong) are never left out.
    void logBoundsOneBurst() {
        QTextEdit* pane = console();
        // Queued events from building the window run first, so the count and the burst start from
        // a settled pane.
        QCoreApplication::processEvents();
        const int blocksBefore = pane->document()->blockCount();
        const int extra = 25;
        const QString failure =
            QStringLiteral("\tObservation set could not be loaded from big.txt");
        // Worked through: burstLimit + 25 echoes show burstLimit lines and leave 25 out. The
        // failure is a message, so it is still shown. The last echo is also left out, for 26 in
        // total. The count is therefore before + burstLimit + 1.
        for (int line = 0; line < ConsolePane::burstLimit + extra; ++line)
            echoToConsole(QStringLiteral("station %1").arg(line));
        logToConsole(failure);
        echoToConsole(QStringLiteral("one more echo"));
        QCOMPARE(pane->document()->blockCount(), blocksBefore + ConsolePane::burstLimit + 1);
        // Right after the burst the failure is the last line. The summary arrives only once the
        // event loop runs, so the next check retries until it appears.
        QCOMPARE(pane->document()->lastBlock().text(), failure);
        QTRY_COMPARE(pane->document()->lastBlock().text(),
                     QStringLiteral("[%1 more lines were not shown in the log]").arg(extra + 1));

        // The next burst starts afresh.
        logToConsole(QStringLiteral("later"));
        // Logged right after the summary, "later" appears at once and is not counted into the
        // burst that just ended.
        QCOMPARE(pane->document()->lastBlock().text(), QStringLiteral("later"));
    }

    void logWithoutWindowIsDropped() {
        // A QPointer becomes null when its object is deleted, so this proves the pane died with
        // the window.
        QPointer<QTextEdit> pane = console();
        window.reset();
        QVERIFY(pane.isNull());
        logToConsole(QStringLiteral("after the window")); // must not touch a dead pane
        window = std::make_unique<MainWindow>();
        // The new window's log lacks the line, so it was dropped rather than kept and replayed.
        QVERIFY(!console()->toPlainText().contains(QStringLiteral("after the window")));
    }

    // Every entry with a key shows the key the guide names (first, so the menu shows it) and
    // keeps the platform's own bindings; Save As answers Ctrl+Shift+S even where the platform
    // binds nothing to it.
    void menusOfferEveryEntryWithStandardShortcuts_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("shown"); // the documented key, empty for none
        QTest::addColumn<QList<int>>("keys");   // QKeySequence::StandardKey, UnknownKey = none
        const int none = QKeySequence::UnknownKey;
        // The three lists line up by index with the entries. Open Recent has neither a shown key
        // nor a standard key. Save As pairs Ctrl+Shift+S with the standard SaveAs key, whose
        // platform bindings may be empty.
        QTest::newRow("file") << "&File" << QStringList{"&New Project",        "&Save Project",
                                                        "S&ave Project as...", "&Open Project",
                                                        "Open &Recent",        "&Quit"}
                              << QStringList{"Ctrl+N", "Ctrl+S", "Ctrl+Shift+S",
                                             "Ctrl+O", "",       "Ctrl+Q"}
                              << QList<int>{QKeySequence::New,
                                            QKeySequence::Save,
                                            QKeySequence::SaveAs,
                                            QKeySequence::Open,
                                            none,
                                            QKeySequence::Quit};
        QTest::newRow("model") << "&Model"
                               << QStringList{"&Offset options...",    "&Display units...",
                                              "&Coordinate system...", "|",
                                              "&Fit properties...",    "Fit &geometry..."}
                               << QStringList{"", "", "", "", "", ""}
                               << QList<int>{none, none, none, none, none, none};
        QTest::newRow("add") << "&Add"
                             << QStringList{"&Mass Item", "&Observation Set", "&Cross Section",
                                            "Draw &prism", "&Wells..."}
                             << QStringList{"", "", "", "", ""}
                             << QList<int>{none, none, none, none, none};
        QTest::newRow("help") << "&Help" << QStringList{"&User guide", "&Help/About"}
                              << QStringList{"F1", ""}
                              << QList<int>{QKeySequence::HelpContents, none};
    }
    void menusOfferEveryEntryWithStandardShortcuts() {
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, shown);
        QFETCH(QList<int>, keys);
        // Every row also checks the full menu-bar order.
        QCOMPARE(actionTexts(window->menuBar()->actions()),
                 (QStringList{"&File", "&Edit", "&Model", "&Add", "&Window", "&Help"}));
        QMenu* found = menu(title);
        QVERIFY(found);
        const QList<QAction*> actions = found->actions();
        QCOMPARE(actionTexts(actions), entries);
        for (int i = 0; i < actions.size(); ++i) {
            // shortcut() returns the first of the action's shortcuts, so this pins the documented
            // key to the front. An empty string gives an empty sequence, meaning no key at all.
            QCOMPARE(actions.at(i)->shortcut(), QKeySequence(shown.at(i)));
            const auto key = static_cast<QKeySequence::StandardKey>(keys.at(i));
            if (key != QKeySequence::UnknownKey)
                for (const QKeySequence& binding : QKeySequence::keyBindings(key))
                    QVERIFY(actions.at(i)->shortcuts().contains(binding));
        }
    }

    // Ctrl+Shift+S opens Save As from the window itself.
    void saveAsAnswersItsKey() {
        window->show();
        // The window must be active for the key click to reach its shortcuts.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QString caption;
        // The callback records the dialog's caption and rejects the dialog so it does not stay
        // open. A non-empty caption proves the dialog appeared.
        testsupport::whenModal<QFileDialog>([&caption](QFileDialog* dialog) {
            caption = dialog->windowTitle();
            dialog->reject();
        });
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!caption.isEmpty());
    }

    // The Window menu brings back every dock, the History and the Log included.
    void windowMenuShowsTheDocks() {
        QMenu* windows = menu(QStringLiteral("&Window"));
        QVERIFY(windows);
        // Emitting aboutToShow runs whatever the menu does before it opens, without putting the
        // menu on screen.
        emit windows->aboutToShow();
        const QStringList texts = actionTexts(windows->actions());
        // A title matches with or without a leading mnemonic ampersand. On failure, every entry is
        // printed.
        for (const char* title : {"Mass Index", "Observation Set Index", "Log", "History"})
            QVERIFY2(texts.contains(QLatin1String(title)) ||
                         texts.contains(QLatin1String("&") + QLatin1String(title)),
                     qPrintable(texts.join(QLatin1Char(','))));
    }

    // The guide must reach the user from the Help menu and keep covering what a new user needs;
    // a topic dropped from the shipped text, or a build without the text, fails here.
    void userGuideOpensFromHelpMenu_data() {
        QTest::addColumn<QString>("phrase");
        QTest::newRow("workflow") << "From stations to a fitted model";
        QTest::newRow("station file") << "Observation set";
        QTest::newRow("project file") << "endvertices";
        // The tabs are literal, so the guide must contain this sample line in tab-separated form.
        QTest::newRow("strike line") << "strike\t1500\t1500";
        QTest::newRow("move handle") << "Move handle";
        QTest::newRow("scale handle") << "Scale handle";
        QTest::newRow("corner menu") << "Insert corner here";
        QTest::newRow("best fit") << "Best fit";
        QTest::newRow("anchor") << "Anchor profile here";
        QTest::newRow("manual") << "Manual offset";
        QTest::newRow("z up") << "z is up";
        QTest::newRow("gravity down") << "Gravity is positive downward";
        QTest::newRow("density contrast") << "Density is a contrast";
        QTest::newRow("counter-clockwise") << "opposite sign";
        QTest::newRow("keys") << "Ctrl+D";
        QTest::newRow("coordinate system") << "Coordinate system...";
        QTest::newRow("field angles") << "declination D, clockwise from north";
        QTest::newRow("demagnetisation") << "demagnetisation is neglected";
        QTest::newRow("vertical gradient") << "The vertical gradient";
        QTest::newRow("Earth's field later") << "Earth's field...";
        // Beyond the History dock's <start>, which once swallowed the sections after it.
        QTest::newRow("column import") << "Import observation set";
    }
    void userGuideOpensFromHelpMenu() {
        QFETCH(QString, phrase);
        QMenu* help = menu(QStringLiteral("&Help"));
        QVERIFY(help);
        QAction* entry = nullptr;
        // The text is compared exactly, ampersand included. If several entries matched, the last
        // one would win.
        for (QAction* action : help->actions())
            if (action->text() == QLatin1String("&User guide"))
                entry = action;
        QVERIFY(entry);
        entry->trigger();
        // Finding the guide among the window's children shows it is parented to the main window.
        auto* guide = window->findChild<UserGuideWindow*>();
        QVERIFY(guide);
        QVERIFY(guide->isVisible());
        QVERIFY(!guide->isModal());
        QCOMPARE(guide->windowTitle(), QStringLiteral("User guide"));
        const QString text = guide->browser()->toPlainText();
        QVERIFY2(text.contains(phrase, Qt::CaseInsensitive), qPrintable(phrase));
        // The figure of the field's angles comes with the guide.
        QVERIFY(!guide->browser()
                     ->loadResource(QTextDocument::ImageResource, QUrl("field-angles.png"))
                     .isNull());

        // Asking again brings the same window forward instead of piling up copies.
        entry->trigger();
        QCOMPARE(window->findChildren<UserGuideWindow*>().size(), 1);
        guide->close();
        // The guide leaves the window's children only after the event loop runs, so this check
        // retries.
        QTRY_VERIFY(window->findChildren<UserGuideWindow*>().isEmpty());
    }

    void toolBarButtonsInOrder() {
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("toolbar"));
        QVERIFY(bar);
        const QStringList expected{"New Project",
                                   "Save Project",
                                   "Open Project",
                                   "|",
                                   "Display Units",
                                   "Offset Options",
                                   "|",
                                   "Add Cross Section/Profile",
                                   "Add Observation Set",
                                   "|",
                                   "Add Sphere",
                                   "Add Cylinder",
                                   "Add Polygon Prism",
                                   "Add Point Cloud",
                                   "Draw prism"};
        // Separators appear as "|", so this also fixes how the buttons are grouped.
        QCOMPARE(actionTexts(bar->actions()), expected);
        for (QAction* action : bar->actions()) {
            if (!action->isSeparator())
                QVERIFY2(!action->icon().pixmap(24, 24).isNull(), qPrintable(action->text()));
        }
    }

    void listContextMenus_data() {
        QTest::addColumn<bool>("massList");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("observation sets")
            << false
            << QStringList{"Reload",   "Locate file...",     "Remove",          "Open table",
                           "Noise...", "Save results as...", "Earth's field..."};
        QTest::newRow("mass items")
            << true
            << QStringList{"Edit...", "Remove", "Move item up", "Move item down", "Duplicate item"};
    }
    void listContextMenus() {
        QFETCH(bool, massList);
        QFETCH(QStringList, entries);
        QAbstractItemView* view = massList ? static_cast<QAbstractItemView*>(window->getMassList())
                                           : window->getObservationSetList();
        QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(actionTexts(view->actions()), entries);
    }

    void listsAreSetUpForTheirJobs() {
        QListView* masses = window->getMassList();
        // The mass list must show the window's own index model, and the observation set list must
        // allow dragging with move as the default drop.
        QCOMPARE(masses->model(), static_cast<QAbstractItemModel*>(window->getMassIndexModel()));
        QCOMPARE(masses->viewMode(), QListView::ListMode);
        QVERIFY(masses->itemDelegate() != nullptr);
        QListWidget* sets = window->getObservationSetList();
        QVERIFY(sets->dragEnabled());
        QCOMPARE(sets->defaultDropAction(), Qt::MoveAction);
    }

    void everyResourceIconLoads_data() {
        QTest::addColumn<QString>("alias");
        for (const char* alias : {":/new",
                                  ":/save",
                                  ":/open",
                                  ":/units",
                                  ":/offset",
                                  ":/crosssection",
                                  ":/observationset",
                                  ":/sphere24.1",
                                  ":/cylinder24.1",
                                  ":/prism24.1",
                                  ":/cloud24.1",
                                  ":/drawprism",
                                  ":/SphereItem",
                                  ":/CylinderItem",
                                  ":/PolygonPrismItem",
                                  ":/CloudItem",
                                  ":/check",
                                  ":/uncheck",
                                  ":/eye",
                                  ":/dimeye",
                                  ":/movearrows",
                                  ":/scalearrows",
                                  ":/smoothicons2.ico"})
            QTest::newRow(alias) << QString::fromLatin1(alias);
    }
    void everyResourceIconLoads() {
        QFETCH(QString, alias);
        // The alias must exist among the compiled resources before it is loaded.
        QVERIFY(QFile::exists(alias));
        const QIcon icon(alias);
        // Each size must render as a real drawing, not as an empty or flat square, and the failing
        // size is reported.
        for (int size : {16, 24, 48}) {
            const QPixmap pixmap = icon.pixmap(size, size);
            QVERIFY2(!pixmap.isNull(), qPrintable(QString::number(size)));
            QVERIFY2(hasDrawing(pixmap.toImage()), qPrintable(QString::number(size)));
        }
        // The same alias must also load as a plain pixmap, not only through QIcon.
        QVERIFY(!QPixmap(alias).isNull());
    }
};

// QTEST_MAIN builds the application object and runs every private slot as a test. The moc include
// is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
