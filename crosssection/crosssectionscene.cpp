/*
 * Draws a cross section of the model and lets the pointer edit it. It draws the observation
 * stations as a surface line with dots, projects each visible mass body onto the section plane,
 * and adds the margin bands and a depth axis. Each paint records one pixel rectangle per body in
 * itemRects. The hover flags, handle hit tests and drag starts all read those rectangles, so they
 * follow the last paint. A press looks for a move or scale handle first, then a nearby prism
 * corner, then the left margin for panning. Moves pass the pointer to the CrossSection window,
 * which changes the model, and endDrag closes the gesture and clears every drag field.
 */
#include "crosssection/crosssectionscene.h"

#include "app/mainwindow.h"
#include "crosssection/crosssection.h"
#include "crosssection/scenegeometry.h"
#include "model/clouditem.h"
#include "model/cylinderitem.h"
#include "model/displayunits.h"
#include "model/massitem.h"
#include "model/polygonprismitem.h"
#include "model/sphereitem.h"
#include "model/strikeextent.h"
#include "observations/observationset.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace scenegeometry;

namespace {

const QColor kMarginColor(240, 240, 250);
// Edge length in pixels of the rendered handle icons; the -7 offsets used when drawing them place
// a 16-pixel icon about centred on the point.
constexpr int kIconSize = 16;

// The handle icons are vector resources; they are drawn at their fixed pixel size, unscaled,
// so they are rendered once and reused by every paint.
const QPixmap& handleIcon(const QString& resource) {
    // Only two pixmaps are cached, and any resource other than the move arrows lands in the scale
    // slot, so only these two resources may be passed.
    static QPixmap move, scale;
    QPixmap& icon = resource == QLatin1String(":/movearrows") ? move : scale;
    // A null pixmap means not yet rendered, so the SVG is rendered on the first call for each slot
    // only.
    if (icon.isNull()) {
        icon = QPixmap(kIconSize, kIconSize);
        icon.fill(Qt::transparent);
        QSvgRenderer renderer(resource);
        QPainter painter(&icon);
        renderer.render(&painter);
    }
    return icon;
}

bool isFinitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Used to reject rectangles built from infinite or NaN pixel positions before they are stored or
// painted.
bool isFiniteRect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// Where the rectangle of a body that has nothing to draw goes: far outside any window, so
// that neither its hover margin nor its handles can be reached by the pointer.
const QRectF kNowhere(kPixelLimit, kPixelLimit, 0, 0);

// Coordinate magnitude in pixels beyond which a shape is not painted at all.
constexpr double kDrawLimit = 1e12;

// Shapes are handed to the painter only when they can show; far-off or enormous bodies are
// skipped instead of being rasterised at coordinates beyond any screen.
bool worthDrawing(const QRectF& shape, const QRect& view) {
    if (!isFiniteRect(shape))
        return false;
    // Normalized so that a negative width or height still gives ordered left/right and top/bottom
    // edges.
    const QRectF r = shape.normalized();
    // The raster engine clips large shapes correctly; only absurd sizes are left out.
    if (std::fabs(r.left()) > kDrawLimit || std::fabs(r.right()) > kDrawLimit ||
        std::fabs(r.top()) > kDrawLimit || std::fabs(r.bottom()) > kDrawLimit)
        return false;
    // A two-pixel border lets pen strokes just outside the shape still count as inside the view.
    return r.adjusted(-2, -2, 2, 2).intersects(QRectF(view));
}

} // namespace

CrossSectionScene::CrossSectionScene(QWidget* parent, CrossSection* crossSection,
                                     MainWindow* mainWindow)
    : QWidget(parent), window(crossSection), mainWindow(mainWindow) {
    // Tracking delivers mouseMoveEvent without a pressed button, which hover highlighting and
    // cursor changes need.
    setMouseTracking(true);
    // itemRects is still empty here, so this only sizes the hover flags to zero entries.
    updateHover(0, 0);
    update();
}

void CrossSectionScene::setDecorationsVisible(bool on) {
    // An unchanged state returns early, so no repaint is forced.
    if (decorationsVisible == on)
        return;
    decorationsVisible = on;
    // repaint draws immediately instead of queuing, so the widget shows the new decoration state
    // when this returns.
    repaint();
}

double CrossSectionScene::sectionDirection() const {
    // Without a window the direction is taken as zero radians.
    if (!window)
        return 0.0;
    // Angle of the section line from its start point to its end point; for example, start (0, 0)
    // and end (0, 5) give pi/2.
    return std::atan2(window->getY2() - window->getY1(), window->getX2() - window->getX1());
}

bool CrossSectionScene::isEditableInSection(const PolygonPrismItem* prism) const {
    // Only visible prisms whose strike is perpendicular to this direction can have their corners
    // edited in this view.
    return prism && prism->isVisible() &&
           isStrikePerpendicular(sectionDirection(), prism->getAzimuthRadians());
}

int CrossSectionScene::orientationSign(const PolygonPrismItem* prism) const {
    // A null prism gets sign 1.
    if (!prism)
        return 1;
    return scenegeometry::orientationSign(sectionDirection(), prism->getAzimuthRadians());
}

QPointF CrossSectionScene::referencePixel(const MassItem* item) const {
    // Projects the body's position onto the section line for the along-line distance and keeps its
    // z as depth; window must be non-null.
    const Point3D p = item->getPosition();
    return window->sectionToPixel(window->alongLineDistance(p.x, p.y), p.z);
}

namespace {

QPointF pixelOf(const SectionGeometry& g, const Point3D& p) {
    return g.sectionToPixel(g.alongLineDistance(p.x, p.y), p.z);
}

} // namespace

// A corner (a, b) sits at the along-line part of its horizontal offset, measured from the
// start point so that the single-precision projection matches the stations'. The offsets are
// whole pixels, kept in doubles so that a body much larger than the view keeps its shape.
std::vector<QPointF> CrossSectionScene::prismCornerOffsets(const PolygonPrismItem* prism) const {
    const SectionGeometry g = window->sectionGeometry();
    // Each vertex's x is laid off from the section start along the prism azimuth, with the sine
    // entering negatively; projecting that point gives the horizontal offset, and the negated
    // vertex y gives the vertical one. trunc rounds toward zero, so -3.7 becomes -3.
    const double alpha = prism->getAzimuthRadians();
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    std::vector<QPointF> offsets;
    offsets.reserve(prism->vertexList().size());
    for (const Point3D& v : prism->vertexList())
        offsets.emplace_back(
            std::trunc(g.lengthToPixels(g.alongLineDistance(g.x1 + v.x * ca, g.y1 - v.x * sa))),
            std::trunc(g.lengthToPixels(-v.y)));
    return offsets;
}

std::vector<QPoint> CrossSectionScene::prismCornerPixels(const PolygonPrismItem* prism) const {
    const QPointF axis = referencePixel(prism);
    // The reference pixel is truncated as well, so each sum is already whole before truncatePixel
    // converts it.
    const double ax = std::trunc(axis.x()), ay = std::trunc(axis.y());
    std::vector<QPoint> corners;
    for (const QPointF& o : prismCornerOffsets(prism))
        corners.emplace_back(truncatePixel(ax + o.x()), truncatePixel(ay + o.y()));
    return corners;
}

std::vector<QPointF>
CrossSectionScene::prismCornerPixelsExact(const PolygonPrismItem* prism) const {
    // Same projection as prismCornerOffsets and prismCornerPixels, but without truncation, so edge
    // hit tests measure against the unrounded corner positions.
    const SectionGeometry g = window->sectionGeometry();
    const double alpha = prism->getAzimuthRadians();
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const QPointF axis = pixelOf(g, prism->getPosition());
    std::vector<QPointF> corners;
    corners.reserve(prism->vertexList().size());
    for (const Point3D& v : prism->vertexList()) {
        const double ox = g.lengthToPixels(g.alongLineDistance(g.x1 + v.x * ca, g.y1 - v.x * sa));
        const double oy = g.lengthToPixels(-v.y);
        corners.emplace_back(clampPixel(axis.x() + ox), clampPixel(axis.y() + oy));
    }
    return corners;
}

QPoint CrossSectionScene::prismCornerPixel(const PolygonPrismItem* prism, int vertex) const {
    const std::vector<QPoint> corners = prismCornerPixels(prism);
    // An out-of-range index yields the point at kPixelLimit, far from any pointer position.
    if (vertex < 0 || vertex >= static_cast<int>(corners.size()))
        return QPoint(kPixelLimit, kPixelLimit);
    return corners[vertex];
}

std::vector<PolygonPrismItem*> CrossSectionScene::editablePrisms() const {
    std::vector<PolygonPrismItem*> prisms;
    // Returns an empty list when the scene is not attached to both windows.
    if (!window || !mainWindow)
        return prisms;
    for (MassItem* item : mainWindow->getMassItems()) {
        // Other body kinds are skipped, and the prisms keep the order of the main window's list.
        auto* prism = dynamic_cast<PolygonPrismItem*>(item);
        if (prism && isEditableInSection(prism))
            prisms.push_back(prism);
    }
    return prisms;
}

double CrossSectionScene::itemRadiusPixels(const MassItem* item) const {
    // Only spheres and cylinders have a radius here; every other kind gives 0.
    if (auto* sphere = dynamic_cast<const SphereItem*>(item))
        return window->lengthToPixels(sphere->getRadius());
    if (auto* cylinder = dynamic_cast<const CylinderItem*>(item))
        return window->lengthToPixels(cylinder->getRadius());
    return 0.0;
}

// ---------------------------------------------------------------------------------------
// Drawing

void CrossSectionScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Background, font and pen are set before the early return, so a detached scene still paints a
    // blank white area.
    painter.fillRect(rect(), Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (!window || !mainWindow)
        return;

    // Sized to the current body list before drawing, so index i of itemRects matches index i of
    // getMassItems during this paint.
    itemRects.resize(mainWindow->getMassItems().size());
    drawStations(painter);
    drawBodies(painter);
    // The left band goes under the depth axis and the right band over everything, so ticks and
    // labels drawn into the left band stay visible while anything reaching the right band is
    // covered.
    drawMarginBands(painter, true);
    drawDepthAxis(painter);
    drawMarginBands(painter, false);
}

void CrossSectionScene::drawStations(QPainter& painter) {
    const ObservationSet* set = window->getObservationSet();
    if (!set)
        return;
    const std::vector<Point3D>& stations = set->pointList();
    const SectionGeometry g = window->sectionGeometry();
    // Squares up to two pixels outside the widget are still kept, since a 3 x 3 square there can
    // reach inside.
    const QRect view = rect().adjusted(-2, -2, 2, 2);

    // Dense surveys put many stations on one pixel: the line keeps only pixel-distinct
    // vertices and each 3 x 3 square is filled once, which leaves the picture unchanged.
    QPolygonF line;
    line.reserve(static_cast<int>(stations.size()));
    std::vector<QPoint> squares;
    squares.reserve(stations.size());
    auto flushLine = [&]() {
        if (line.size() > 1)
            painter.drawPolyline(line);
        line.clear();
    };
    QPoint lastPixel(kPixelLimit + 1, kPixelLimit + 1);
    for (const Point3D& station : stations) {
        const QPointF p = g.sectionToPixel(g.alongLineDistance(station.x, station.y), station.z);
        if (!isFinitePoint(p)) {
            flushLine(); // a station without a position breaks the surface line
            continue;
        }
        const QPointF clamped(clampPixel(p.x()), clampPixel(p.y()));
        // The square starts one pixel up and left so that it surrounds the station; for example, a
        // station at (10.4, 20.9) gives the square at (9, 19).
        const QPoint square(truncatePixel(p.x() - 1), truncatePixel(p.y() - 1));
        // Only consecutive stations are compared, so a survey that returns to an earlier pixel
        // still adds a vertex there.
        if (square == lastPixel)
            continue;
        lastPixel = square;
        // The line takes the clamped, unrounded position, while the dot uses the truncated square.
        line.append(clamped);
        if (view.contains(square))
            squares.push_back(square);
    }
    flushLine();
    // Squares are filled after the line, so they sit on top of it.
    for (const QPoint& s : squares)
        painter.fillRect(QRect(s.x(), s.y(), 3, 3), Qt::black);
}

void CrossSectionScene::drawBodies(QPainter& painter) {
    const std::vector<MassItem*> items = mainWindow->getMassItems();
    // Grows the flags to match itemRects without resetting the existing ones, so drawBody can
    // index them for every body.
    hoverFlags.resize(itemRects.size(), false);
    // The first body of the list is drawn last so that it lies on top.
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
        MassItem* item = items[i];
        // Hidden or null bodies are skipped, and their itemRects entry is left as it was.
        if (!item || !item->isVisible())
            continue;
        // save and restore undo the brush and translations set inside drawBody, so the decorations
        // are drawn in the plain state.
        painter.save();
        drawBody(painter, item, i);
        painter.restore();
        drawDecorations(painter, item, i);
    }
}

void CrossSectionScene::drawBody(QPainter& painter, MassItem* item, int i) {
    const QRect view = rect();
    // Hover shows only while decorations are on, so a picture taken with decorations off carries
    // no handles.
    const bool hovered = decorationsVisible && hoverFlags[i];
    painter.setBrush(QBrush(item->getColor()));
    const double theta = sectionDirection();

    if (auto* sphere = dynamic_cast<SphereItem*>(item)) {
        const QPointF c = referencePixel(sphere);
        const double r = window->lengthToPixels(sphere->getRadius());
        // Bounding square of the circle; for example, centre (100, 50) with a radius of 20 pixels
        // gives (80, 30, 40, 40).
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // A non-finite rectangle is replaced by kNowhere, so hover and hit tests never match it.
        itemRects[i] = isFiniteRect(circle) ? circle : kNowhere;
        if (worthDrawing(circle, view))
            painter.drawEllipse(circle);
        // The scale icon sits on the circle's right edge at mid-height.
        if (hovered)
            painter.drawPixmap(truncatePixel(itemRects[i].right() - 7),
                               truncatePixel(itemRects[i].center().y() - 7),
                               handleIcon(QStringLiteral(":/scalearrows")));
        return;
    }

    if (auto* cylinder = dynamic_cast<CylinderItem*>(item)) {
        const QPointF a = referencePixel(cylinder);
        const double rSigned = window->lengthToPixels(cylinder->getRadius());
        const double r = std::fabs(rSigned); // a negative radius draws the same figure
        // Adding the cylinder azimuth to the section direction gives its angle to the section
        // line, from which cylinderOutline derives the end half-width and the band length.
        const CylinderOutline o = cylinderOutline(theta + cylinder->getAzimuthRadians(), r);
        const QRectF extent = cylinderRect(a, o, r);
        itemRects[i] = isFiniteRect(extent) ? extent : kNowhere;
        if (worthDrawing(extent, view)) {
            const double W = o.endHalfWidth, L = o.bandLength;
            // Drawing happens relative to the axis pixel; resetTransform below removes the
            // translation again.
            painter.translate(a);
            const auto t = [](double v) { return std::trunc(v); };
            const QRectF plusEnd(t(L / 2 - W), t(-r), t(2 * W), t(2 * r));
            const QRectF minusEnd(t(-W - L / 2), t(-r), t(2 * W), t(2 * r));
            // The two ends are drawn in the order that plusFirst chooses, with the band between
            // them, so the second end covers the band.
            painter.drawEllipse(o.plusFirst ? plusEnd : minusEnd);
            const double band = t(L);
            // A band that truncates to zero length is omitted, and only the ends show.
            if (band > 0) {
                const double left = t(-L / 2), right = t(L / 2);
                // The fill is one pixel taller than 2r, and the two outline lines at -r-1 and r
                // bound it from above and below.
                painter.fillRect(QRectF(left, t(-r), band, t(2 * r + 1)), item->getColor());
                painter.drawLine(QPointF(left, t(-r - 1)), QPointF(right, t(-r - 1)));
                painter.drawLine(QPointF(left, t(r)), QPointF(right, t(r)));
            }
            painter.drawEllipse(o.plusFirst ? minusEnd : plusEnd);
            painter.resetTransform();
        }
        if (hovered)
            painter.drawPixmap(truncatePixel(itemRects[i].center().x() + rSigned - 7),
                               truncatePixel(itemRects[i].center().y() - 7),
                               handleIcon(QStringLiteral(":/scalearrows")));
        return;
    }

    if (auto* cloud = dynamic_cast<CloudItem*>(item)) {
        const SectionGeometry g = window->sectionGeometry();
        const QPointF c = pixelOf(g, cloud->getPosition());
        // Sentinels for the pixel extent of the cloud's points; each real offset replaces them.
        int minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
        // Points are reduced to whole pixels, and each pixel gets its dot once.
        std::vector<std::uint64_t> dots;
        dots.reserve(cloud->pointList().size());
        for (const Point3D& p : cloud->pointList()) {
            // Cloud point offsets add x and y directly to the section start, unlike prism corners,
            // which go through the azimuth; z is negated for screen depth.
            const int ox =
                truncatePixel(g.lengthToPixels(g.alongLineDistance(g.x1 + p.x, g.y1 + p.y)));
            const int oy = truncatePixel(g.lengthToPixels(-p.z));
            minX = std::min(minX, ox);
            minY = std::min(minY, oy);
            maxX = std::max(maxX, ox);
            maxY = std::max(maxY, oy);
            // Packs x into the high word and y into the low word of one 64-bit key, so that sort
            // and unique can remove repeated pixels; for example, (3, -1) becomes
            // 0x00000003FFFFFFFF.
            dots.push_back((std::uint64_t(std::uint32_t(ox)) << 32) | std::uint32_t(oy));
        }
        // A cloud with no points or no finite position gets kNowhere and draws nothing.
        if (dots.empty() || !isFinitePoint(c)) {
            itemRects[i] = kNowhere;
            return;
        }
        // The rectangle is recorded even when drawing is skipped below, so hover and hit tests
        // still see the cloud's extent.
        itemRects[i] = QRectF(c.x() + minX, c.y() + minY, maxX - minX, maxY - minY);
        if (!worthDrawing(itemRects[i], view))
            return;
        std::sort(dots.begin(), dots.end());
        dots.erase(std::unique(dots.begin(), dots.end()), dots.end());
        painter.translate(c);
        // The view in offset coordinates, widened by three pixels so that dots on the edge are
        // still drawn.
        const QRectF visible = QRectF(view).translated(-c).adjusted(-3, -3, 3, 3);
        for (std::uint64_t key : dots) {
            // Casting back through int32 restores negative offsets.
            const int ox = static_cast<std::int32_t>(key >> 32);
            const int oy = static_cast<std::int32_t>(key & 0xffffffffu);
            if (visible.contains(ox, oy))
                painter.drawEllipse(QRect(ox - 2, oy - 2, 4, 4));
        }
        painter.resetTransform();
        return;
    }

    if (auto* prism = dynamic_cast<PolygonPrismItem*>(item)) {
        const QPointF a = referencePixel(prism);
        const std::vector<QPointF> offsets = prismCornerOffsets(prism);
        const QPolygonF polygon(QVector<QPointF>(offsets.begin(), offsets.end()));
        const QRectF bounds = polygon.boundingRect();
        // An empty prism or a non-finite position gets kNowhere and draws nothing.
        if (offsets.empty() || !isFinitePoint(a) || !isFiniteRect(bounds)) {
            itemRects[i] = kNowhere;
            return;
        }
        const double width = bounds.width(), height = bounds.height();
        const double phi = theta + prism->getAzimuthRadians();
        // prismFaceShift gives the horizontal distance between the two face copies for this
        // relative angle and the polygon's larger dimension.
        const double d = prismFaceShift(phi, std::max(width, height));
        // The rectangle covers both faces: the polygon bounds, widened by d and shifted left by
        // d/2.
        itemRects[i] =
            QRectF(a.x() + bounds.left() - d / 2, a.y() + bounds.top(), d + width, height);
        if (!worthDrawing(itemRects[i], view))
            return;
        painter.translate(a);
        const double plus = std::trunc(d / 2), minus = std::trunc(-d / 2);
        // plusFaceFirst picks which face copy is drawn first; the second copy overlaps it.
        const double first = plusFaceFirst(phi) ? plus : minus;
        const double last = plusFaceFirst(phi) ? minus : plus;
        // Odd-even fill leaves regions where the polygon overlaps itself unfilled.
        painter.drawPolygon(polygon.translated(first, 0), Qt::OddEvenFill);
        painter.drawPolygon(polygon.translated(last, 0), Qt::OddEvenFill);
        // Corner markers appear only on editable prisms, and only for corners within two pixels of
        // the view.
        if (decorationsVisible && isEditableInSection(prism)) {
            painter.setBrush(Qt::NoBrush);
            const QRectF shown = QRectF(view).translated(-a).adjusted(-2, -2, 2, 2);
            for (const QPointF& o : polygon)
                if (shown.contains(o))
                    painter.drawRect(QRectF(o.x() - 1, o.y() - 1, 2, 2));
        }
        painter.resetTransform();
        return;
    }
    // Bodies of an unknown kind keep their rectangle and get only the common decorations.
}

// Names and the orientation mark are part of the drawing and go into pictures too; the hover
// cross and the move handle only serve the pointer and are left out of pictures.
void CrossSectionScene::drawDecorations(QPainter& painter, MassItem* item, int i) {
    const QRectF& r = itemRects[i];
    // Bodies without a real rectangle (kNowhere or non-finite) get no name, cross or handle.
    if (!isFiniteRect(r) || r == kNowhere)
        return;
    const QPointF ref = referencePixel(item);
    // The name and the move icon are placed from the rectangle's centre, not from the reference
    // point.
    const double cx = r.center().x(), cy = r.center().y();
    const bool hovered = decorationsVisible && hoverFlags[i];
    QFont font = painter.font();
    if (hovered) {
        // A small cross of four 3-pixel strokes around the reference point, with its centre pixel
        // left empty.
        if (isFinitePoint(ref)) {
            const double rx = clampPixel(ref.x()), ry = clampPixel(ref.y());
            painter.drawLine(QPointF(rx, ry - 4), QPointF(rx, ry - 1));
            painter.drawLine(QPointF(rx, ry + 4), QPointF(rx, ry + 1));
            painter.drawLine(QPointF(rx - 4, ry), QPointF(rx - 1, ry));
            painter.drawLine(QPointF(rx + 4, ry), QPointF(rx + 1, ry));
        }
        // Weight 75 is bold on Qt's classic scale; the name below is drawn in it while the body is
        // hovered.
        font.setWeight(75);
        painter.setFont(font);
        painter.drawPixmap(truncatePixel(cx - 7), truncatePixel(cy - 7),
                           handleIcon(QStringLiteral(":/movearrows")));
    }
    // The name's baseline starts 3 pixels right of the centre and lies below it by 5 pixels plus
    // 70% of a text line.
    const QPointF baseline(cx + 3, cy + 5 + 0.7 * QFontMetrics(font).height());
    // Text whose baseline lies far off the widget is skipped; the allowance is 1000 pixels on the
    // left, since text runs rightward from its baseline, and 100 pixels elsewhere.
    if (QRectF(rect()).adjusted(-1000, -100, 100, 100).contains(baseline)) {
        painter.drawText(baseline, item->getName());
        drawStrikeLabel(painter, item, baseline);
    }
    // Weight 50 is normal; resetting it keeps the next body's name from inheriting bold.
    font.setWeight(50);
    painter.setFont(font);
    const auto* prism = dynamic_cast<const PolygonPrismItem*>(item);
    if (prism && prism->isCounterClockwise()) {
        // The effect of such a prism has the opposite sign; the user must see which one it is.
        const QPointF below = baseline + QPointF(0, QFontMetrics(font).height());
        if (QRectF(rect()).adjusted(-1000, -100, 100, 100).contains(below)) {
            painter.save();
            painter.setPen(counterClockwiseMarkColor());
            painter.drawText(below, QStringLiteral("counter-clockwise"));
            painter.restore();
        }
    }
}

QColor CrossSectionScene::counterClockwiseMarkColor() {
    return QColor(200, 0, 0);
}

// A body that ends along its strike says so after its name, in plain weight even when the
// name is bold, so the model's 2-D and finite bodies tell apart at a glance.
void CrossSectionScene::drawStrikeLabel(QPainter& painter, MassItem* item, QPointF baseline) {
    // Any body other than a prism or a cylinder keeps the default extent.
    StrikeExtent extent;
    if (auto* prism = dynamic_cast<PolygonPrismItem*>(item))
        extent = prism->getStrikeExtent();
    else if (auto* cylinder = dynamic_cast<CylinderItem*>(item))
        extent = cylinder->getStrikeExtent();
    const QString label = strikeExtentLabel(extent);
    if (label.isEmpty())
        return;
    const QFontMetrics nameMetrics(painter.font());
    // The label starts after the name plus two spaces, measured in the current font, which may be
    // bold.
    const double gap = nameMetrics.horizontalAdvance(item->getName() + QStringLiteral("  "));
    QFont plain = painter.font();
    plain.setWeight(50);
    painter.save();
    painter.setFont(plain);
    painter.drawText(baseline + QPointF(gap, 0), label);
    painter.restore();
}

// Both bands run the full height of the scene, however tall the window is made.
void CrossSectionScene::drawMarginBands(QPainter& painter, bool left) {
    const int bandWidth = left ? window->getLeftMargin() : window->getRightMargin();
    // The right band is measured from the scene's current width, so it stays at the right edge
    // when the widget is resized.
    const int x = left ? 0 : width() - window->getRightMargin();
    painter.fillRect(QRect(x, 0, bandWidth, height()), kMarginColor);
}

void CrossSectionScene::drawDepthAxis(QPainter& painter) {
    const QFontMetrics metrics(painter.font());
    const int h = metrics.height();
    // The x tick interval is passed as the spacing for the depth ticks as well.
    for (double z : depthTickElevations(window->getRealzoffset(), window->getXTickInterval())) {
        // Ticks sit at the section's xmin, the left end of the plotted range.
        const QPointF p = window->sectionToPixel(window->getXmin(), z);
        // Ticks more than one text line above or below the widget are skipped.
        if (!isFinitePoint(p) || p.y() < -h || p.y() > height() + h)
            continue;
        painter.drawLine(QPointF(p.x(), p.y()), QPointF(p.x() - 4, p.y()));
        // Depth is shown in display units with at most six significant digits.
        const QString label = QString::number(distanceToDisplay(z), 'g', 6);
        const int w = metrics.horizontalAdvance(label);
        // The label box ends 6 pixels left of the tick and is centred on it vertically.
        const QRect box(truncatePixel(p.x() - w - 6), truncatePixel(p.y() - h / 2 - 1), w, h);
        painter.drawText(box, Qt::AlignRight, label);
    }
}

// ---------------------------------------------------------------------------------------
// Hover and hit tests

void CrossSectionScene::updateHover(int x, int y) {
    hoverFlags.resize(itemRects.size(), false);
    bool changed = false;
    for (std::size_t i = 0; i < itemRects.size(); ++i) {
        // A body counts as hovered within a margin of half the handle size around its rectangle.
        const bool hover = withinMargin(itemRects[i], x, y, handleSize / 2);
        if (hover != hoverFlags[i]) {
            hoverFlags[i] = hover;
            changed = true;
        }
    }
    // Repaints only when some flag changed, so idle pointer moves cost no painting.
    if (changed)
        repaint();
}

std::pair<int, int> CrossSectionScene::hitTestHandles(int x, int y) {
    // Reset on every call; per body, 0 means no handle, 1 the move handle and 2 the scale handle.
    handleHits.assign(itemRects.size(), 0);
    handleHovered = false;
    std::pair<int, int> hit(-1, 0);
    if (!window || !mainWindow)
        return hit;
    const std::vector<MassItem*> items = mainWindow->getMassItems();
    // Bounded by both lists in case the body list has changed since the last paint.
    const int count = static_cast<int>(std::min(items.size(), itemRects.size()));
    // Walking downward lets the lowest index win: the body listed first, drawn on top.
    for (int i = count - 1; i >= 0; --i) {
        MassItem* item = items[i];
        if (!item || !item->isVisible())
            continue;
        const QRectF& r = itemRects[i];
        // Scalability is decided by type name, so only spheres and cylinders get a scale handle.
        const bool scalable = item->getTypeName() == QLatin1String("SphereItem") ||
                              item->getTypeName() == QLatin1String("CylinderItem");
        const double radius = scalable ? itemRadiusPixels(item) : r.width() / 2;
        // The move handle is tested first, so where it overlaps the scale handle the body moves.
        if (rectContains(moveHandleRect(r, handleSize), x, y))
            handleHits[i] = 1;
        else if (scalable && rectContains(scaleHandleRect(r, radius, handleSize), x, y))
            handleHits[i] = 2;
        if (handleHits[i] != 0) {
            handleHovered = true;
            hit = {i, handleHits[i]};
        }
    }
    return hit;
}

int CrossSectionScene::nearestPrismVertex(int x, int y, PolygonPrismItem*& prism,
                                          int& vertex) const {
    // Starting at kNoDistance leaves prism and vertex untouched when no editable prism exists, so
    // callers must initialise both.
    int best = kNoDistance;
    for (PolygonPrismItem* candidate : editablePrisms()) {
        const NearestHit hit = nearestCorner(prismCornerPixels(candidate), QPoint(x, y));
        // The strict comparison keeps the earlier prism on a tie.
        if (hit.distance < best) {
            best = hit.distance;
            prism = candidate;
            vertex = hit.index;
        }
    }
    return best;
}

std::vector<PrismCandidate> CrossSectionScene::vertexCandidates(int x, int y) const {
    std::vector<PrismCandidate> candidates;
    for (PolygonPrismItem* prism : editablePrisms()) {
        const NearestHit hit = nearestCorner(prismCornerPixels(prism), QPoint(x, y));
        candidates.push_back({prism, hit.index, hit.distance});
    }
    return candidates;
}

std::vector<PrismCandidate> CrossSectionScene::edgeCandidates(int x, int y) const {
    std::vector<PrismCandidate> candidates;
    for (PolygonPrismItem* prism : editablePrisms()) {
        // Edges are measured against unrounded corners, unlike vertexCandidates, which uses
        // whole-pixel ones.
        const NearestHit hit = nearestEdge(prismCornerPixelsExact(prism), QPointF(x, y));
        candidates.push_back({prism, hit.index, hit.distance});
    }
    return candidates;
}

// ---------------------------------------------------------------------------------------
// Mouse

void CrossSectionScene::mousePressEvent(QMouseEvent* event) {
    const int x = event->pos().x(), y = event->pos().y();
    // Set before the window check, so a later move or release still ends the press cleanly.
    buttonDown = true;
    lastMousePosition = event->pos(); // panning measures from here even without a prior move
    if (!window || !mainWindow)
        return;
    const auto [index, kind] = hitTestHandles(x, y);
    PolygonPrismItem* prism = nullptr;
    int vertex = 0;
    if (index != -1 && kind != 0) {
        dragIndex = index;
        dragKind = kind;
        // The grip is kept as an offset from the reference point taken at the press, so a
        // move that arrives before the next paint still places the body exactly.
        const std::vector<MassItem*> items = mainWindow->getMassItems();
        // Grip and centre both come from this press, so a body gripped away from its centre keeps
        // that offset while dragged.
        const QPointF ref = referencePixel(items[index]);
        dragCentre = itemRects[index].center();
        dragGrip = ref - dragCentre;
        // Kind 2 is the scale handle; the gesture label names the body.
        beginGesture(kind == 2 ? QStringLiteral("Resize \u201c%1\u201d")
                               : QStringLiteral("Move \u201c%1\u201d"),
                     items[index]);
    } else if (nearestPrismVertex(x, y, prism, vertex) < 7) {
        vertexDragging = true;
        vertexDragItem = prism;
        vertexDragIndex = vertex;
        beginGesture(QStringLiteral("Move a corner of \u201c%1\u201d"), prism);
    } else if (x < window->getLeftMargin()) {
        panning = true;
    }
    // The window hears of a model drag only for body or corner drags, never for panning.
    if (dragIndex != -1 || vertexDragging)
        window->beginModelDrag();
    if (handleHovered || x < window->getLeftMargin())
        setCursor(Qt::ClosedHandCursor);
}

void CrossSectionScene::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->pos().x(), y = event->pos().y();
    // Any pointer motion turns the decorations back on after they were hidden.
    if (!decorationsVisible) {
        decorationsVisible = true;
        repaint();
    }
    if (!window || !mainWindow)
        return;
    // A release that never reached the scene (taken by a popup, or outside the window) must
    // not leave the body glued to a pointer whose buttons are all up.
    if (buttonDown && event->buttons() == Qt::NoButton)
        endDrag();
    if (buttonDown) {
        if (vertexDragging) {
            window->updateVertexFromPosition(vertexDragItem, vertexDragIndex, x, y);
        } else if (dragIndex != -1 && dragKind == 1) {
            // The grip offset is added to the pointer, so the reference point keeps the offset it
            // had at the press: grip (-5, 3) and pointer (200, 100) place it at (195, 103).
            window->updateMassItemFromPosition(dragIndex, dragGrip.x() + x, dragGrip.y() + y);
        } else if (dragIndex != -1 && dragKind == 2) {
            // Resizing passes the horizontal distance from the press-time centre.
            window->updateMassItemFromPosition(dragIndex, x - dragCentre.x());
        }
    }
    if (panning) {
        // The pointer's vertical travel since the last event, converted from pixels to length,
        // shifts the depth offset.
        const double shift = window->pixelsToLength(y - lastMousePosition.y());
        if (std::isfinite(shift))
            window->setRealzoffset(window->getRealzoffset() + shift);
    }
    const bool wasHandleHovered = handleHovered;
    // Refreshes handleHovered for the cursor logic; the cursor changes only while no button is
    // down.
    hitTestHandles(x, y);
    if (!buttonDown)
        updateCursorAfterMove(x, wasHandleHovered);
    // Stored after updateCursorAfterMove, which compares against the previous position.
    lastMousePosition = QPoint(x, y);
    updateHover(x, y);
}

void CrossSectionScene::updateCursorAfterMove(int x, bool wasHandleHovered) {
    const int band = window->getLeftMargin();
    const bool inBand = x < band;
    const bool wasInBand = lastMousePosition.x() < band;
    // The open hand appears over a handle or on entering the band, and the arrow returns on
    // leaving either; moves that stay inside the band keep the current cursor.
    if (handleHovered || (inBand && !wasInBand))
        setCursor(Qt::OpenHandCursor);
    else if ((!inBand && wasInBand) || wasHandleHovered)
        setCursor(Qt::ArrowCursor);
}

void CrossSectionScene::beginGesture(const QString& text, const MassItem* item) {
    // At most one gesture is open per press, and endDrag closes it.
    if (gestureOpen || !mainWindow)
        return;
    mainWindow->document()->beginGesture(text.arg(ProjectDocument::displayName(item)));
    gestureOpen = true;
}

void CrossSectionScene::endDrag() {
    // endModelDrag is called only for the drags for which mousePressEvent called beginModelDrag.
    if (window && (dragIndex != -1 || vertexDragging))
        window->endModelDrag();
    if (gestureOpen && mainWindow)
        mainWindow->document()->endGesture();
    // Every drag field is cleared even without a window, so the next press starts fresh.
    gestureOpen = false;
    buttonDown = false;
    vertexDragging = false;
    panning = false;
    dragIndex = -1;
    dragKind = 0;
    vertexDragItem = nullptr;
}

void CrossSectionScene::mouseReleaseEvent(QMouseEvent* event) {
    endDrag();
    // Without a window the band has width 0, so only a hovered handle gives the open hand.
    const int band = window ? window->getLeftMargin() : 0;
    setCursor(handleHovered || event->pos().x() < band ? Qt::OpenHandCursor : Qt::ArrowCursor);
}
