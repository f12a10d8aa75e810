#pragma once

#include "core/model/massitemstate.h"
#include "core/model/point3d.h"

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
    void buildLayers(const std::vector<MassItem*>& items, int moving);
    void startPainting(QPainter& painter) const;
    void drawStations(QPainter& painter);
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
    void startVertexDrag(PolygonPrismItem* prism, int vertex);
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
};
