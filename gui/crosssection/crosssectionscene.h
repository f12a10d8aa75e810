// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/massitemstate.h"
#include "core/model/point3d.h"
#include "core/section/snapping.h"

#include <QColor>
#include <QPoint>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class CrossSection;
class MassItem;
class PolygonPrismItem;
class PrismDrawTool;
class ProjectDocument;
class QPainter;
class WindowServices;

// One editable prism's nearest corner or edge to the pointer, for the section's context menu.
struct PrismCandidate {
    PolygonPrismItem* prism = nullptr;
    int index = 0;
    int distance = 10000;
};

// The lower half of a cross-section window: stations and bodies in the vertical plane of the
// section line, with the handles and corner marks through which they are edited by mouse.
class CrossSectionScene : public QWidget {
    Q_OBJECT

public:
    // Draws the bodies of the section's document along the section's line; drag positions go
    // to `window`, by default the section's own.
    CrossSectionScene(QWidget* parent, CrossSection* crossSection,
                      WindowServices* window = nullptr);
    ~CrossSectionScene() override;

    void setDecorationsVisible(bool on);
    bool getDecorationsVisible() const { return decorationsVisible; }
    // The colour of the note under a prism whose corners run counter-clockwise.
    static QColor counterClockwiseMarkColor();
    // The outline of the selected body.
    static QColor selectionColor();
    void updateHover(int x, int y);
    // Forgets any press in progress: the right button's press opens the context menu, whose
    // popup takes the release.
    void endDrag();
    // Escape during a drag: the body or corner goes back to where the press found it, and the
    // drag leaves no step in the history. False when no drag was running.
    bool cancelDrag();

    // Searches over the last painted picture, in scene pixels.
    std::pair<int, int> hitTestHandles(int x, int y);
    int nearestPrismVertex(int x, int y, PolygonPrismItem*& prism, int& vertex) const;
    std::vector<PrismCandidate> vertexCandidates(int x, int y) const;
    std::vector<PrismCandidate> edgeCandidates(int x, int y) const;

    // A prism can be edited here when it is shown and its strike crosses the line squarely.
    bool isEditableInSection(const PolygonPrismItem* prism) const;
    int orientationSign(const PolygonPrismItem* prism) const;
    double sectionDirection() const;

    const std::vector<QRectF>& getItemRects() const { return itemRects; }
    const std::vector<bool>& getHoverFlags() const { return hoverFlags; }
    int getHandleSize() const { return handleSize; }
    int getDragIndex() const { return dragIndex; }
    int getDragKind() const { return dragKind; }
    bool isPanning() const { return panning; }
    bool isVertexDragging() const { return vertexDragging; }
    bool isViewPanning() const { return viewPanning; }
    // Baseline of each body's name as last painted; far outside for a body not in view.
    const std::vector<QPointF>& getLabelBaselines() const { return labelBaselines; }
    // The part of the scene between the margin bands, where bodies are drawn.
    QRectF drawingRect() const;
    // A press this close to an editable prism's corner grabs the corner even on a handle.
    static constexpr int kCornerFirst = 5;
    // One wheel notch, or one + or - key, zooms by this factor.
    static constexpr double kZoomStep = 1.25;
    // Pixel of a body's reference point in the section plane.
    QPointF referencePixel(const MassItem* item) const;
    // Scene pixel of corner `vertex` of `prism`, truncated as it is drawn.
    QPoint prismCornerPixel(const PolygonPrismItem* prism, int vertex) const;
    // How often the drawing was painted whole into its kept layers. A paint after a change of
    // one body alone draws only that body between the layers and leaves this count alone.
    int layerBuilds() const { return layerBuildCount; }

    // ---- Picking and tracing (crosssectionscene_tracing.cpp) ----
    // The body drawn at the pixel: inside it, on its outline or its handle; the first listed
    // wins, as it lies on top. nullptr on empty ground.
    MassItem* bodyAt(int x, int y) const;
    // The body picked here or in the Mass Index (shared by every section of the window).
    MassItem* selectedBody() const;
    void selectBody(MassItem* item);
    // The "Draw prism" tool: clicks place corners until it is closed or cancelled.
    void startDrawingPrism();
    bool isDrawingPrism() const;
    PrismDrawTool& prismDrawTool() const { return *drawTool; }
    // A corner being placed snaps to corners and edges of other prisms this close, in pixels.
    static constexpr double kSnapRadius = 6.0;
    // Where a corner placed at `pointer` goes: onto the nearest corner, else the nearest edge,
    // of a traced prism within kSnapRadius (those in `moving` left out); else under the
    // pointer. Section points are (along-line distance, elevation) in metres.
    struct SnapPlace {
        snapping::Snap::Kind kind = snapping::Snap::Kind::none;
        QPointF section;
        QPointF pixel;
        const PolygonPrismItem* target = nullptr;
        QString targetName;
    };
    SnapPlace snapPlace(QPoint pointer, const std::vector<const PolygonPrismItem*>& moving) const;
    // What the last drag or drawing step snapped to, as the drawing marks it; empty when none.
    QString snapText() const;
    void setSnapMark(const SnapPlace& place);
    CrossSection* crossSection() const { return window; }
    ProjectDocument* projectDocument() const { return document; }
    WindowServices* windowServices() const { return services; }
    // The prisms whose corners can be shared and snapped to here: editable and reaching the
    // section line along their strike.
    std::vector<PolygonPrismItem*> tracedPrisms() const;
    // The double-precision place of a traced prism's corner in the section plane.
    snapping::SectionLine tracingLine() const;
    QPointF cornerInSection(const PolygonPrismItem* prism, int vertex) const;
    // The corner values (across the strike, above the axis point) of a section point.
    QPointF cornerValues(const PolygonPrismItem* prism, QPointF section) const;
    // Moves a corner to a section point.
    void placeCorner(PolygonPrismItem* prism, int vertex, QPointF section) const;
    // One corner of one prism.
    struct CornerOf {
        PolygonPrismItem* prism = nullptr;
        int index = 0;
    };
    // The corners of other traced prisms at the same place as this one (a shared corner).
    std::vector<CornerOf> sharedCorners(const PolygonPrismItem* prism, int vertex) const;
    // The edges of other traced prisms running between the same two corners as this edge.
    std::vector<CornerOf> sharedEdges(const PolygonPrismItem* prism, int edge) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct KeptLayers;
    struct SceneInputs;
    SceneInputs sceneInputs() const;
    // The body the kept layers leave out for this paint (-1 when they hold the whole picture),
    // after painting them anew if anything else in the picture has changed.
    int prepareLayers(const std::vector<MassItem*>& items);
    void buildLayers(const std::vector<MassItem*>& items, int moving, int movingLast);
    // At most this many bodies that changed together are left out of the kept layers and
    // drawn at every paint; more make the layers be painted whole again.
    static constexpr std::size_t kMaxLeftOut = 4;
    void startPainting(QPainter& painter) const;
    void drawStations(QPainter& painter);
    // A second set's stations: a line of its colour with triangles spaced along it.
    void drawSecondStations(QPainter& painter);
    // Bodies `from` down to `to` in the list, which is the drawing order.
    void drawBodies(QPainter& painter, int from, int to);
    void drawOverlay(QPainter& painter);
    void drawBody(QPainter& painter, MassItem* item, int index);
    void drawDecorations(QPainter& painter, MassItem* item, int index);
    void drawStrikeLabel(QPainter& painter, MassItem* item, QPointF baseline);
    static QString strikeLabel(const MassItem* item);
    void drawMarginBands(QPainter& painter, bool left);
    void drawDepthAxis(QPainter& painter);
    void drawExaggerationNote(QPainter& painter);
    void zoomAtPointer(double factor);
    void startBodyDrag(int index, int kind);
    void startVertexDrag(PolygonPrismItem* prism, int vertex, Qt::KeyboardModifiers modifiers);
    // A corner drag step: snapped unless Ctrl is held, the shared corners following.
    void dragCorner(QPoint pointer, QPointF way, Qt::KeyboardModifiers modifiers);
    // A left press picks what it grabbed or the body under it; empty ground clears the pick.
    void pickOnPress(int x, int y);
    void paintModel(QPainter& painter);
    // The drawing's live marks: the prism being drawn and what a corner snapped to.
    void drawTracing(QPainter& painter);
    bool prismContains(const PolygonPrismItem* prism, int index, QPointF pixel) const;
    // Delete and Ctrl+D that reached the drawing itself (no window shortcut took them).
    bool actOnSelection(QKeyEvent* event);
    bool drawingKey(QKeyEvent* event);
    // The pointer as the drag uses it: with Shift held, kept on the dominant axis of its way
    // from the press.
    QPoint heldPointer(QPoint pointer, Qt::KeyboardModifiers modifiers) const;
    void showDragPosition() const;
    bool isListed(const MassItem* item) const;
    double itemRadiusPixels(const MassItem* item) const;
    std::vector<QPointF> prismCornerOffsets(const PolygonPrismItem* prism) const;
    std::vector<QPoint> prismCornerPixels(const PolygonPrismItem* prism) const;
    std::vector<QPointF> prismCornerPixelsExact(const PolygonPrismItem* prism) const;
    std::vector<PolygonPrismItem*> editablePrisms() const;
    void updateCursorAfterMove(int x, bool wasHandleHovered);

    CrossSection* window;
    ProjectDocument* document;
    WindowServices* services;
    int handleSize = 14;
    bool decorationsVisible = true;
    QPoint lastMousePosition{0, 0};
    std::vector<QRectF> itemRects;
    std::vector<bool> hoverFlags;
    std::vector<int> handleHits;
    int dragIndex = -1;
    int dragKind = 0;
    bool handleHovered = false;
    bool panning = false;
    bool buttonDown = false;
    // A drag is one step of the history from press to release.
    void beginGesture(const QString& text, const MassItem* item);
    bool gestureOpen = false;
    bool vertexDragging = false;
    PolygonPrismItem* vertexDragItem = nullptr;
    int vertexDragIndex = 0;
    // Taken at the press of a move or scale drag: the reference point's pixel relative to the
    // handle's centre, and that centre.
    QPointF dragGrip;
    QPointF dragCentre;
    // What the press found: the pointer, and the dragged body (or corner) as it was.
    QPoint pressPosition{0, 0};
    MassItem* pressItem = nullptr;
    Point3D pressStart;
    MassItemState pressState;
    bool spaceHeld = false;
    bool viewPanning = false;
    std::vector<QPointF> labelBaselines;
    std::unique_ptr<KeptLayers> kept;
    int layerBuildCount = 0;
    // The selection as this paint draws it.
    const MassItem* paintedSelection = nullptr;
    // Without a window to share it with, the drawing keeps its own pick.
    MassItem* ownPick = nullptr;
    std::unique_ptr<PrismDrawTool> drawTool;
    // The corners of other prisms that follow the dragged one, with their values at the press.
    struct Follower {
        PolygonPrismItem* prism = nullptr;
        int index = 0;
        Point3D start;
    };
    std::vector<Follower> followers;
    SnapPlace snapMark;
};
