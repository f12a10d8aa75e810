// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/mainwindow/mainwindow.h"

#include "core/document/wellstore.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/model/massrowgeometry.h"
#include "core/support/console.h"
#include "core/support/recentprojects.h"
#include "gui/fitting/densityfitdialog.h"
#include "gui/fitting/geometryfitdialog.h"
#include "gui/mainwindow/consolepane.h"
#include "gui/mainwindow/readprogressdialog.h"
#include "gui/model/massindexitemdelegate.h"
#include "gui/observations/earthfielddialog.h"
#include "gui/observations/observationset.h"

#include <QAction>
#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>

#include "gui/observations/wellimport.h"
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTextEdit>
#include <QUndoView>

#include <algorithm>

namespace {
// The console pane; set once by the constructor, read by logToConsole's sink.
QPointer<ConsolePane> consoleWidget;

// Drops the text while no pane exists or after it has been destroyed, since the QPointer reads
// null then.
void appendToConsole(const QString& text, ConsoleLine kind) {
    if (consoleWidget)
        consoleWidget->appendLine(text, kind);
}

// The key the guide names comes first, so the menu shows it; the platform's own bindings stay
// as further keys. Some platforms bind none at all to Save As or Quit.
void setKeys(QAction* action, const QKeySequence& documented,
             QKeySequence::StandardKey standard = QKeySequence::UnknownKey) {
    // keyBindings of UnknownKey is an empty list, so an entry with no standard key gets only the
    // documented key.
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    // Removing the documented key first keeps it from being listed twice when the platform binds
    // it too, as with Ctrl+S for Save.
    keys.removeAll(documented);
    keys.prepend(documented);
    action->setShortcuts(keys);
}

QAction* addEntry(QWidget* owner, const QString& text, const QObject* receiver,
                  const char* slotSignature) {
    auto* action = new QAction(text, owner);
    // This uses the string-based connect, so a misspelled slot signature shows up only at run
    // time, as a warning, and not at compile time.
    QObject::connect(action, SIGNAL(triggered()), receiver, slotSignature);
    // Actions added to a widget with ActionsContextMenu become its context-menu entries, which is
    // how the two dock lists get theirs.
    owner->addAction(action);
    return action;
}
} // namespace

void initTellurixResources() {
    // A function-local static is initialised once, so the resources are registered on the first
    // call only, however many windows are created.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), massIndexModel(doc.massItems()), colorDialog(new QColorDialog(nullptr)) {
    // Resources are registered before the window icon and the toolbar icons are loaded from them.
    initTellurixResources();

    toolbar.setWindowTitle(QStringLiteral("Toolbar"));
    setCentralWidget(&workspace);
    setWindowTitle(QStringLiteral("Tellurix!"));
    setWindowIcon(QIcon(QStringLiteral(":/smoothicons2.ico")));

    setGravityUnit(1);
    setDockNestingEnabled(true);

    new ReadProgressDialog(this);
    connectDocument();
    // buildDocks must run before buildMenus, because buildEditMenu copies the Mass Index actions
    // that buildDocks creates.
    buildDocks();
    buildMenus();
    buildToolBar();

    workspace.setObjectName(QStringLiteral("workspace"));
    statusMisfit = new QLabel(this);
    statusMisfit->setObjectName(QStringLiteral("statusMisfit"));
    statusDrag = new QLabel(this);
    statusDrag->setObjectName(QStringLiteral("statusDrag"));
    statusBar()->addWidget(statusDrag);
    statusBar()->addWidget(statusMisfit, 1);
    connect(&workspace, &QMdiArea::subWindowActivated, this, &MainWindow::updateStatusMisfit);
    recentProjectList = RecentProjects::load();
    toolbar.setObjectName(QStringLiteral("toolbar"));

    doc.setRecording(true);
    // cleanChanged fires when undo or redo reaches or leaves the saved step, so the title's star
    // follows the history.
    connect(doc.undoStack(), &QUndoStack::cleanChanged, this, &MainWindow::updateWindowTitle);
    updateWindowTitle();
    // An empty path leaves the working directory alone and titles the window "New Project".
    setCurrentProjectFile(QString());
    calculateGravityOffset();
}

MainWindow::~MainWindow() {
    // Fit dialogs first: a live fit must not outlive the window it refits, and they hold
    // pointers to the items.
    liveFit = nullptr;
    doc.setAfterCacheUpdate({});
    qDeleteAll(findChildren<DensityFitDialog*>());
    qDeleteAll(findChildren<GeometryFitDialog*>());
    // Views first, while every item and set they may reach is still alive.
    const QList<QMdiSubWindow*> windows = workspace.subWindowList();
    // The list was copied first, because deleting a subwindow removes it from the workspace's own
    // list during the loop.
    for (QMdiSubWindow* window : windows)
        delete window;
    // The document goes after the views; nothing is to reach back into them meanwhile.
    disconnect(doc.undoStack(), nullptr, this, nullptr);
    doc.disconnect(this);
    doc.disconnect(&massIndexModel);
    // Closed sections the history keeps go with it, while the window they call back lives.
    doc.undoStack()->clear();
    for (ObservationSet* set : getObservationSets())
        set->closeTable();
    // colorDialog was created with no parent, so no Qt parent deletes it; the window does.
    delete colorDialog;
    // The console pane dies with the window; the sink then drops text by itself, and a
    // receiver someone installed meanwhile stays in place.
}

void MainWindow::buildDocks() {
    massList.setModel(&massIndexModel);
    // A view has a selection model only after setModel, so this connect must come after it.
    connect(massList.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::selectionMoved);
    massList.setItemDelegate(new MassIndexItemDelegate(&massList));
    auto* massDock = new QDockWidget(QStringLiteral("Mass Index"), this);
    massDock->setObjectName(QStringLiteral("massdockwidget"));
    massDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    massDock->setWidget(&massList);
    addDockWidget(Qt::LeftDockWidgetArea, massDock);
    massList.setViewMode(QListView::ListMode);
    massList.setContextMenuPolicy(Qt::ActionsContextMenu);
    // The keys act on the Mass Index's selected body from anywhere in the main window, so a
    // body can be removed or edited right after dragging it in a section; text fields keep
    // their own Delete. The context menu shows the keys beside its entries.
    auto withKey = [](QAction* action, const QKeySequence& key) {
        action->setShortcut(key);
        // WindowShortcut lets the key fire while focus is anywhere in the main window, not only on
        // the list.
        action->setShortcutContext(Qt::WindowShortcut);
    };
    // F2, Delete and Ctrl+D are the shortcuts buildEditMenu later looks for when it copies entries
    // into the Edit menu; Move up and Move down have none and stay in the context menu only.
    withKey(addEntry(&massList, QStringLiteral("Edit..."), this, SLOT(editMassItemSlot())),
            QKeySequence(Qt::Key_F2));
    withKey(addEntry(&massList, QStringLiteral("Remove"), this, SLOT(removeMassItemSlot())),
            QKeySequence(QKeySequence::Delete));
    addEntry(&massList, QStringLiteral("Move item up"), this, SLOT(sendMassItemUpSlot()));
    addEntry(&massList, QStringLiteral("Move item down"), this, SLOT(sendMassItemDownSlot()));
    withKey(
        addEntry(&massList, QStringLiteral("Duplicate item"), this, SLOT(duplicateMassItemSlot())),
        QKeySequence(Qt::CTRL + Qt::Key_D));
    connect(&massList, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        // Two quick clicks on a mark or the colour square are two clicks on that square, not a
        // request to edit the item.
        const QPoint at = massList.viewport()->mapFromGlobal(QCursor::pos());
        if (MassRowGeometry(massList.visualRect(index)).hitTest(at) != MassRowGeometry::Hit::None)
            return;
        editMassItemSlot();
    });

    auto* obsDock = new QDockWidget(QStringLiteral("Observation Set Index"), this);
    obsDock->setObjectName(QStringLiteral("obsdockwidget"));
    obsDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    obsDock->setWidget(&observationSetList);
    addDockWidget(Qt::LeftDockWidgetArea, obsDock);
    // InternalMove lets the user reorder the observation sets by dragging within the list, but not
    // drag them out of it.
    observationSetList.setDragDropMode(QAbstractItemView::InternalMove);
    observationSetList.setDefaultDropAction(Qt::MoveAction);
    observationSetList.setContextMenuPolicy(Qt::ActionsContextMenu);
    addEntry(&observationSetList, QStringLiteral("Reload"), this, SLOT(reloadObservationSetSlot()));
    addEntry(&observationSetList, QStringLiteral("Locate file..."), this,
             SLOT(locateObservationSetFileSlot()));
    addEntry(&observationSetList, QStringLiteral("Remove"), this, SLOT(removeObservationSetSlot()));
    addEntry(&observationSetList, QStringLiteral("Open table"), this,
             SLOT(openObservationSetTable()));
    addEntry(&observationSetList, QStringLiteral("Noise..."), this,
             SLOT(editObservationSetNoiseSlot()));
    addEntry(&observationSetList, QStringLiteral("Save results as..."), this,
             SLOT(outputGravityResultsFromIndex()));
    auto* earthField = new QAction(QStringLiteral("Earth's field..."), &observationSetList);
    observationSetList.addAction(earthField);
    // currentObservationSet is read when the action fires, not when it is built, so the entry acts
    // on whichever set is current then.
    connect(earthField, &QAction::triggered, this,
            [this] { editEarthField(this, doc, currentObservationSet()); });

    auto* console = new ConsolePane(this);
    auto* consoleDock = new QDockWidget(QStringLiteral("Log"), this);
    consoleDock->setObjectName(QStringLiteral("consoledockwidget"));
    consoleDock->setWidget(console);
    addDockWidget(Qt::BottomDockWidgetArea, consoleDock);
    // The Log starts hidden; FailureNotice's Show Log button finds it by its object name,
    // consoledockwidget.
    consoleDock->hide();
    // The pane pointer is set before the sink is installed, so the very first message already
    // finds a pane.
    consoleWidget = console;
    setConsoleSink(appendToConsole);
}

void MainWindow::buildMenus() {
    auto add = [this](QMenu* menu, const QString& text, const char* slotSignature,
                      const QKeySequence& key = QKeySequence(),
                      QKeySequence::StandardKey standard = QKeySequence::UnknownKey) {
        QAction* action = menu->addAction(text);
        // Entries with no documented key get no shortcut, even when a standard key is passed.
        if (!key.isEmpty())
            setKeys(action, key, standard);
        connect(action, SIGNAL(triggered()), this, slotSignature);
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&New Project"), SLOT(newSlot()), QKeySequence(Qt::CTRL + Qt::Key_N),
        QKeySequence::New);
    add(file, QStringLiteral("&Save Project"), SLOT(saveSlot()), QKeySequence(Qt::CTRL + Qt::Key_S),
        QKeySequence::Save);
    add(file, QStringLiteral("S&ave Project as..."), SLOT(saveAsSlot()),
        QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S), QKeySequence::SaveAs);
    add(file, QStringLiteral("&Open Project"), SLOT(openSlot()), QKeySequence(Qt::CTRL + Qt::Key_O),
        QKeySequence::Open);
    recentMenu = file->addMenu(QStringLiteral("Open &Recent"));
    recentMenu->setObjectName(QStringLiteral("recentmenu"));
    // The recent list is rebuilt each time the submenu is about to open, so it always shows the
    // current list.
    connect(recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    add(file, QStringLiteral("&Quit"), SLOT(close()), QKeySequence(Qt::CTRL + Qt::Key_Q),
        QKeySequence::Quit);

    buildEditMenu();

    QMenu* model = menuBar()->addMenu(QStringLiteral("&Model"));
    add(model, QStringLiteral("&Offset options..."), SLOT(openOffsetDialog()));
    add(model, QStringLiteral("&Display units..."), SLOT(openUnitsDialog()));
    add(model, QStringLiteral("&Coordinate system..."), SLOT(openCoordinateSystemDialog()));
    model->addSeparator();
    add(model, QStringLiteral("&Fit properties..."), SLOT(fitDensitiesSlot()));
    add(model, QStringLiteral("Fit &geometry..."), SLOT(fitGeometrySlot()));

    QMenu* addMenu = menuBar()->addMenu(QStringLiteral("&Add"));
    add(addMenu, QStringLiteral("&Mass Item"), SLOT(createMassItemSlot()));
    add(addMenu, QStringLiteral("&Observation Set"), SLOT(createObservationSetFileSlot()));
    add(addMenu, QStringLiteral("&Cross Section"), SLOT(newCrossSectionSlot()));
    add(addMenu, QStringLiteral("Draw &prism"), SLOT(drawPrismSlot()));
    // A lambda here calls the free function chooseAndImportWells, which has no slot on the window.
    addMenu->addAction(QStringLiteral("&Wells..."), this,
                       [this] { chooseAndImportWells(this, doc); });

    buildWindowMenu();

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("&User guide"), SLOT(userGuideSlot()), QKeySequence(Qt::Key_F1),
        QKeySequence::HelpContents);
    add(help, QStringLiteral("&Help/About"), SLOT(helpSlot()));
}

void MainWindow::buildEditMenu() {
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The stack keeps the action's text and enabled state up to date by itself.
    QAction* undo = doc.undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("undoaction"));
    setKeys(undo, QKeySequence(Qt::CTRL + Qt::Key_Z), QKeySequence::Undo);
    edit->addAction(undo);
    QAction* redo = doc.undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("redoaction"));
    setKeys(redo, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z), QKeySequence::Redo);
    edit->addAction(redo);
    // The stack enables the two whenever it can undo or redo; while a drag is on they wait.
    const auto holdDuringGestures = [this, undo, redo] {
        const bool open = doc.isGestureOpen();
        undo->setEnabled(!open && doc.undoStack()->canUndo());
        redo->setEnabled(!open && doc.undoStack()->canRedo());
    };
    connect(&doc, &ProjectDocument::gestureOpenChanged, this, holdDuringGestures);
    connect(doc.undoStack(), &QUndoStack::canUndoChanged, this, holdDuringGestures);
    connect(doc.undoStack(), &QUndoStack::canRedoChanged, this, holdDuringGestures);
    edit->addSeparator();
    // The body entries of the Mass Index's own menu, with their keys in sight.
    for (QAction* action : massList.actions())
        if (!action->shortcut().isEmpty())
            edit->addAction(action);
    edit->addSeparator();
    // Wells are no body of the model, so no selection reaches them: they go from here.
    QAction* removeWells = edit->addAction(QStringLiteral("Remove wells"), this,
                                           [this] { WellStore::of(doc).remove(); });
    removeWells->setObjectName(QStringLiteral("removewellsaction"));
    const auto offerRemoval = [this, removeWells] {
        const WellStore* store = WellStore::find(&doc);
        // The entry is enabled only when a store exists and has a source to remove.
        removeWells->setEnabled(store && store->source());
    };
    connect(&WellStore::of(doc), &WellStore::changed, removeWells, offerRemoval);
    // Called once now, so the entry starts in the right state before any change is signalled.
    offerRemoval();
    edit->addSeparator();

    // The view is created without a parent; setWidget then reparents it to the dock, which deletes
    // it.
    auto* view = new QUndoView(doc.undoStack());
    view->setEmptyLabel(QStringLiteral("<start>"));
    auto* historyDock = new QDockWidget(QStringLiteral("History"), this);
    historyDock->setObjectName(QStringLiteral("historydockwidget"));
    historyDock->setWidget(view);
    addDockWidget(Qt::RightDockWidgetArea, historyDock);
    historyDock->hide();
    // The toggle action checks and unchecks itself as the dock is shown or hidden, by this entry
    // or by the dock's own close button.
    QAction* show = historyDock->toggleViewAction();
    show->setText(QStringLiteral("&History"));
    edit->addAction(show);
}

bool MainWindow::isSaved() const {
    // Changes made outside the undo stack are tracked by unrecordedChange, so the project counts
    // as saved only when that flag is clear and the stack is at its clean step.
    return !unrecordedChange && doc.undoStack()->isClean();
}

void MainWindow::buildToolBar() {
    auto button = [this](const char* icon, const QString& text, const char* slotSignature) {
        QAction* action = toolbar.addAction(QIcon(QString::fromLatin1(icon)), text);
        connect(action, SIGNAL(triggered()), this, slotSignature);
    };
    button(":/new", QStringLiteral("New Project"), SLOT(newSlot()));
    button(":/save", QStringLiteral("Save Project"), SLOT(saveSlot()));
    button(":/open", QStringLiteral("Open Project"), SLOT(openSlot()));
    toolbar.addSeparator();
    button(":/units", QStringLiteral("Display Units"), SLOT(openUnitsDialog()));
    button(":/offset", QStringLiteral("Offset Options"), SLOT(openOffsetDialog()));
    toolbar.addSeparator();
    button(":/crosssection", QStringLiteral("Add Cross Section/Profile"),
           SLOT(newCrossSectionSlot()));
    button(":/observationset", QStringLiteral("Add Observation Set"),
           SLOT(createObservationSetFileSlot()));
    toolbar.addSeparator();
    button(":/sphere24.1", QStringLiteral("Add Sphere"), SLOT(createSphereItemSlot()));
    button(":/cylinder24.1", QStringLiteral("Add Cylinder"), SLOT(createCylinderItemSlot()));
    button(":/prism24.1", QStringLiteral("Add Polygon Prism"), SLOT(createPolygonPrismItemSlot()));
    button(":/cloud24.1", QStringLiteral("Add Point Cloud"), SLOT(createCloudItemSlot()));
    button(":/drawprism", QStringLiteral("Draw prism"), SLOT(drawPrismSlot()));
    toolbar.setIconSize(QSize(24, 24)); // the size the icons are drawn for
    addToolBar(Qt::LeftToolBarArea, &toolbar);
}

void MainWindow::updateWindowTitle() {
    // An unsaved project with no file yields "Tellurix: *New Project"; once saved, the star goes
    // and the file path appears in its place.
    setWindowTitle(QStringLiteral("Tellurix: %0%1")
                       .arg(isSaved() ? QString() : QStringLiteral("*"),
                            currentProjectFile.isEmpty() ? QStringLiteral("New Project")
                                                         : currentProjectFile));
}

void MainWindow::setSaved(bool s) {
    // A report of an unsaved change is ignored while viewsQuiet() is true; marking the project
    // saved is never ignored.
    if (!s && viewsQuiet())
        return;
    // Saving marks the history's present step as the saved one.
    unrecordedChange = !s;
    if (s)
        doc.undoStack()->setClean();
    updateWindowTitle();
}

void MainWindow::setCurrentProjectFile(const QString& path) {
    currentProjectFile = path;
    if (!path.isEmpty()) {
        // The working directory follows the project's folder. If changing it fails, only a log
        // line is written, and the path is still kept as the project file.
        if (!QDir::setCurrent(QFileInfo(path).absolutePath()))
            logToConsole(QStringLiteral("QDir failed to change the current directory."));
    }
    updateWindowTitle();
}

void MainWindow::showDragPosition(const QString& text) {
    // The status bar's left label shows whatever drag position the views report; dragPositionText
    // reads back the same text.
    statusDrag->setText(text);
}

QString MainWindow::dragPositionText() const {
    return statusDrag->text();
}
