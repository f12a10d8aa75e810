// SPDX-License-Identifier: GPL-3.0-or-later
// The section drawing's part in building a model against what is known: picking bodies,
// drawing new prisms, snapping corners to the prisms around and keeping shared corners and
// edges together.

#include "core/document/projectdocument.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/section/scenegeometry.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/crosssection/prismdrawtool.h"
#include "gui/services/windowservices.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace scenegeometry;

namespace {

// A press this close to a body's outline picks the body.
constexpr double kOutlineReach = 3.0;
const QColor kSnapColour(230, 110, 0);

// True only when both coordinates are finite; cornerInSection answers NaN for a corner it cannot
// find, and the callers below use this test to drop such points rather than write them into a
// prism or draw them.
bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The press is projected onto the line through a and b, and the projection is clamped to the
// segment, so a point past either end measures to that end. When a equals b the length is zero, t
// stays 0 and the distance is to a. Example: a=(0,0), b=(10,0), p=(13,4) gives t=1.3, clamped to
// 1, and a distance of hypot(3,4)=5.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const double ex = b.x() - a.x(), ey = b.y() - a.y();
    const double squared = ex * ex + ey * ey;
    double t = squared > 0 ? ((p.x() - a.x()) * ex + (p.y() - a.y()) * ey) / squared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - a.x() - t * ex, p.y() - a.y() - t * ey);
}

// The modulo pairs the last corner with the first, so the closing edge is tested too. An empty
// outline never matches, and a single corner is tested as a segment of zero length.
bool nearOutline(const QPolygonF& outline, QPointF p) {
    for (int k = 0; k < outline.size(); ++k)
        if (distanceToSegment(p, outline[k], outline[(k + 1) % outline.size()]) <= kOutlineReach)
            return true;
    return false;
}

} // namespace

// The fixed blue used for the selected body.
QColor CrossSectionScene::selectionColor() {
    return QColor(0, 110, 220);
}

// ---------------------------------------------------------------------------------------
// Picking

bool CrossSectionScene::prismContains(const PolygonPrismItem* prism, int index,
                                      QPointF pixel) const {
    // The corners come as offsets from the prism's reference pixel. Fewer than two corners, or a
    // reference pixel that is not finite, means the prism cannot be hit.
    const QPointF axis = referencePixel(prism);
    const std::vector<QPointF> offsets = prismCornerOffsets(prism);
    if (offsets.size() < 2 || !finitePoint(axis))
        return false;
    const QPolygonF polygon(QVector<QPointF>(offsets.begin(), offsets.end()));
    const QRectF bounds = polygon.boundingRect();
    // Both faces of an oblique prism are drawn; either picks it, as drawBody shifts them.
    const double shift = itemRects[std::size_t(index)].width() - bounds.width();
    // The drawn rectangle is wider than the outline by the shift between the two faces, and each
    // face sits half of that away from the axis, truncated toward zero. Example: a rectangle 40
    // wide around an outline 30 wide gives a shift of 10 and faces at +5 and -5 pixels.
    for (double face : {std::trunc(shift / 2), std::trunc(-shift / 2)}) {
        const QPolygonF drawn = polygon.translated(axis.x() + face, axis.y());
        // Inside is decided by the odd-even rule, and nearOutline also accepts presses up to
        // kOutlineReach pixels outside an edge.
        if (drawn.containsPoint(pixel, Qt::OddEvenFill) || nearOutline(drawn, pixel))
            return true;
    }
    return false;
}

// Bodies are tried in document order and the first that matches wins. The loop stops at the
// shorter of the item list and itemRects, so an item with no rectangle yet is never looked up.
MassItem* CrossSectionScene::bodyAt(int x, int y) const {
    if (!window || !document)
        return nullptr;
    const std::vector<MassItem*>& items = document->massItems();
    const std::size_t count = std::min(items.size(), itemRects.size());
    const QPointF p(x, y);
    for (std::size_t i = 0; i < count; ++i) {
        MassItem* item = items[i];
        const QRectF r = itemRects[i].normalized();
        // Null or hidden items are skipped, and so is any item whose rectangle's left edge lies at
        // kPixelLimit or beyond in either direction.
        if (!item || !item->isVisible() || std::fabs(r.left()) >= kPixelLimit)
            continue;
        // The move handle is tried before the body's own shape, so a press on the handle picks the
        // body even where the shape test would miss.
        if (rectContains(moveHandleRect(itemRects[i], handleSize), x, y))
            return item;
        if (auto* prism = dynamic_cast<const PolygonPrismItem*>(item)) {
            if (prismContains(prism, static_cast<int>(i), p))
                return item;
        } else if (dynamic_cast<const SphereItem*>(item)) {
            // Spheres are hit inside an ellipse whose half-axes are grown by kOutlineReach.
            // Example: a 20 by 10 rectangle centred at (50,50) gives rx=13 and ry=8; a press at
            // (60,50) scores (10/13)² ≈ 0.59, which is at most 1, so it hits.
            const double rx = r.width() / 2 + kOutlineReach, ry = r.height() / 2 + kOutlineReach;
            const double dx = (x - r.center().x()) / rx, dy = (y - r.center().y()) / ry;
            if (rx > 0 && ry > 0 && dx * dx + dy * dy <= 1.0)
                return item;
        } else if (withinMargin(r, x, y, kOutlineReach)) {
            return item;
        }
    }
    return nullptr;
}

MassItem* CrossSectionScene::selectedBody() const {
    // With window services the selection is kept there and shared with them; without services the
    // scene keeps its own in ownPick. Either way, a body that is no longer listed reads as no
    // selection.
    MassItem* item = services ? services->selectedBody() : ownPick;
    return isListed(item) ? item : nullptr;
}

// Writes to the same place that selectedBody reads, then repaints so the highlight follows.
void CrossSectionScene::selectBody(MassItem* item) {
    if (services)
        services->selectBody(item);
    else
        ownPick = item;
    update();
}

void CrossSectionScene::pickOnPress(int x, int y) {
    if (panning)
        return; // the depth band moves the view, not the pick
    // While a corner is being dragged the dragged prism stays picked, and while a body drag is
    // under way (dragIndex is not -1) the pressed body stays picked. Only otherwise does the press
    // position decide. selectBody runs only on a change, which spares a repaint.
    MassItem* picked = vertexDragging ? vertexDragItem : dragIndex != -1 ? pressItem : bodyAt(x, y);
    if (picked != selectedBody())
        selectBody(picked);
}

bool CrossSectionScene::actOnSelection(QKeyEvent* event) {
    MassItem* item = selectedBody();
    // Returns true only when the key was used. Nothing happens with no selection or while a mouse
    // button is held, so a body being dragged is not removed from under the drag.
    if (!item || buttonDown)
        return false;
    const int row = document->rowOf(item);
    // Only a bare Delete removes the body and only Ctrl+D duplicates it; both use the body's row
    // in the document.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        document->remove(row);
        return true;
    }
    if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
        document->duplicate(row);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Drawing a prism

void CrossSectionScene::startDrawingPrism() {
    // A prism cannot be started while a mouse button is down.
    if (buttonDown)
        return;
    drawTool->start();
}

bool CrossSectionScene::isDrawingPrism() const {
    return drawTool->isActive();
}

bool CrossSectionScene::drawingKey(QKeyEvent* event) {
    // Shift is not among these modifiers, so Shift+P starts drawing just as P does. Once the tool
    // is active, keys it does not handle return false so the caller can use them.
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!drawTool->isActive()) {
        if (event->key() != Qt::Key_P || (event->modifiers() & commands) || buttonDown)
            return false;
        startDrawingPrism();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        drawTool->cancel();
        return true;
    case Qt::Key_Backspace:
        drawTool->removeLastCorner();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        drawTool->close();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------
// Section points of traced prisms

snapping::SectionLine CrossSectionScene::tracingLine() const {
    // Without a window a default line is returned; tracedPrisms then keeps no prism unless that
    // line's valid flag is set.
    if (!window)
        return {};
    return snapping::sectionLine(window->getX1(), window->getY1(), window->getX2(),
                                 window->getY2());
}

std::vector<PolygonPrismItem*> CrossSectionScene::tracedPrisms() const {
    // The prisms left are those whose strike extent, ahead of and behind their position along
    // their azimuth, reaches the section line. The erase-remove idiom keeps their order, and the
    // snapping code reports outlines by their index in this vector.
    std::vector<PolygonPrismItem*> prisms = editablePrisms();
    const snapping::SectionLine line = tracingLine();
    prisms.erase(std::remove_if(prisms.begin(), prisms.end(),
                                [&line](const PolygonPrismItem* prism) {
                                    const StrikeExtent extent = prism->getStrikeExtent();
                                    return !line.valid ||
                                           !snapping::reachesSection(line, prism->getPosition(),
                                                                     prism->getAzimuthRadians(),
                                                                     extent.ahead, extent.behind);
                                }),
                 prisms.end());
    return prisms;
}

QPointF CrossSectionScene::cornerInSection(const PolygonPrismItem* prism, int vertex) const {
    // An index out of range gives NaN, which finitePoint then rejects. Only a corner's x and y are
    // mapped, through a frame built from the section line, the prism's position and its azimuth.
    const std::vector<Point3D>& corners = prism->vertexList();
    if (vertex < 0 || vertex >= static_cast<int>(corners.size()))
        return QPointF(NAN, NAN);
    const snapping::PrismFrame frame =
        snapping::prismFrame(tracingLine(), prism->getPosition(), prism->getAzimuthRadians());
    const Point3D& c = corners[std::size_t(vertex)];
    return snapping::cornerInSection(frame, c.x, c.y);
}

QPointF CrossSectionScene::cornerValues(const PolygonPrismItem* prism, QPointF section) const {
    // The inverse of cornerInSection in the same frame: a section point comes back as the corner's
    // x and y values.
    const snapping::PrismFrame frame =
        snapping::prismFrame(tracingLine(), prism->getPosition(), prism->getAzimuthRadians());
    return snapping::cornerFromSection(frame, section);
}

void CrossSectionScene::placeCorner(PolygonPrismItem* prism, int vertex, QPointF section) const {
    // Leaves the corner unchanged when the section point cannot be turned into finite values. The
    // method is const, but it writes to the prism through the pointer.
    const QPointF values = cornerValues(prism, section);
    if (finitePoint(values))
        prism->setVertex(vertex, values.x(), values.y());
}

namespace {

std::vector<snapping::Outline> sectionOutlines(const CrossSectionScene& scene,
                                               const std::vector<PolygonPrismItem*>& prisms,
                                               const PolygonPrismItem* left) {
    // There is one outline per prism, in the same order, so an outline index can be mapped back to
    // its prism. The left-out prism gets an empty outline instead of being dropped, which keeps
    // the indices in line and stops its own corners from matching.
    std::vector<snapping::Outline> outlines;
    for (const PolygonPrismItem* prism : prisms) {
        snapping::Outline corners;
        if (prism != left)
            for (int k = 0; k < static_cast<int>(prism->vertexList().size()); ++k)
                corners.push_back(scene.cornerInSection(prism, k));
        outlines.push_back(std::move(corners));
    }
    return outlines;
}

} // namespace

std::vector<CrossSectionScene::CornerOf>
CrossSectionScene::sharedCorners(const PolygonPrismItem* prism, int vertex) const {
    // Finds the corners of the other traced prisms that cornersAt matches at this corner's section
    // point. A prism that is not traced shares nothing.
    const std::vector<PolygonPrismItem*> prisms = tracedPrisms();
    std::vector<CornerOf> shared;
    if (std::find(prisms.begin(), prisms.end(), prism) == prisms.end())
        return shared;
    const QPointF at = cornerInSection(prism, vertex);
    for (const snapping::CornerRef& c :
         snapping::cornersAt(sectionOutlines(*this, prisms, prism), at))
        shared.push_back({prisms[std::size_t(c.outline)], c.corner});
    return shared;
}

std::vector<CrossSectionScene::CornerOf>
CrossSectionScene::sharedEdges(const PolygonPrismItem* prism, int edge) const {
    const std::vector<PolygonPrismItem*> prisms = tracedPrisms();
    std::vector<CornerOf> shared;
    // Edge k runs from corner k to corner k+1, wrapping at the end; with 4 corners, edge 3 joins
    // corners 3 and 0. A prism with fewer than two corners has no edge.
    const int n = static_cast<int>(prism->vertexList().size());
    if (n < 2 || std::find(prisms.begin(), prisms.end(), prism) == prisms.end())
        return shared;
    const QPointF a = cornerInSection(prism, edge), b = cornerInSection(prism, (edge + 1) % n);
    for (const snapping::EdgeRef& e :
         snapping::edgesBetween(sectionOutlines(*this, prisms, prism), a, b))
        shared.push_back({prisms[std::size_t(e.outline)], e.edge});
    return shared;
}

// ---------------------------------------------------------------------------------------
// Snapping

CrossSectionScene::SnapPlace
CrossSectionScene::snapPlace(QPoint pointer,
                             const std::vector<const PolygonPrismItem*>& moving) const {
    SnapPlace place;
    if (!window || !document)
        return place;
    const std::vector<PolygonPrismItem*> prisms = tracedPrisms();
    // The pixel outlines follow the order of prisms, so snap.outline indexes prisms directly. The
    // prisms being moved are flagged for skipping, so a dragged corner cannot snap to itself or to
    // the corners that follow it.
    std::vector<snapping::Outline> pixels;
    std::vector<bool> skip;
    for (const PolygonPrismItem* prism : prisms) {
        pixels.push_back(prismCornerPixelsExact(prism));
        skip.push_back(std::find(moving.begin(), moving.end(), prism) != moving.end());
    }
    const snapping::Snap snap = snapping::snapPointer(pixels, QPointF(pointer), kSnapRadius, skip);
    if (snap.kind == snapping::Snap::Kind::none)
        return place;
    const PolygonPrismItem* target = prisms[std::size_t(snap.outline)];
    place.kind = snap.kind;
    place.pixel = snap.pixel;
    place.target = target;
    place.targetName = ProjectDocument::displayName(target);
    // A corner snap takes that corner's exact section point. An edge snap interpolates between the
    // edge's two ends; for example a=(0,-10), b=(100,-30) and a fraction of 0.25 give (25,-15).
    if (snap.kind == snapping::Snap::Kind::corner) {
        place.section = cornerInSection(target, snap.index);
    } else {
        // Pixels map to section points affinely, so the fraction holds in metres too.
        const int n = static_cast<int>(target->vertexList().size());
        const QPointF a = cornerInSection(target, snap.index);
        const QPointF b = cornerInSection(target, (snap.index + 1) % n);
        place.section = a + snap.fraction * (b - a);
    }
    // A target corner that cannot be placed in the section yields no snap at all.
    if (!finitePoint(place.section))
        return SnapPlace();
    return place;
}

QString CrossSectionScene::snapText() const {
    // Names the target in curly quotes for the label beside the mark, and gives an empty string
    // when there is no snap.
    switch (snapMark.kind) {
    case snapping::Snap::Kind::corner:
        return QStringLiteral("a corner of \u201c%1\u201d").arg(snapMark.targetName);
    case snapping::Snap::Kind::edge:
        return QStringLiteral("an edge of \u201c%1\u201d").arg(snapMark.targetName);
    default:
        return QString();
    }
}

void CrossSectionScene::setSnapMark(const SnapPlace& place) {
    // The whole place is stored every time, but the scene repaints only when the kind or the pixel
    // changes.
    const bool changed = place.kind != snapMark.kind || place.pixel != snapMark.pixel;
    snapMark = place;
    if (changed)
        update();
}

void CrossSectionScene::dragCorner(QPoint pointer, QPointF way, Qt::KeyboardModifiers modifiers) {
    // Nothing happens once the dragged prism is no longer listed. The followers join it in the
    // moving set, so none of them is a snap target. Holding Ctrl turns snapping off for this step.
    if (!isListed(vertexDragItem))
        return;
    std::vector<const PolygonPrismItem*> moving{vertexDragItem};
    for (const Follower& f : followers)
        moving.push_back(f.prism);
    const SnapPlace place =
        modifiers & Qt::ControlModifier ? SnapPlace() : snapPlace(pointer, moving);
    const bool snapped = place.kind != snapping::Snap::Kind::none;
    // The prisms sharing the corner change as one: their effects, the offset and the views
    // follow once per step, not once per prism.
    const ProjectDocument::BodyBatch batch(*document, QString());
    // A snapped corner is set exactly to the target's section point; otherwise the window moves it
    // from the press position to the pointer along `way`.
    if (snapped)
        placeCorner(vertexDragItem, vertexDragIndex, place.section);
    else
        window->dragVertex(vertexDragItem, vertexDragIndex, pressStart, pointer, way);
    // Runs even when snapping is off, so a mark left from an earlier step is cleared.
    setSnapMark(place);
    if (followers.empty())
        return;
    // The corners it shares go where the dragged one went, so the boundary stays closed.
    const QPointF at = cornerInSection(vertexDragItem, vertexDragIndex);
    // The point is read back from the dragged corner after it has moved, so the followers take its
    // final place whether it snapped or not.
    for (const Follower& f : followers) {
        // A follower whose prism has been removed meanwhile is left alone.
        if (!isListed(f.prism))
            continue;
        QPointF values = cornerValues(f.prism, at);
        // An axis the pointer has not moved along keeps the start values bit for bit.
        if (!snapped && way.x() == 0)
            values.setX(f.start.x);
        if (!snapped && way.y() == 0)
            values.setY(f.start.y);
        // A follower whose values come out non-finite keeps its old corner.
        if (finitePoint(values))
            f.prism->setVertex(f.index, values.x(), values.y());
    }
}

void CrossSectionScene::drawTracing(QPainter& painter) {
    // The drawing tool is painted first and the snap mark over it. save and restore keep the pen,
    // brush and antialiasing from reaching later painting.
    drawTool->paint(painter);
    if (snapMark.kind == snapping::Snap::Kind::none)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kSnapColour, 2));
    const QPointF p = snapMark.pixel;
    // A corner snap is marked by a 10-pixel square and an edge snap by a diamond reaching 6 pixels
    // from the point. The label sits 9 pixels right of the point and 8 pixels above it.
    if (snapMark.kind == snapping::Snap::Kind::corner) {
        painter.drawRect(QRectF(p.x() - 5, p.y() - 5, 10, 10));
    } else {
        const QPolygonF diamond(
            QVector<QPointF>{QPointF(p.x(), p.y() - 6), QPointF(p.x() + 6, p.y()),
                             QPointF(p.x(), p.y() + 6), QPointF(p.x() - 6, p.y())});
        painter.drawPolygon(diamond);
    }
    painter.setPen(kSnapColour.darker(130));
    painter.drawText(p + QPointF(9, -8), snapText());
    painter.restore();
}
