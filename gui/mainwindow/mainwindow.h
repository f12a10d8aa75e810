// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/document/projectdocument.h"
#include "core/model/massitemobserver.h"
#include "core/observations/offsettype.h"
#include "gui/fitting/fittedsteps.h"
#include "gui/forms/createmassuiclass.h"
#include "gui/forms/editsphereuiclass.h"
#include "gui/forms/infouiclass.h"
#include "gui/forms/unitsuiclass.h"
#include "gui/model/massindexmodel.h"
#include "gui/services/windowservices.h"

#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>

#include <optional>
#include <vector>

class CloudItem;
class CrossSection;
class CylinderItem;
class LiveDensityFit;
struct FitBody;
class MassItem;
class ObservationSet;
class PolygonPrismItem;
class QAbstractButton;
class QColorDialog;
class QLabel;
class QMenu;
class QTextEdit;
class SphereItem;
class StationSet;
class UserGuideWindow;

// Registers the compiled-in icons (":/new", ":/sphere24.1", ...); safe to call more than once.
void initTellurixResources();

// The one main window: workspace, docks and menus around the project document it shows.
// Definitions are split by concern: mainwindow.cpp (construction, title, console),
// mainwindow_registry.cpp, mainwindow_editors.cpp, mainwindow_offset.cpp,
// mainwindow_kindeditors.cpp, mainwindow_projectfile.cpp, mainwindow_lifecycle.cpp,
// mainwindow_dialogs.cpp, mainwindow_crosssections.cpp, mainwindow_windows.cpp (Window menu,
// recent projects, status bar), mainwindow_fitting.cpp (fit dialogs and the live fit).
class MainWindow : public QMainWindow, public MassItemObserver, public WindowServices {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void updateWindowTitle();
    // setSaved(false) marks a change the history does not hold; views following the document
    // (a redraw after an edit, an undo) hold one of these meanwhile, so they mark nothing.
    void setSaved(bool s) override;
    using QuietViews = WindowServices::QuietViews;
    // Saved while the history stands at its clean step and nothing outside it changed.
    bool isSaved() const;
    void setCurrentProjectFile(const QString& path);
    std::vector<MassItem*> getMassItems() const { return doc.massItems(); }
    // The same list without the copy, for per-station loops that only read it.
    const std::vector<MassItem*>& massItemList() const { return doc.massItems(); }
    std::vector<ObservationSet*> getObservationSets() const;
    std::vector<CrossSection*> getCrossSections() const { return crossSections; }

    void clearModel();
    void writeProjectFile(const QString& path);
    // False, with the open project untouched and a notice on screen, when the file cannot be
    // opened or is no project.
    bool readProjectFile(const QString& path);

    Offsettype getOffsetType() const { return doc.offsetType(); }
    ObservationSet* getAnchorSet() const;
    int getAnchorIndex() const { return doc.anchorIndex(); }
    double getManualOffset() const { return doc.manualOffset(); }

    // Every edit of the document, with Undo and Redo in the Edit menu.
    QUndoStack* undoStack() { return doc.undoStack(); }

    // The model this window shows; every operation above forwards to it.
    ProjectDocument* document() override { return &doc; }
    QWidget* windowWidget() override { return this; }
    const ProjectDocument* document() const { return &doc; }

    QMdiArea* getWorkspace() { return &workspace; }
    QListView* getMassList() { return &massList; }
    QListWidget* getObservationSetList() { return &observationSetList; }
    MassIndexModel* getMassIndexModel() { return &massIndexModel; }
    QColorDialog* getColorDialog() const { return colorDialog; }

    // Fitting: sets every fitted value (and, when given, a fitted manual offset with the
    // regional coefficients fitted with it) as one undoable step.
    using FittedRegional = ::FittedRegional;
    void applyFittedValues(const std::vector<MassItem*>& targets, const std::vector<double>& values,
                           std::optional<double> fittedOffset,
                           const FittedRegional& regional = FittedRegional());
    void applyFittedGeometry(const std::vector<MassItem*>& targets,
                             const std::vector<FitBody>& bodies, std::optional<double> fittedOffset,
                             const FittedRegional& regional = FittedRegional());
    // The density fit kept in force after every change of a body; `owner` may only clear
    // its own registration.
    void setLiveDensityFit(LiveDensityFit* fit, const LiveDensityFit* owner) override;
    LiveDensityFit* liveDensityFit() const { return liveFit; }

public slots:
    QString getCurrentProjectFile() const override { return currentProjectFile; }

    // Registry and recalculation.
    void addMassItem(MassItem* mi);
    // Editors return whether the user applied them.
    void createSphereItemSlot();
    void createCylinderItemSlot();
    void createPolygonPrismItemSlot();
    void createCloudItemSlot();
    void editMassItemSlot();
    bool editSphereItemSlot(SphereItem* si);
    bool editCylinderItemSlot(CylinderItem* ci);
    bool editCloudItemSlot(CloudItem* cli);
    bool editPolygonPrismItemSlot(PolygonPrismItem* ppi);
    void removeMassItemSlot();
    void sendMassItemUpSlot();
    void sendMassItemDownSlot();
    void duplicateMassItemSlot();
    void massItemHasChanged(MassItem* mi) override;
    void massItemNameHasChanged(MassItem* mi) override;
    void pushUiGravityUpdate();
    void addObservationSet(ObservationSet* os);
    void createObservationSetFileSlot();
    void reloadObservationSetSlot();
    // Asks for the chosen set's noise (the standard deviation of its data, in its unit).
    void editObservationSetNoiseSlot();
    // Asks where the current set's file is now and reads it from there.
    void locateObservationSetFileSlot();
    // The set's stations read from `path`, which becomes its file, as one step; false, with
    // the reason on screen, when the file gives no stations.
    bool locateObservationSetFile(ObservationSet* set, const QString& path);
    void removeObservationSetSlot();
    void openObservationSetTable();
    CrossSection* addCrossSectionSlot();
    // The menu and toolbar entry: a new cross section showing the first set, if any.
    CrossSection* newCrossSectionSlot();
    void removeCrossSection(CrossSection* cs) override;
    void detachCrossSection(CrossSection* cs) override;
    void attachCrossSection(CrossSection* cs) override;
    // The cross section whose set the status bar sums up: the active one, else the last one.
    CrossSection* statusCrossSection() const;
    void updateStatusMisfit();
    // Where the handle of a drag in a section drawing is; empty when no drag runs.
    void showDragPosition(const QString& text) override;
    QString dragPositionText() const;
    QString statusMisfitText() const;
    // The Mass Index's current body; picking one in a drawing makes it current there.
    MassItem* selectedBody() const override;
    void selectBody(MassItem* item) override;
    // Starts tracing a new prism in the active cross section.
    void drawPrismSlot();

    // File > Open Recent.
    QStringList recentProjects() const { return recentProjectList; }
    void openRecentProject(const QString& path);

    // Create dialog and the sphere editor's colour swatch.
    void createMassItemSlot();
    void selectColorSlot();

    // Gravity offset.
    void setOffsetType(Offsettype ot);
    void setOffsetAnchor(ObservationSet* os, int eindex);
    void calculateGravityOffset();
    double getGravityOffset() const { return doc.gravityOffset(); }
    void openOffsetDialog();

    // Fitting.
    void fitDensitiesSlot();
    void fitGeometrySlot();

    // Project lifecycle.
    void newSlot();
    void openSlot();
    void saveSlot();
    void saveAsSlot();

    // Dialogs and results.
    void openUnitsDialog();
    void openCoordinateSystemDialog();
    void helpSlot();
    void userGuideSlot();
    void outputGravityResultsFromIndex();
    void saveGravityResultsFor(ObservationSet* os);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A cross section's window closed by the user becomes a step of the history.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDocks();
    void buildMenus();
    void buildEditMenu();
    void buildToolBar();
    void buildWindowMenu();
    void fillWindowMenu();
    void fillRecentMenu();
    void rememberRecentProject(const QString& path);
    int currentMassRow() const;
    // The current body moved in the Mass Index: every drawing highlights the new one.
    void selectionMoved();
    ObservationSet* currentObservationSet() const;
    void refreshCrossSections();
    void refreshObservationSetTables();
    void removeMassItemAt(int row);
    // Adds a new item and opens its editor; Cancel there takes the item away again.
    template <typename Item, typename Edit> void createMassItem(Edit edit);
    // Puts a new body where the active section shows it, at a size that shows, with a typical
    // density contrast.
    void placeNewBody(MassItem& item) const;
    // Sets the live fit's values inside the chain of the change that asked for them.
    void runLiveDensityFit();
    void connectDocument();
    void stationSetAdded(StationSet* set);
    void stationSetRemoved(StationSet* set);
    void releaseViewsOfModel();
    // A section laid out in the workspace, as yet no step of the history.
    CrossSection* createCrossSection();
    void recordNewCrossSection(CrossSection* section);

    // Project persistence: the reader's sink, saving with an outcome, the settings file.
    class ProjectSink;
    // Lists the set without working out the offset again.
    void registerObservationSet(ObservationSet* os);
    bool checkProjectFile(const QString& path);
    bool writeProject(const QString& path);
    bool saveProject();
    bool saveProjectAs();
    bool settleUnsavedWork(const QString& informativeText);
    QString settingsFilePath() const;
    void writeWindowSettings();
    void restoreWindowLayout();
    void restoreCrossSectionLayout();

    // Before every view of it, so that the views let go first.
    ProjectDocument doc;
    QMdiArea workspace;
    QListView massList;
    MassIndexModel massIndexModel;
    QString currentProjectFile;
    QListWidget observationSetList;
    QMap<QListWidgetItem*, ObservationSet*> observationSetEntries;
    std::vector<CrossSection*> crossSections;
    QColorDialog* colorDialog = nullptr;
    QColor* colorTarget = nullptr;
    QAbstractButton* colorButton = nullptr;
    QToolBar toolbar;
    QMenu* windowMenu = nullptr;
    QMenu* recentMenu = nullptr;
    QLabel* statusMisfit = nullptr;
    QLabel* statusDrag = nullptr;
    QStringList recentProjectList;
    // A change the history does not hold (a cross section's shown set, say) since the last
    // save; undoing cannot take it back, so only saving clears it.
    bool unrecordedChange = false;
    LiveDensityFit* liveFit = nullptr;
    // Set while the sections close for good (a new or another project): no steps then.
    bool releasingSections = false;
    CreateMassUIClass createMassForm;
    EditSphereUIClass sphereEditorForm;
    UnitsUIClass unitsForm;
    InfoUIClass infoForm;
    QPointer<UserGuideWindow> userGuide;
};
