// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"
#include "core/observations/misfit.h"
#include "core/section/axisticks.h"
#include "core/section/sectiongeometry.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/forms/crosssectionclass.h"

#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class BackdropItem;
class MassItem;
struct Point3D;
class ObservationSet;
class PolygonPrismItem;
class ProfileGraph;
class ProjectDocument;
class QAction;
class QLabel;
class QMenu;
class ResidualStrip;
class WindowServices;

// A cross-section window: the profile graph above the section drawing for one map line.
class CrossSection : public QWidget {
    Q_OBJECT

public:
    // A section of `document`, laid out by `window` (either may be missing in a test).
    CrossSection(ProjectDocument* document, WindowServices* window);
    // A section of the document the window shows.
    explicit CrossSection(WindowServices* window);
    ~CrossSection() override;

    void setContainerWindow(QWidget* window) { containerWindow = window; }
    QWidget* getContainerWindow() const { return containerWindow; }
    // Closing it as the user does: one step of the history while the window records.
    void closeContainerWindow();
    QByteArray saveSplitterState() const;
    void restoreSplitterState(const QByteArray& state);

    // What the user sets in the window and undo puts back: the end points, the bounds mode,
    // the y-axis options, the set shown and the second set shown above it.
    struct Settings {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        bool automaticBounds = true;
        bool automaticYAxis = true;
        double ylow = 0.0, yhigh = 0.0, ytick0 = 0.0, ytickinterval = 0.0;
        YAxisValues axisLimits;
        ObservationSet* set = nullptr;
        ObservationSet* secondSet = nullptr;
        bool secondAutomaticYAxis = true;
        YAxisValues secondAxisLimits;
        bool operator==(const Settings& o) const {
            return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 &&
                   automaticBounds == o.automaticBounds && automaticYAxis == o.automaticYAxis &&
                   ylow == o.ylow && yhigh == o.yhigh && ytick0 == o.ytick0 &&
                   ytickinterval == o.ytickinterval && axisLimits == o.axisLimits && set == o.set &&
                   secondSet == o.secondSet && secondAutomaticYAxis == o.secondAutomaticYAxis &&
                   secondAxisLimits == o.secondAxisLimits;
        }
    };
    Settings settings() const;
    void applySettings(const Settings& s);

    void updateCrossSection();
    void updateObservationSetCombo();
    void observationSetRemoved(ObservationSet* set);
    // A set joined the document (an undone removal brings back the very same set): offered in
    // the chooser, and shown again if this section showed it when it was removed.
    void observationSetAdded(ObservationSet* set);
    void updateControls();
    void updateEndPointBoxes();

    // Section geometry shared by the graph, the drawing and the mouse editing.
    double alongLineDistance(double x, double y) const;
    QPointF sectionToPixel(double s, double z) const;
    QPointF pixelToSection(double px, double py) const;
    double lengthToPixels(double metres) const;
    double pixelsToLength(double pixels) const;
    // A snapshot of the mapping for loops over many points within one paint.
    SectionGeometry sectionGeometry() const { return geometry(); }
    double getXTickInterval() const;
    int getLeftMargin() const { return leftMargin; }
    int getRightMargin() const { return rightMargin; }
    int getTopMargin() const { return topMargin; }
    int getBottomMargin() const { return bottomMargin; }
    ProjectDocument* document() const { return projectDocument; }
    WindowServices* windowServices() const { return services; }

    ObservationSet* getObservationSet() const { return observationSet; }
    int getObservationSetIndex() const;
    // What the first profile shows (gravity without a set): its y axis is in this field's unit.
    FieldKind shownField() const;
    // The set drawn in the second profile, above the first; none by default. Its graph is
    // shown while the section also shows a first set, on the same distance axis, with a y axis
    // of its own: automatic (following its values) until set by hand from that graph.
    ObservationSet* getSecondSet() const { return secondSet; }
    // Its index among the document's sets; none without a second set.
    std::optional<int> getSecondSetIndex() const;
    // Shows `set` (none when it is not one of the document's, or is the first set) without a
    // step of the history: what reading a project does.
    void setSecondSet(ObservationSet* set);
    // The user's choice: one undoable step.
    void chooseSecondSet(ObservationSet* set);
    ProfileGraph* getSecondProfileGraph() const { return form.secondgraph; }
    ResidualStrip* getSecondResidualStrip() const { return form.secondstrip; }
    bool showsSecondProfile() const;
    const std::optional<Misfit>& currentSecondMisfit() const { return secondMisfit; }
    // The second profile's y axis: automatic, or the values last set by hand (in the SI unit of
    // the second set's field), which the project keeps like the first profile's.
    bool getSecondAutomaticYAxis() const { return secondAutomaticYAxis; }
    const YAxisValues& getSecondAxisLimits() const { return secondAxisLimits; }
    // As a project is read: no step of the history.
    void setSecondYAxis(bool automatic, const YAxisValues& limits);
    // The y-axis dialog of either profile graph, acting on that graph alone.
    void openYAxisDialogOf(const ProfileGraph* graph);
    bool getAutomaticBounds() const { return automaticBounds; }
    double getX1() const { return x1; }
    double getY1() const { return y1; }
    double getX2() const { return x2; }
    double getY2() const { return y2; }
    bool getAutomaticYAxis() const { return automaticYAxis; }
    double getYlow() const { return ylow; }
    double getYhigh() const { return yhigh; }
    double getYtick0() const { return ytick0; }
    double getYtickinterval() const { return ytickinterval; }
    // The y-axis values the project holds: as read or as last set by hand. An automatic axis
    // shows others, yet a save writes these back, so that opening and saving changes nothing.
    const YAxisValues& getAxisLimits() const { return axisLimits; }
    double getXmin() const { return xmin; }
    double getXmax() const { return xmax; }
    // The x range the graph and the drawing show: with automatic bounds a little wider than
    // the stations, so the first and last are not drawn on the frame. The stored range (and
    // so the project file) stays as it is.
    double shownXmin() const;
    double shownXmax() const;
    double getRealzoffset() const { return realzoffset; }

    // The view of the drawing: zoom and pan change what is shown, never the model. The graph
    // and the residual strip show the same along-line range as the drawing.
    // Where a new body shows: the middle of the drawing as it is now, a tenth of it across (in
    // either direction, at the exaggeration), with its strike across the line.
    struct NewBodyPlace {
        Point3D centre;
        double size = 100.0;
        double azimuth = 0.0;
    };
    NewBodyPlace newBodyPlace() const;
    void zoomView(QPointF pixel, double factor);
    void panView(QPointF pixels);
    // Home: the whole profile and every body under it.
    void showEverything();
    bool isZoomed() const { return viewRange.has_value(); }
    // Depth drawn this many times larger than distance; a window setting, not in the project.
    double getExaggeration() const { return exaggeration; }
    void setExaggeration(double factor);
    static constexpr double kMinExaggeration = 0.1;
    static constexpr double kMaxExaggeration = 100.0;
    int getAnchorPointIndex() const { return anchorPointIndex; }
    QPoint getMenuPosition() const { return menuPosition; }

    ProfileGraph* getProfileGraph() const { return form.profilegraph; }
    ResidualStrip* getResidualStrip() const { return form.residualstrip; }
    // The profile side as exported: graph, residual strip and misfit line.
    QWidget* getProfilePanel() const { return form.profilepanel; }
    // Measured against modeled for the shown set; none without a set with stations.
    const std::optional<Misfit>& currentMisfit() const { return misfit; }
    // The title after the shown set, e.g. "Cross section – Basin line A".
    QString titleText() const;

    // A body or corner drag in the drawing: the curve at the press stays as a ghost until
    // the drag ends.
    void beginModelDrag();
    void endModelDrag();
    bool isCurvePinned() const;
    CrossSectionScene* getScene() const { return scene; }
    // The picture behind the bodies; always there, holding no backdrop until one is set.
    BackdropItem* backdropItem() const { return backdrop; }
    const CrossSectionClass& getForm() const { return form; }

    // The context menus, built but not shown, so that they can also be inspected.
    QMenu* buildProfileMenu(QPoint position);
    // The menu of either profile graph; the offset's anchor is offered on the first only.
    QMenu* buildProfileMenu(QPoint position, ProfileGraph* graph);
    QMenu* buildSceneMenu(QPoint position);

    // Writes the rendered widget to `chosenName` completed by the filter's suffix; logs
    // `failurePrefix` + the name when that fails. The file dialogs end here.
    bool savePicture(QWidget* source, const QString& chosenName, const QString& nameFilter,
                     const QString& failurePrefix);

    // Mouse editing in the section drawing: pointer pixels become model values.
    void updateMassItemFromPosition(int index, double tx, double ty);
    void updateMassItemFromPosition(int index, double dx);
    void updateVertexFromPosition(PolygonPrismItem* prism, int vertex, double px, double py);
    // A drag step measured from the press: the body as it was then, moved by the pointer's
    // way in pixels. A pointer that did not move along an axis leaves that coordinate exactly
    // as it was.
    void moveMassItemBy(MassItem* item, const Point3D& start, QPointF way);
    // A corner drag step: the corner goes under `pointer`, except along an axis on which the
    // pointer has not moved since the press (`way`), where it keeps its start value exactly.
    void dragVertex(PolygonPrismItem* prism, int vertex, const Point3D& start, QPointF pointer,
                    QPointF way);
    // One undoable step each; false when nothing was done. A corner shared with other prisms
    // goes from all of them, unless `alone` (Alt held, as in a drag) takes it from this prism
    // only.
    bool insertCornerAt(PolygonPrismItem* prism, int edge, QPoint pixel);
    bool deleteCorner(PolygonPrismItem* prism, int vertex, bool alone = false);
    // Why that deletion is refused (a prism would keep fewer than kMinCorners); empty when not.
    QString cornerDeletionProblem(PolygonPrismItem* prism, int vertex, bool alone) const;
    static constexpr int kMinCorners = 3;
    // The candidates that the entries of the last section menu act on.
    const std::vector<PrismCandidate>& getVertexMenuCandidates() const {
        return vertexMenuCandidates;
    }
    const std::vector<PrismCandidate>& getEdgeMenuCandidates() const { return edgeMenuCandidates; }

public slots:
    void setObservationSet(int comboIndex);
    void setX1(double displayValue);
    void setY1(double displayValue);
    void setX2(double displayValue);
    void setY2(double displayValue);
    void setAutomaticBounds(bool automatic) { automaticBounds = automatic; }
    void setAutomaticYAxis(bool automatic);
    void setYlow(double v);
    void setYhigh(double v);
    void setYtick0(double v);
    void setYtickinterval(double v);
    void setXmin(double v);
    void setXmax(double v);
    void setRealzoffset(double v);

    void automaticCheck();
    void openYAxisDialog();
    void customProfileMenuSlot(QPoint position);
    void anchorProfileHere();
    void saveCrossSectionImage();
    void saveProfileImage();
    void pinCurve();
    void clearPinnedCurve();
    // "Backdrop picture...": set, move or remove the picture behind the bodies, one step.
    void openBackdropDialog();

signals:
    // The misfit figures changed (every update, so at every drag step).
    void misfitChanged();
    // The line's end points moved (typed, undone, or following the set's stations).
    void lineChanged();

public slots:

    void customCrossSectionMenuSlot(QPoint position);
    void removeThisVertexSlot(int i);
    void sendThisVertexLeftSlot(int i);
    void sendThisVertexRightSlot(int i);
    void addVertexHereSlot(int j);

private:
    SectionGeometry geometry() const;
    void applyView(const SectionGeometry& view);
    void clearGraphData();
    void updateSecondProfile();
    void makeRoomForSecondProfile(bool shown);
    void growForSecondProfile();
    // Watches the workspace while the second profile still lacks its room.
    bool eventFilter(QObject* watched, QEvent* event) override;
    int growWindow(int pixels);
    static void widenDuringDrag(const ProfileGraph& graph, double& low, double& high);
    void clearSecondProfile();
    void updateSecondSetCombo();
    // Shows `set` as the second set (none when it is not listed) without a step or redraw.
    void showSecondSet(ObservationSet* set);
    void addSecondSetMenu(QMenu* menu);
    void updateTitle();
    void updatePinButton();
    void announceLine();
    // The end points as lineChanged last told them.
    std::array<double, 4> announcedLine{};
    int anchorStationShown(const ObservationSet* set) const;
    // Puts a change the user made in this window on the history.
    void recordSettings(const Settings& before, const QString& text, int kind);
    // Shows `set` (none when it is not one of the document's) without a step or redraw.
    void showSet(ObservationSet* set);
    void saveImageThroughDialog(QWidget* source, const QString& caption,
                                const QString& failurePrefix);
    std::vector<CrossSectionScene::CornerOf> cornersToDelete(PolygonPrismItem* prism, int vertex,
                                                             bool alone) const;
    void addCornerDeletionEntries(QMenu* menu);

    ProjectDocument* projectDocument;
    WindowServices* services;
    ObservationSet* observationSet = nullptr;
    QPointer<QWidget> containerWindow;
    // The set this section showed when the document removed it; shown again if it returns.
    QPointer<ObservationSet> lostSet;
    ObservationSet* secondSet = nullptr;
    QPointer<ObservationSet> lostSecondSet;
    std::optional<Misfit> secondMisfit;
    bool secondAutomaticYAxis = true;
    YAxisValues secondAxisLimits;
    // The profile side's height before the second profile took room; 0: none taken.
    int profileHeightAlone = 0;
    // How much the sub-window grew to make that room; given back with it.
    int windowGrowth = 0;
    bool automaticBounds = true;
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 0.0;
    double ylow = 0.0, yhigh = 1.0, ytick0 = 0.0, ytickinterval = 0.001;
    YAxisValues axisLimits;
    bool automaticYAxis = true;
    double xmin = 0.0, xmax = 1.0;
    int leftMargin = 100, rightMargin = 20, bottomMargin = 30, topMargin = 25;
    double realzoffset = 8.0;
    // The along-line range shown while zoomed or panned; none shows the stored range.
    std::optional<std::pair<double, double>> viewRange;
    double exaggeration = 1.0;
    int anchorPointIndex = 0;
    QPoint menuPosition{0, 0};
    std::vector<PrismCandidate> vertexMenuCandidates;
    std::vector<PrismCandidate> edgeMenuCandidates;
    QAction* saveCrossSectionAction = nullptr;
    QAction* anchorProfileAction = nullptr;
    QAction* saveProfileAction = nullptr;
    QAction* pinCurveAction = nullptr;
    QAction* clearPinAction = nullptr;
    std::optional<Misfit> misfit;
    // What the shown set's stations alone decide: their along-line distances and the ranges
    // of the distances and of the measured values. A drag changes none of it, so it is made
    // again only for other stations or another line.
    struct StationLayout {
        const ObservationSet* set = nullptr;
        unsigned stationsRevision = 0;
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        std::vector<double> distances;
        double farthest = 0.0; // the largest finite distance; infinite without one
        double measuredLow = 0.0, measuredHigh = 0.0;
    };
    const StationLayout& stationLayout() { return stationLayoutOf(layout, observationSet); }
    const StationLayout& stationLayoutOf(StationLayout& kept, const ObservationSet* set);
    StationLayout layout;
    StationLayout secondLayout;
    // The widgets of one profile: its graph, the residual strip under it and its misfit line.
    struct ProfileParts {
        ProfileGraph* graph = nullptr;
        ResidualStrip* strip = nullptr;
        QLabel* misfit = nullptr;
    };
    ProfileParts firstProfile() const;
    ProfileParts secondProfile() const;
    // Shows `set` in one profile with the y axis `axis` (made to follow the values when
    // `automatic`); returns the set's misfit.
    Misfit refreshProfile(const ProfileParts& parts, ObservationSet* set, StationLayout& kept,
                          bool automatic, YAxisValues& axis);
    CrossSectionScene* scene = nullptr;
    BackdropItem* backdrop = nullptr;
    CrossSectionClass form;
};
