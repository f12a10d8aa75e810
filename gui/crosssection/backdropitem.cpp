// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/crosssection/backdropitem.h"

#include "core/document/projectdocument.h"
#include "core/files/projectfilewriter.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/services/windowservices.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>

namespace {

// Halving stops here: a copy this small is scaled for any zoom in no time.
constexpr int kSmallestLevel = 512;
// Above this magnification the copy keeps the picture's own pixels, drawn enlarged: smoothing
// them would only blur, and the enlarged copy could be far larger than the view.
constexpr double kLargestSmoothScale = 4.0;

// An undo-stack entry holding the backdrop before and after a change; undo and redo put one of the
// two back through the item's apply.
class BackdropCommand : public QUndoCommand {
public:
    BackdropCommand(BackdropItem* item, std::optional<Backdrop> before,
                    std::optional<Backdrop> after, const QString& text)
        : QUndoCommand(text), item(item), before(std::move(before)), after(std::move(after)) {}

    void undo() override {
        // The guarded pointer becomes null once the item is deleted, and then undo and redo do
        // nothing.
        if (item)
            item->apply(before);
    }
    void redo() override {
        // QUndoStack::push calls redo immediately, but change() has already applied the new
        // backdrop. The first redo is therefore skipped, and later redos apply it again.
        if (std::exchange(firstRedo, false))
            return; // the change is on screen already
        if (item)
            item->apply(after);
    }

private:
    QPointer<BackdropItem> item;
    std::optional<Backdrop> before, after;
    bool firstRedo = true;
};

// A rectangle counts as finite only when all four of its numbers are finite; drawing is skipped
// for any other.
bool isFiniteRect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

} // namespace

// Making the section the QObject parent means the item is deleted along with the section. Mouse
// and key handling works only if the scene exists when the item is created.
BackdropItem::BackdropItem(CrossSection* section) : QObject(section), section(section) {
    if (section->getScene())
        section->getScene()->installEventFilter(this);
}

// Returns true when there is no backdrop or when its picture loaded. False means a backdrop is set
// but its picture could not be loaded, and the reason is in problem.
bool BackdropItem::setStored(const StoredBackdrop& stored) {
    storedBackdrop = stored;
    loadPicture();
    changed();
    return !backdrop() || hasPicture();
}

// Changes the backdrop without creating an undo entry; undo, redo and change() all go through
// this.
void BackdropItem::apply(const std::optional<Backdrop>& backdrop) {
    storedBackdrop.backdrop = backdrop;
    loadPicture();
    changed();
}

// Does nothing when the backdrop is unchanged. Without a recording document it only marks the
// window unsaved. Otherwise the change is pushed as an undo entry, and that entry skips its first
// redo, so the change is applied only once.
void BackdropItem::change(const std::optional<Backdrop>& after, const QString& text) {
    const std::optional<Backdrop> before = backdrop();
    if (before == after)
        return;
    apply(after);
    ProjectDocument* document = section->document();
    if (!document || !document->isRecording()) {
        if (section->windowServices())
            section->windowServices()->setSaved(false);
        return;
    }
    document->undoStack()->push(new BackdropCommand(this, before, after, text));
}

// Returns an empty string when there is no backdrop.
QString BackdropItem::rebasedPath(const QDir& from, const QDir& to) const {
    return backdrop() ? ProjectFileWriter::rebasedSource(backdrop()->path, from, to) : QString();
}

// Only the stored path changes: the picture is not reloaded and the revision count is not
// increased.
void BackdropItem::setPath(const QString& path) {
    if (!storedBackdrop.backdrop)
        return;
    storedBackdrop.backdrop->path = path;
}

// Increases the revision count, drops the cached scaled copy so the next draw rebuilds it, and
// asks the scene to repaint.
void BackdropItem::changed() {
    ++revisionCount;
    scaled = ScaledCopy();
    if (section->getScene())
        section->getScene()->update();
}

// Loads the picture from the backdrop's path, resolved against the current directory, and builds a
// chain of halved copies. levels[0] is the full picture, and each later level is half the size of
// the one before, until the longer side is at most 512. For example, 3000 by 2000 gives 1500 by
// 1000, then 750 by 500, then 375 by 250, for four levels in all.
void BackdropItem::loadPicture() {
    if (!backdrop()) {
        levels.clear();
        loadedFile.clear();
        problem.clear();
        return;
    }
    const QString file = QFileInfo(QDir::current(), backdrop()->path).absoluteFilePath();
    // A failed load leaves levels empty, so the same path is tried again the next time this runs.
    if (file == loadedFile && hasPicture())
        return;
    levels.clear();
    loadedFile = file;
    problem.clear();
    if (!QFileInfo::exists(file)) {
        problem = QStringLiteral("The backdrop picture %1 does not exist.").arg(file);
        return;
    }
    QImageReader reader(file);
    QImage picture = reader.read();
    if (picture.isNull()) {
        problem = QStringLiteral("The backdrop picture %1 could not be read: %2.")
                      .arg(file, reader.errorString());
        return;
    }
    // One format for the picture and every copy, the one the drawing's layers blend fastest.
    picture = picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    levels.push_back(std::move(picture));
    while (std::max(levels.back().width(), levels.back().height()) > kSmallestLevel) {
        const QImage& last = levels.back();
        // The max(1, ...) keeps a long thin picture at least one pixel wide or tall as it is
        // halved.
        levels.push_back(last.scaled(std::max(1, last.width() / 2), std::max(1, last.height() / 2),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

// Corners come in the order top-left, top-right, bottom-left, bottom-right, the same order as the
// names in cornerNear; draw takes [0] and [3] as opposite corners.
std::vector<QPointF> BackdropItem::cornerPixels(const SectionGeometry& g) const {
    if (!backdrop())
        return {};
    const BackdropPlacement p = placeBackdrop(*backdrop(), g);
    return {g.sectionToPixel(p.sLeft, p.zTop), g.sectionToPixel(p.sRight, p.zTop),
            g.sectionToPixel(p.sLeft, p.zBottom), g.sectionToPixel(p.sRight, p.zBottom)};
}

std::optional<BackdropCorner> BackdropItem::cornerNear(QPointF pixel,
                                                       const SectionGeometry& g) const {
    const std::vector<QPointF> corners = cornerPixels(g);
    const BackdropCorner names[] = {BackdropCorner::topLeft, BackdropCorner::topRight,
                                    BackdropCorner::bottomLeft, BackdropCorner::bottomRight};
    std::optional<BackdropCorner> nearest;
    // Only corners within kMarkReach pixels count. Because ties use <=, a later corner in the list
    // wins over an earlier one at the same distance.
    double best = kMarkReach;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const QPointF d = corners[k] - pixel;
        const double distance = std::hypot(d.x(), d.y());
        if (distance <= best) {
            best = distance;
            nearest = names[k];
        }
    }
    return nearest;
}

// Draws only the part of the picture that falls inside the view, using a cached scaled copy. The
// cache is rebuilt whenever the placement, the visible part or the device pixel ratio changes. The
// corner marks are drawn even when the picture failed to load.
void BackdropItem::draw(QPainter& painter, const SectionGeometry& g, const QRectF& view,
                        bool marks) {
    if (!backdrop())
        return;
    const std::vector<QPointF> corners = cornerPixels(g);
    const QRectF target = QRectF(corners[0], corners[3]).normalized();
    if (!isFiniteRect(target))
        return;
    // The picture is flipped horizontally when its right edge lies to the left of its left edge on
    // screen.
    const bool mirrored = corners[3].x() < corners[0].x();
    const QRectF shown = target.intersected(view);
    if (hasPicture() && shown.width() > 0 && shown.height() > 0) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (scaled.image.isNull() || scaled.target != target || scaled.shown != shown ||
            scaled.ratio != ratio) {
            makeScaledCopy(target, shown, ratio, mirrored);
            ++scaledCopyCount;
        }
        painter.save();
        painter.setOpacity(backdrop()->opacity);
        painter.drawImage(scaledDestination, scaled.image);
        painter.restore();
    }
    if (marks)
        drawMarks(painter, corners);
}

// Picks the coarsest level that is still at least as fine as the screen, cuts out the visible part
// in whole picture pixels, and scales that cut to device pixels. The result is stored in scaled,
// with scaledDestination giving where it goes.
void BackdropItem::makeScaledCopy(const QRectF& target, const QRectF& shown, qreal ratio,
                                  bool mirrored) {
    const double wantedWidth = target.width() * ratio, wantedHeight = target.height() * ratio;
    // The smallest of the halved copies that is still at least as fine as the screen.
    std::size_t k = 0;
    // For example, a target 400 pixels wide at ratio 2 needs 800 pixels. With levels 3000, 1500,
    // 750 and 375 wide, 1500 passes and 750 does not, so k = 1.
    while (k + 1 < levels.size() && levels[k + 1].width() >= wantedWidth &&
           levels[k + 1].height() >= wantedHeight)
        ++k;
    const QImage& level = levels[k];
    const double w = level.width(), h = level.height();
    // The shown part as a share of the picture, across from its left edge as the file has it.
    double u0 = (shown.left() - target.left()) / target.width();
    double u1 = (shown.right() - target.left()) / target.width();
    if (mirrored)
        std::tie(u0, u1) = std::make_pair(1.0 - u1, 1.0 - u0);
    const double v0 = (shown.top() - target.top()) / target.height();
    const double v1 = (shown.bottom() - target.top()) / target.height();
    // toAlignedRect rounds outward to whole pixels, and the cut is then clipped to the level.
    QRect source = QRectF(u0 * w, v0 * h, (u1 - u0) * w, (v1 - v0) * h).toAlignedRect();
    source = source.intersected(level.rect());
    // When the visible part is thinner than one picture pixel, a single pixel at its start is used
    // instead.
    if (source.isEmpty())
        source = QRect(std::clamp(int(u0 * w), 0, level.width() - 1),
                       std::clamp(int(v0 * h), 0, level.height() - 1), 1, 1);
    // Whole pixels of the picture, so the copy lands where they are, a little beyond the view.
    double a0 = source.left() / w, a1 = (source.left() + source.width()) / w;
    if (mirrored)
        std::tie(a0, a1) = std::make_pair(1.0 - a1, 1.0 - a0);
    const double b0 = source.top() / h, b1 = (source.top() + source.height()) / h;
    scaledDestination =
        QRectF(target.left() + a0 * target.width(), target.top() + b0 * target.height(),
               (a1 - a0) * target.width(), (b1 - b0) * target.height());
    QImage part = level.copy(source);
    // With 800 wanted pixels from a 1500-pixel level the scale is about 0.53, so the cut is
    // smoothed to the exact device size. Above 4, the cut stays at picture resolution, and
    // drawImage stretches it over scaledDestination.
    const double scale = wantedWidth / w;
    if (scale <= kLargestSmoothScale)
        part = part.scaled(std::max(1, qRound(scaledDestination.width() * ratio)),
                           std::max(1, qRound(scaledDestination.height() * ratio)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The cut was taken in file order, so a mirrored backdrop is flipped only here, after scaling.
    scaled = {target, shown, ratio, mirrored ? part.mirrored(true, false) : part};
}

void BackdropItem::drawMarks(QPainter& painter, const std::vector<QPointF>& corners) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    QPolygonF frame;
    // The order 0, 1, 3, 2 walks around the rectangle (top-left, top-right, bottom-right,
    // bottom-left), so the dashed frame does not cross itself.
    for (int k : {0, 1, 3, 2})
        frame << corners[k];
    if (isFiniteRect(frame.boundingRect()))
        painter.drawPolygon(frame);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(255, 200, 0));
    // Each mark is a 6-by-6 square centred on its corner. Corners that are infinite or 1e6 pixels
    // or more away are skipped.
    for (const QPointF& c : corners)
        if (std::isfinite(c.x()) && std::isfinite(c.y()) && std::abs(c.x()) < 1e6 &&
            std::abs(c.y()) < 1e6)
            painter.drawRect(QRectF(c.x() - 3, c.y() - 3, 6, 6));
    painter.restore();
}

// ---- Dragging the corner marks ----

bool BackdropItem::eventFilter(QObject* watched, QEvent* event) {
    // Only the scene's own events are handled, and only while a backdrop exists; returning true
    // stops the scene from seeing the event.
    if (watched != section->getScene() || !backdrop())
        return false;
    switch (event->type()) {
    // A press is taken over only with the left button, no modifier keys, and a grab at a corner
    // mark.
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier &&
               pressCorner(mouse->localPos());
    }
    case QEvent::MouseMove:
        if (!draggedCorner)
            return false;
        dragCorner(static_cast<QMouseEvent*>(event)->localPos());
        return true;
    case QEvent::MouseButtonRelease:
        if (!draggedCorner)
            return false;
        releaseCorner();
        return true;
    case QEvent::KeyPress:
        if (!draggedCorner || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        cancelCorner();
        return true;
    // Losing focus ends a drag as if the button had been released, keeping the move; the event
    // itself still goes on to the scene.
    case QEvent::FocusOut:
        if (draggedCorner)
            releaseCorner();
        return false;
    default:
        return false;
    }
}

// Starts a drag only when decorations are shown and the press is near a corner mark. The backdrop
// at the press is saved so that moves, release and Escape all work from it.
bool BackdropItem::pressCorner(QPointF pixel) {
    CrossSectionScene* scene = section->getScene();
    if (!scene->getDecorationsVisible())
        return false;
    const auto corner = cornerNear(pixel, section->sectionGeometry());
    if (!corner)
        return false;
    // The bodies' handles and corners lie above the picture and so win the press.
    PolygonPrismItem* prism = nullptr;
    int vertex = 0;
    const int x = qRound(pixel.x()), y = qRound(pixel.y());
    // A prism vertex closer than 7 pixels, or any handle under the pointer, takes the press
    // instead of the backdrop.
    if (scene->nearestPrismVertex(x, y, prism, vertex) < 7 ||
        scene->hitTestHandles(x, y).first >= 0)
        return false;
    draggedCorner = corner;
    pressBackdrop = *backdrop();
    scene->setCursor(Qt::SizeAllCursor);
    return true;
}

// Each move places the corner relative to the backdrop as it was at the press, not the last move,
// so small errors do not build up. The moves change only the stored backdrop, with no undo entry.
void BackdropItem::dragCorner(QPointF pixel) {
    const SectionGeometry g = section->sectionGeometry();
    const QPointF at = g.pixelToSection(pixel.x(), pixel.y());
    if (!std::isfinite(at.x()) || !std::isfinite(at.y()))
        return;
    storedBackdrop.backdrop = withCornerAt(pressBackdrop, g, *draggedCorner, at.x(), at.y());
    changed();
}

// Putting back the press state before calling change() makes the undo entry run from the press
// state to the final state. A release with no net move adds nothing.
void BackdropItem::releaseCorner() {
    draggedCorner.reset();
    section->getScene()->unsetCursor();
    const std::optional<Backdrop> after = backdrop();
    storedBackdrop.backdrop = pressBackdrop;
    change(after, QStringLiteral("Move the backdrop's corner"));
}

// Escape puts back the backdrop from the press and repaints, with no undo entry and no unsaved
// mark.
void BackdropItem::cancelCorner() {
    draggedCorner.reset();
    section->getScene()->unsetCursor();
    storedBackdrop.backdrop = pressBackdrop;
    changed();
}
