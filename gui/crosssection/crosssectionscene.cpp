// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/crosssectionscene.h"

#include "core/document/projectdocument.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/model/strikeextent.h"
#include "core/section/scenegeometry.h"
#include "gui/crosssection/backdropitem.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/prismdrawtool.h"
#include "gui/crosssection/sectionwells.h"
#include "gui/crosssection/stationmark.h"
#include "gui/observations/observationset.h"
#include "gui/services/windowservices.h"

#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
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
constexpr int kIconSize = 16;

// The handle icons are vector resources; they are drawn at their fixed pixel size, unscaled,
// so they are rendered once and reused by every paint.
const QPixmap& handleIcon(const QString& resource) {
    static QPixmap move, scale;
    QPixmap& icon = resource == QLatin1String(":/movearrows") ? move : scale;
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

bool isFiniteRect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// Where the rectangle of a body that has nothing to draw goes: far outside any window, so
// that neither its hover margin nor its handles can be reached by the pointer.
const QRectF kNowhere(kPixelLimit, kPixelLimit, 0, 0);

constexpr double kDrawLimit = 1e12;

// Shapes are handed to the painter only when they can show; far-off or enormous bodies are
// skipped instead of being rasterised at coordinates beyond any screen.
bool worthDrawing(const QRectF& shape, const QRect& view) {
    if (!isFiniteRect(shape))
        return false;
    const QRectF r = shape.normalized();
    // The raster engine clips large shapes correctly; only absurd sizes are left out.
    if (std::fabs(r.left()) > kDrawLimit || std::fabs(r.right()) > kDrawLimit ||
        std::fabs(r.top()) > kDrawLimit || std::fabs(r.bottom()) > kDrawLimit)
        return false;
    return r.adjusted(-2, -2, 2, 2).intersects(QRectF(view));
}

} // namespace

CrossSectionScene::CrossSectionScene(QWidget* parent, CrossSection* crossSection,
                                     WindowServices* windowServices)
    : QWidget(parent), window(crossSection),
      document(crossSection ? crossSection->document() : nullptr),
      services(windowServices ? windowServices
               : crossSection ? crossSection->windowServices()
                              : nullptr) {
    setMouseTracking(true);
    // Keys (+, -, Home, Space, Escape) reach the drawing once it was clicked or wheeled.
    setFocusPolicy(Qt::WheelFocus);
    drawTool = std::make_unique<PrismDrawTool>(*this);
    updateHover(0, 0);
    update();
}

void CrossSectionScene::setDecorationsVisible(bool on) {
    if (decorationsVisible == on)
        return;
    decorationsVisible = on;
    repaint();
}

double CrossSectionScene::sectionDirection() const {
    if (!window)
        return 0.0;
    return std::atan2(window->getY2() - window->getY1(), window->getX2() - window->getX1());
}

bool CrossSectionScene::isEditableInSection(const PolygonPrismItem* prism) const {
    return prism && prism->isVisible() &&
           isStrikePerpendicular(sectionDirection(), prism->getAzimuthRadians());
}

int CrossSectionScene::orientationSign(const PolygonPrismItem* prism) const {
    if (!prism)
        return 1;
    return scenegeometry::orientationSign(sectionDirection(), prism->getAzimuthRadians());
}

QPointF CrossSectionScene::referencePixel(const MassItem* item) const {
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
    const double alpha = prism->getAzimuthRadians();
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    std::vector<QPointF> offsets;
    offsets.reserve(prism->vertexList().size());
    for (const Point3D& v : prism->vertexList())
        offsets.emplace_back(
            std::trunc(g.lengthToPixels(g.alongLineDistance(g.x1 + v.x * ca, g.y1 - v.x * sa))),
            std::trunc(g.depthToPixels(-v.y)));
    return offsets;
}

std::vector<QPoint> CrossSectionScene::prismCornerPixels(const PolygonPrismItem* prism) const {
    const QPointF axis = referencePixel(prism);
    const double ax = std::trunc(axis.x()), ay = std::trunc(axis.y());
    std::vector<QPoint> corners;
    for (const QPointF& o : prismCornerOffsets(prism))
        corners.emplace_back(truncatePixel(ax + o.x()), truncatePixel(ay + o.y()));
    return corners;
}

std::vector<QPointF>
CrossSectionScene::prismCornerPixelsExact(const PolygonPrismItem* prism) const {
    const SectionGeometry g = window->sectionGeometry();
    const double alpha = prism->getAzimuthRadians();
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const QPointF axis = pixelOf(g, prism->getPosition());
    std::vector<QPointF> corners;
    corners.reserve(prism->vertexList().size());
    for (const Point3D& v : prism->vertexList()) {
        const double ox = g.lengthToPixels(g.alongLineDistance(g.x1 + v.x * ca, g.y1 - v.x * sa));
        const double oy = g.depthToPixels(-v.y);
        corners.emplace_back(clampPixel(axis.x() + ox), clampPixel(axis.y() + oy));
    }
    return corners;
}

QPoint CrossSectionScene::prismCornerPixel(const PolygonPrismItem* prism, int vertex) const {
    const std::vector<QPoint> corners = prismCornerPixels(prism);
    if (vertex < 0 || vertex >= static_cast<int>(corners.size()))
        return QPoint(kPixelLimit, kPixelLimit);
    return corners[vertex];
}

std::vector<PolygonPrismItem*> CrossSectionScene::editablePrisms() const {
    std::vector<PolygonPrismItem*> prisms;
    if (!window || !document)
        return prisms;
    for (MassItem* item : document->massItems()) {
        auto* prism = dynamic_cast<PolygonPrismItem*>(item);
        if (prism && isEditableInSection(prism))
            prisms.push_back(prism);
    }
    return prisms;
}

double CrossSectionScene::itemRadiusPixels(const MassItem* item) const {
    if (auto* sphere = dynamic_cast<const SphereItem*>(item))
        return window->lengthToPixels(sphere->getRadius());
    if (auto* cylinder = dynamic_cast<const CylinderItem*>(item))
        return window->lengthToPixels(cylinder->getRadius());
    return 0.0;
}

// ---------------------------------------------------------------------------------------
// Drawing

namespace {
// The stations of a set by identity, size and a sample of their positions: a reload or a swap
// back through the history replaces the whole list.
struct SampledStations {
    const ObservationSet* set = nullptr;
    const Point3D* points = nullptr;
    std::size_t count = 0;
    std::vector<Point3D> sample;
    bool operator==(const SampledStations& o) const {
        return set == o.set && points == o.points && count == o.count && sample == o.sample;
    }
};
} // namespace

// Everything the picture shows besides the bodies. The kept layers serve a paint only while
// these are what they were when the layers were painted.
struct CrossSectionScene::SceneInputs {
    QSize size;
    qreal ratio = 1.0;
    QFont font;
    SectionGeometry geometry;
    double xmin = 0.0;
    double tickInterval = 0.0;
    bool zoomed = false;
    int unit = 0;
    bool decorations = true;
    SampledStations first, second;
    quint64 backdrop = 0;
    unsigned wells = 0;

    bool operator==(const SceneInputs& o) const {
        const SectionGeometry &a = geometry, &b = o.geometry;
        const bool sameGeometry = a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 &&
                                  a.xmin == b.xmin && a.xmax == b.xmax &&
                                  a.realzoffset == b.realzoffset &&
                                  a.exaggeration == b.exaggeration &&
                                  a.leftMargin == b.leftMargin && a.rightMargin == b.rightMargin &&
                                  a.topMargin == b.topMargin && a.sceneWidth == b.sceneWidth;
        return sameGeometry && size == o.size && ratio == o.ratio && font == o.font &&
               xmin == o.xmin && tickInterval == o.tickInterval && zoomed == o.zoomed &&
               unit == o.unit && decorations == o.decorations && first == o.first &&
               second == o.second && backdrop == o.backdrop && wells == o.wells;
    }
};

// A drag changes one body at a time, and repainting the stations and every other body at each
// step would cost a full paint. So the picture is kept in two layers around the body that
// changed: `below` holds all that is drawn before it (white ground, stations, the bodies it
// covers), `above` the bodies and bands drawn after it, on a transparent ground. A paint then
// draws only that body between the two.
struct CrossSectionScene::KeptLayers {
    SceneInputs inputs;
    std::vector<MassItem*> items;
    // Each body as it looked (density and activity are not drawn), and whether it was hovered
    // (bit 0) or selected (bit 1).
    std::vector<MassItemState> looks;
    std::vector<int> hovered;
    // The bodies left out of the layers, `moving` to `movingLast` in list order; -1 when
    // `below` holds the whole picture.
    int moving = -1;
    int movingLast = -1;
    QImage below;
    QImage above;
    // The parts of `above` that hold anything, in its pixels: most of it is transparent, and
    // blending it whole at every paint would cost more than all the rest.
    QVector<QRect> aboveTiles;
};

CrossSectionScene::~CrossSectionScene() = default;

namespace {

MassItemState drawnLook(const MassItem* item) {
    if (!item)
        return MassItemState();
    MassItemState look = item->state();
    look.density = 0.0;
    look.active = true;
    if (auto* cloud = std::get_if<CloudState>(&look.kind))
        cloud->pointMass = 0.0;
    return look;
}

constexpr std::size_t kStationSamples = 64;

SampledStations sampledStations(const ObservationSet* set) {
    SampledStations kept;
    kept.set = set;
    if (!set)
        return kept;
    const std::vector<Point3D>& stations = set->pointList();
    kept.points = stations.data();
    kept.count = stations.size();
    const std::size_t step = std::max<std::size_t>(1, stations.size() / kStationSamples);
    for (std::size_t k = 0; k < stations.size(); k += step)
        kept.sample.push_back(stations[k]);
    if (!stations.empty())
        kept.sample.push_back(stations.back());
    return kept;
}

// Squares of `kTile` pixels of `layer` with any pixel that is not fully transparent, joined
// into runs along each row of squares. The rectangles do not overlap, so blending them puts
// each pixel down once, as blending the whole layer does; the squares left out change nothing.
QVector<QRect> paintedTiles(const QImage& layer) {
    constexpr int kTile = 32;
    QVector<QRect> tiles;
    const int w = layer.width(), h = layer.height();
    std::vector<char> painted(static_cast<std::size_t>((w + kTile - 1) / kTile));
    for (int top = 0; top < h; top += kTile) {
        const int rows = std::min(kTile, h - top);
        std::fill(painted.begin(), painted.end(), 0);
        for (int y = top; y < top + rows; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(layer.constScanLine(y));
            for (std::size_t t = 0; t < painted.size(); ++t) {
                if (painted[t])
                    continue; // the bands are opaque: one pixel settles their squares
                const int left = static_cast<int>(t) * kTile;
                quint32 alpha = 0;
                for (int x = left; x < std::min(w, left + kTile); ++x)
                    alpha |= line[x];
                painted[t] = (alpha >> 24) != 0;
            }
        }
        for (std::size_t t = 0; t < painted.size();) {
            if (!painted[t]) {
                ++t;
                continue;
            }
            std::size_t end = t;
            while (end < painted.size() && painted[end])
                ++end;
            const int left = static_cast<int>(t) * kTile;
            const int right = std::min(w, static_cast<int>(end) * kTile);
            tiles.push_back(QRect(left, top, right - left, rows));
            t = end;
        }
    }
    return tiles;
}

} // namespace

static SectionWells* sectionWellsOf(const CrossSection* section) {
    return section ? section->findChild<SectionWells*>(QString(), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

CrossSectionScene::SceneInputs CrossSectionScene::sceneInputs() const {
    SceneInputs inputs;
    inputs.size = size();
    inputs.ratio = devicePixelRatioF();
    inputs.font = font();
    inputs.geometry = window->sectionGeometry();
    inputs.xmin = window->getXmin();
    inputs.tickInterval = window->getXTickInterval();
    inputs.zoomed = window->isZoomed();
    inputs.unit = distanceUnit;
    inputs.decorations = decorationsVisible;
    inputs.backdrop = window->backdropItem() ? window->backdropItem()->revision() : 0;
    inputs.wells = sectionWellsOf(window) ? sectionWellsOf(window)->revision() : 0;
    inputs.first = sampledStations(window->getObservationSet());
    if (window->showsSecondProfile())
        inputs.second = sampledStations(window->getSecondSet());
    return inputs;
}

int CrossSectionScene::prepareLayers(const std::vector<MassItem*>& items) {
    const int count = static_cast<int>(items.size());
    std::vector<MassItemState> looks;
    looks.reserve(items.size());
    for (const MassItem* item : items)
        looks.push_back(drawnLook(item));
    paintedSelection = decorationsVisible ? selectedBody() : nullptr;
    std::vector<int> hovered(items.size());
    for (int j = 0; j < count; ++j)
        hovered[j] = (hoverFlags[j] ? 1 : 0) | (items[j] == paintedSelection ? 2 : 0);
    SceneInputs inputs = sceneInputs();

    std::vector<int> changed;
    const bool sameScene = kept && kept->inputs == inputs && kept->items == items;
    if (sameScene) {
        for (int j = 0; j < count; ++j)
            if (looks[j] != kept->looks[j] || hovered[j] != kept->hovered[j])
                changed.push_back(j);
        const bool onlyTheLeftOut =
            changed.empty() || (kept->moving >= 0 && changed.front() >= kept->moving &&
                                changed.back() <= kept->movingLast);
        if (onlyTheLeftOut) {
            for (int j : changed) {
                kept->looks[j] = std::move(looks[j]);
                kept->hovered[j] = hovered[j];
            }
            return kept->moving;
        }
    }
    if (!kept)
        kept = std::make_unique<KeptLayers>();
    kept->inputs = std::move(inputs);
    kept->items = items;
    kept->looks = std::move(looks);
    kept->hovered = hovered;
    // One body changed alone, as in a drag step, or the few prisms that share a dragged
    // corner: the layers go around them, so that the next step of the same drag finds them
    // ready. Bodies listed between them are drawn with them.
    const bool few = !changed.empty() && changed.size() <= kMaxLeftOut;
    kept->moving = sameScene && few ? changed.front() : -1;
    kept->movingLast = sameScene && few ? changed.back() : -1;
    buildLayers(items, kept->moving, kept->movingLast);
    return kept->moving;
}

void CrossSectionScene::startPainting(QPainter& painter) const {
    QFont font = this->font();
    font.setPixelSize(12);
    // Text in the kept layers, which are images, is never smoothed by subpixels; the body drawn
    // straight onto the screen between them must not look different when a drag begins.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

void CrossSectionScene::buildLayers(const std::vector<MassItem*>& items, int moving,
                                    int movingLast) {
    ++layerBuildCount;
    labelBaselines.assign(itemRects.size(), QPointF(kPixelLimit, kPixelLimit));
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qRound(width() * ratio), qRound(height() * ratio));
    const int last = static_cast<int>(items.size()) - 1;

    kept->below = QImage(pixels, QImage::Format_RGB32);
    kept->below.setDevicePixelRatio(ratio);
    kept->below.fill(Qt::white);
    {
        QPainter painter(&kept->below);
        startPainting(painter);
        if (BackdropItem* backdrop = window->backdropItem())
            backdrop->draw(painter, window->sectionGeometry(), rect(), decorationsVisible);
        drawStations(painter);
        drawBodies(painter, last, (moving < 0 ? moving : movingLast) + 1);
        if (moving < 0)
            drawOverlay(painter);
    }
    if (moving < 0) {
        kept->above = QImage();
        return;
    }
    kept->above = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    kept->above.setDevicePixelRatio(ratio);
    kept->above.fill(Qt::transparent);
    QPainter painter(&kept->above);
    startPainting(painter);
    if (moving < last) {
        // As in one pass: each body's label leaves the painter's font at normal weight.
        QFont font = painter.font();
        font.setWeight(50);
        painter.setFont(font);
    }
    drawBodies(painter, moving - 1, 0);
    drawOverlay(painter);
    painter.end();
    kept->aboveTiles = paintedTiles(kept->above);
}

void CrossSectionScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!window || !document) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    paintModel(painter);
    if (decorationsVisible)
        drawTracing(painter);
}

void CrossSectionScene::paintModel(QPainter& painter) {
    const std::vector<MassItem*> items = document->massItems();
    itemRects.resize(items.size());
    hoverFlags.resize(items.size(), false);
    labelBaselines.resize(items.size(), QPointF(kPixelLimit, kPixelLimit));

    const int moving = prepareLayers(items);
    painter.drawImage(QPointF(0, 0), kept->below);
    if (moving < 0)
        return;
    const int movingLast = kept->movingLast;
    startPainting(painter);
    if (movingLast < static_cast<int>(items.size()) - 1) {
        QFont font = painter.font();
        font.setWeight(50);
        painter.setFont(font);
    }
    for (int j = moving; j <= movingLast; ++j)
        labelBaselines[j] = QPointF(kPixelLimit, kPixelLimit);
    drawBodies(painter, movingLast, moving);
    const qreal ratio = kept->above.devicePixelRatio();
    if (ratio != std::round(ratio)) {
        // Pieces of a layer at a fractional ratio would land on fractional positions.
        painter.drawImage(QPointF(0, 0), kept->above);
        return;
    }
    for (const QRect& tile : kept->aboveTiles)
        painter.drawImage(QRectF(QPointF(tile.topLeft()) / ratio, QSizeF(tile.size()) / ratio),
                          kept->above, QRectF(tile));
}

void CrossSectionScene::drawOverlay(QPainter& painter) {
    if (SectionWells* wells = sectionWellsOf(window))
        wells->draw(painter, window->sectionGeometry(), rect());
    drawMarginBands(painter, true);
    drawDepthAxis(painter);
    drawMarginBands(painter, false);
    drawExaggerationNote(painter);
}

QRectF CrossSectionScene::drawingRect() const {
    if (!window)
        return QRectF(rect());
    const double left = window->getLeftMargin();
    const double right = std::max(left, double(width() - window->getRightMargin()));
    return QRectF(left, 0, right - left, height());
}

// A picture drawn with depth stretched must say so, or it misleads whoever reads it later.
// The note goes at the foot of the depth axis, in the band, where no body can hide it.
void CrossSectionScene::drawExaggerationNote(QPainter& painter) {
    const double factor = window->getExaggeration();
    if (factor == 1.0)
        return;
    const QString note = QStringLiteral("V.E. %1\u00d7").arg(QString::number(factor, 'g', 4));
    const QRect band(0, 0, window->getLeftMargin() - 6, height() - 4);
    painter.save();
    painter.setPen(QColor(70, 70, 70));
    painter.drawText(band, Qt::AlignRight | Qt::AlignBottom, note);
    painter.restore();
}

void CrossSectionScene::drawStations(QPainter& painter) {
    const ObservationSet* set = window->getObservationSet();
    if (!set)
        return;
    const std::vector<Point3D>& stations = set->pointList();
    const SectionGeometry g = window->sectionGeometry();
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
        const QPoint square(truncatePixel(p.x() - 1), truncatePixel(p.y() - 1));
        if (square == lastPixel)
            continue;
        lastPixel = square;
        line.append(clamped);
        if (view.contains(square))
            squares.push_back(square);
    }
    flushLine();
    for (const QPoint& s : squares)
        painter.fillRect(QRect(s.x(), s.y(), 3, 3), Qt::black);
    drawSecondStations(painter);
}

// Drawn over the first set's, which often stand on the same ground; a mark only where it
// stands clear of the last one, so that a dense line stays a line with marks along it.
void CrossSectionScene::drawSecondStations(QPainter& painter) {
    const ObservationSet* set = window->showsSecondProfile() ? window->getSecondSet() : nullptr;
    if (!set)
        return;
    const StationMark mark = secondSetStationMark();
    const SectionGeometry g = window->sectionGeometry();
    const QRectF view = QRectF(rect()).adjusted(-8, -8, 8, 8);
    const double spacing = 3 * kStationTriangleHalf;
    QPolygonF line;
    std::vector<QPointF> marks;
    painter.save();
    painter.setPen(QPen(mark.color, 1));
    auto flushLine = [&]() {
        if (line.size() > 1)
            painter.drawPolyline(line);
        line.clear();
    };
    QPointF lastVertex(kPixelLimit + 1, kPixelLimit + 1), lastMark = lastVertex;
    for (const Point3D& station : set->pointList()) {
        const QPointF p = g.sectionToPixel(g.alongLineDistance(station.x, station.y), station.z);
        if (!isFinitePoint(p)) {
            flushLine();
            continue;
        }
        const QPointF at(clampPixel(p.x()), clampPixel(p.y()));
        if (std::fabs(at.x() - lastVertex.x()) >= 1 || std::fabs(at.y() - lastVertex.y()) >= 1) {
            line.append(at);
            lastVertex = at;
        }
        if (view.contains(at) && QLineF(at, lastMark).length() >= spacing) {
            marks.push_back(at);
            lastMark = at;
        }
    }
    flushLine();
    painter.restore();
    for (const QPointF& at : marks)
        drawStationMark(painter, at, mark);
}

void CrossSectionScene::drawBodies(QPainter& painter, int from, int to) {
    const std::vector<MassItem*> items = document->massItems();
    // The first body of the list is drawn last so that it lies on top.
    for (int i = std::min(from, static_cast<int>(items.size()) - 1); i >= std::max(to, 0); --i) {
        MassItem* item = items[i];
        if (!item || !item->isVisible())
            continue;
        painter.save();
        drawBody(painter, item, i);
        painter.restore();
        drawDecorations(painter, item, i);
    }
}

void CrossSectionScene::drawBody(QPainter& painter, MassItem* item, int i) {
    const QRect view = rect();
    const bool hovered = decorationsVisible && hoverFlags[i];
    painter.setBrush(QBrush(item->getColor()));
    if (item == paintedSelection)
        painter.setPen(QPen(selectionColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const double theta = sectionDirection();

    if (auto* sphere = dynamic_cast<SphereItem*>(item)) {
        const QPointF c = referencePixel(sphere);
        const double r = window->lengthToPixels(sphere->getRadius());
        // Taller than wide under a vertical exaggeration, as the body would be drawn to scale.
        const double rv = window->sectionGeometry().depthToPixels(sphere->getRadius());
        const QRectF circle(c.x() - r, c.y() - rv, 2 * r, 2 * rv);
        itemRects[i] = isFiniteRect(circle) ? circle : kNowhere;
        if (worthDrawing(circle, view))
            painter.drawEllipse(circle);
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
        const double rv = std::fabs(window->sectionGeometry().depthToPixels(cylinder->getRadius()));
        const CylinderOutline o = cylinderOutline(theta + cylinder->getAzimuthRadians(), r);
        QRectF extent = cylinderRect(a, o, r);
        extent.setTop(a.y() - rv);
        extent.setHeight(2 * rv);
        itemRects[i] = isFiniteRect(extent) ? extent : kNowhere;
        if (worthDrawing(extent, view)) {
            const double W = o.endHalfWidth, L = o.bandLength;
            painter.translate(a);
            const auto t = [](double v) { return std::trunc(v); };
            const QRectF plusEnd(t(L / 2 - W), t(-rv), t(2 * W), t(2 * rv));
            const QRectF minusEnd(t(-W - L / 2), t(-rv), t(2 * W), t(2 * rv));
            painter.drawEllipse(o.plusFirst ? plusEnd : minusEnd);
            const double band = t(L);
            if (band > 0) {
                const double left = t(-L / 2), right = t(L / 2);
                painter.fillRect(QRectF(left, t(-rv), band, t(2 * rv + 1)), item->getColor());
                painter.drawLine(QPointF(left, t(-rv - 1)), QPointF(right, t(-rv - 1)));
                painter.drawLine(QPointF(left, t(rv)), QPointF(right, t(rv)));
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
        int minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
        // Points are reduced to whole pixels, and each pixel gets its dot once.
        std::vector<std::uint64_t> dots;
        dots.reserve(cloud->pointList().size());
        for (const Point3D& p : cloud->pointList()) {
            const int ox =
                truncatePixel(g.lengthToPixels(g.alongLineDistance(g.x1 + p.x, g.y1 + p.y)));
            const int oy = truncatePixel(g.depthToPixels(-p.z));
            minX = std::min(minX, ox);
            minY = std::min(minY, oy);
            maxX = std::max(maxX, ox);
            maxY = std::max(maxY, oy);
            dots.push_back((std::uint64_t(std::uint32_t(ox)) << 32) | std::uint32_t(oy));
        }
        if (dots.empty() || !isFinitePoint(c)) {
            itemRects[i] = kNowhere;
            return;
        }
        itemRects[i] = QRectF(c.x() + minX, c.y() + minY, maxX - minX, maxY - minY);
        if (!worthDrawing(itemRects[i], view))
            return;
        std::sort(dots.begin(), dots.end());
        dots.erase(std::unique(dots.begin(), dots.end()), dots.end());
        painter.translate(c);
        const QRectF visible = QRectF(view).translated(-c).adjusted(-3, -3, 3, 3);
        for (std::uint64_t key : dots) {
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
        if (offsets.empty() || !isFinitePoint(a) || !isFiniteRect(bounds)) {
            itemRects[i] = kNowhere;
            return;
        }
        const double width = bounds.width(), height = bounds.height();
        const double phi = theta + prism->getAzimuthRadians();
        const double d = prismFaceShift(phi, std::max(width, height));
        itemRects[i] =
            QRectF(a.x() + bounds.left() - d / 2, a.y() + bounds.top(), d + width, height);
        if (!worthDrawing(itemRects[i], view))
            return;
        painter.translate(a);
        const double plus = std::trunc(d / 2), minus = std::trunc(-d / 2);
        const double first = plusFaceFirst(phi) ? plus : minus;
        const double last = plusFaceFirst(phi) ? minus : plus;
        painter.drawPolygon(polygon.translated(first, 0), Qt::OddEvenFill);
        painter.drawPolygon(polygon.translated(last, 0), Qt::OddEvenFill);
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
    if (!isFiniteRect(r) || r == kNowhere)
        return;
    const QPointF ref = referencePixel(item);
    const double cx = r.center().x(), cy = r.center().y();
    const bool hovered = decorationsVisible && hoverFlags[i];
    QFont font = painter.font();
    if (hovered) {
        if (isFinitePoint(ref)) {
            const double rx = clampPixel(ref.x()), ry = clampPixel(ref.y());
            painter.drawLine(QPointF(rx, ry - 4), QPointF(rx, ry - 1));
            painter.drawLine(QPointF(rx, ry + 4), QPointF(rx, ry + 1));
            painter.drawLine(QPointF(rx - 4, ry), QPointF(rx - 1, ry));
            painter.drawLine(QPointF(rx + 4, ry), QPointF(rx + 1, ry));
        }
        font.setWeight(75);
        painter.setFont(font);
        painter.drawPixmap(truncatePixel(cx - 7), truncatePixel(cy - 7),
                           handleIcon(QStringLiteral(":/movearrows")));
    }
    // Only a body that shows in the drawing is named; its label goes below the handles and
    // is kept whole inside the drawing.
    const QRectF drawing = drawingRect();
    const auto* prism = dynamic_cast<const PolygonPrismItem*>(item);
    const bool marked = prism && prism->isCounterClockwise();
    if (r.normalized().adjusted(-1, -1, 1, 1).intersects(drawing)) {
        QFont plain = font;
        plain.setWeight(50);
        QFont bold = font;
        bold.setWeight(75);
        const QFontMetrics boldMetrics(bold), plainMetrics(plain);
        const QString strike = strikeLabel(item);
        // Measured in bold, so the label stays put when the body is hovered.
        double labelWidth = boldMetrics.horizontalAdvance(item->getName());
        if (!strike.isEmpty())
            labelWidth += boldMetrics.horizontalAdvance(item->getName() + QStringLiteral("  ")) -
                          boldMetrics.horizontalAdvance(item->getName()) +
                          plainMetrics.horizontalAdvance(strike);
        double labelHeight = boldMetrics.height();
        if (marked) {
            labelWidth = std::max<double>(
                labelWidth, plainMetrics.horizontalAdvance(QStringLiteral("counter-clockwise")));
            labelHeight += plainMetrics.height();
        }
        const QPointF topLeft =
            labelTopLeft(QPointF(cx, cy), QSizeF(labelWidth, labelHeight), drawing, handleSize);
        const QPointF baseline = topLeft + QPointF(0, boldMetrics.ascent());
        labelBaselines[i] = baseline;
        painter.setFont(font);
        painter.drawText(baseline, item->getName());
        drawStrikeLabel(painter, item, baseline);
        if (marked) {
            // The effect of such a prism has the opposite sign; the user must see which one
            // it is.
            painter.save();
            painter.setFont(plain);
            painter.setPen(counterClockwiseMarkColor());
            painter.drawText(baseline + QPointF(0, boldMetrics.height()),
                             QStringLiteral("counter-clockwise"));
            painter.restore();
        }
    }
    font.setWeight(50);
    painter.setFont(font);
}

QString CrossSectionScene::strikeLabel(const MassItem* item) {
    StrikeExtent extent;
    if (auto* prism = dynamic_cast<const PolygonPrismItem*>(item))
        extent = prism->getStrikeExtent();
    else if (auto* cylinder = dynamic_cast<const CylinderItem*>(item))
        extent = cylinder->getStrikeExtent();
    return strikeExtentLabel(extent);
}

QColor CrossSectionScene::counterClockwiseMarkColor() {
    return QColor(200, 0, 0);
}

// A body that ends along its strike says so after its name, in plain weight even when the
// name is bold, so the model's 2-D and finite bodies tell apart at a glance.
void CrossSectionScene::drawStrikeLabel(QPainter& painter, MassItem* item, QPointF baseline) {
    const QString label = strikeLabel(item);
    if (label.isEmpty())
        return;
    const QFontMetrics nameMetrics(painter.font());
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
    const int x = left ? 0 : width() - window->getRightMargin();
    painter.fillRect(QRect(x, 0, bandWidth, height()), kMarginColor);
}

void CrossSectionScene::drawDepthAxis(QPainter& painter) {
    const QFontMetrics metrics(painter.font());
    const int h = metrics.height();
    double interval = depthTickInterval(window->getXTickInterval(), window->getExaggeration());
    // The plain drawing keeps the distance axis's interval; a zoomed or stretched one gets
    // labels close enough to read depths off.
    if (window->isZoomed() || window->getExaggeration() != 1.0)
        interval = finerDepthInterval(interval, window->sectionGeometry().depthToPixels(1.0), 120);
    for (double z : depthTickElevations(window->getRealzoffset(), interval)) {
        QPointF p = window->sectionToPixel(window->getXmin(), z);
        // Zoomed or panned, the line's start may be anywhere; the axis keeps to the band.
        if (window->isZoomed())
            p.setX(window->getLeftMargin());
        if (!isFinitePoint(p) || p.y() < -h || p.y() > height() + h)
            continue;
        if (window->getExaggeration() != 1.0 && p.y() > height() - 2 * h - 4)
            continue; // the exaggeration note has that place

        painter.drawLine(QPointF(p.x(), p.y()), QPointF(p.x() - 4, p.y()));
        const QString label = QString::number(distanceToDisplay(z), 'g', 6);
        const int w = metrics.horizontalAdvance(label);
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
        const bool hover = withinMargin(itemRects[i], x, y, handleSize / 2);
        if (hover != hoverFlags[i]) {
            hoverFlags[i] = hover;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

std::pair<int, int> CrossSectionScene::hitTestHandles(int x, int y) {
    handleHits.assign(itemRects.size(), 0);
    handleHovered = false;
    std::pair<int, int> hit(-1, 0);
    if (!window || !document)
        return hit;
    const std::vector<MassItem*> items = document->massItems();
    const int count = static_cast<int>(std::min(items.size(), itemRects.size()));
    // Walking downward lets the lowest index win: the body listed first, drawn on top.
    for (int i = count - 1; i >= 0; --i) {
        MassItem* item = items[i];
        if (!item || !item->isVisible())
            continue;
        const QRectF& r = itemRects[i];
        const bool scalable = item->getTypeName() == QLatin1String("SphereItem") ||
                              item->getTypeName() == QLatin1String("CylinderItem");
        const double radius = scalable ? itemRadiusPixels(item) : r.width() / 2;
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
    int best = kNoDistance;
    for (PolygonPrismItem* candidate : editablePrisms()) {
        const NearestHit hit = nearestCorner(prismCornerPixels(candidate), QPoint(x, y));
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
        const NearestHit hit = nearestEdge(prismCornerPixelsExact(prism), QPointF(x, y));
        candidates.push_back({prism, hit.index, hit.distance});
    }
    return candidates;
}

// ---------------------------------------------------------------------------------------
// Mouse

bool CrossSectionScene::isListed(const MassItem* item) const {
    if (!document || !item)
        return false;
    const std::vector<MassItem*> items = document->massItems();
    return std::find(items.begin(), items.end(), item) != items.end();
}

void CrossSectionScene::startBodyDrag(int index, int kind) {
    const std::vector<MassItem*> items = document->massItems();
    dragIndex = index;
    dragKind = kind;
    pressItem = items[index];
    pressStart = pressItem->getPosition();
    pressState = pressItem->state();
    dragCentre = itemRects[index].center();
    dragGrip = referencePixel(pressItem) - dragCentre;
    beginGesture(kind == 2 ? QStringLiteral("Resize \u201c%1\u201d")
                           : QStringLiteral("Move \u201c%1\u201d"),
                 pressItem);
}

void CrossSectionScene::startVertexDrag(PolygonPrismItem* prism, int vertex,
                                        Qt::KeyboardModifiers modifiers) {
    followers.clear();
    // Alt takes the corner under the pointer away from the corners it shares.
    if (!(modifiers & Qt::AltModifier))
        for (const CornerOf& shared : sharedCorners(prism, vertex))
            followers.push_back({shared.prism, shared.index,
                                 shared.prism->vertexList().at(std::size_t(shared.index))});
    vertexDragging = true;
    vertexDragItem = prism;
    vertexDragIndex = vertex;
    pressItem = prism;
    pressStart = prism->vertexList().at(static_cast<std::size_t>(vertex));
    pressState = prism->state();
    beginGesture(followers.empty() ? QStringLiteral("Move a corner of \u201c%1\u201d")
                                   : QStringLiteral("Move a shared corner of \u201c%1\u201d"),
                 prism);
}

void CrossSectionScene::mousePressEvent(QMouseEvent* event) {
    const int x = event->pos().x(), y = event->pos().y();
    buttonDown = true;
    lastMousePosition = event->pos(); // panning measures from here even without a prior move
    pressPosition = event->pos();
    if (!window || !document)
        return;
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld)) {
        viewPanning = true;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (drawTool->isActive()) {
        if (event->button() == Qt::LeftButton)
            drawTool->addCorner(event->pos(), event->modifiers());
        return;
    }
    const auto [index, kind] = hitTestHandles(x, y);
    PolygonPrismItem* prism = nullptr;
    int vertex = 0;
    const int cornerDistance = nearestPrismVertex(x, y, prism, vertex);
    // A corner right under the pointer wins over a handle: corners dragged onto the move
    // handle, or onto each other, must still come apart.
    if (cornerDistance < kCornerFirst)
        startVertexDrag(prism, vertex, event->modifiers());
    else if (index != -1 && kind != 0)
        startBodyDrag(index, kind);
    else if (cornerDistance < 7)
        startVertexDrag(prism, vertex, event->modifiers());
    else if (x < window->getLeftMargin())
        panning = true;
    if (event->button() == Qt::LeftButton)
        pickOnPress(x, y);
    if (dragIndex != -1 || vertexDragging) {
        window->beginModelDrag();
        showDragPosition();
    }
    if ((handleHovered && !vertexDragging) || x < window->getLeftMargin())
        setCursor(Qt::ClosedHandCursor);
}

QPoint CrossSectionScene::heldPointer(QPoint pointer, Qt::KeyboardModifiers modifiers) const {
    if (!(modifiers & Qt::ShiftModifier))
        return pointer;
    return scenegeometry::heldToDominantAxis(pressPosition, pointer);
}

void CrossSectionScene::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->pos().x(), y = event->pos().y();
    if (!decorationsVisible) {
        decorationsVisible = true;
        repaint();
    }
    if (!window || !document)
        return;
    // A release that never reached the scene (taken by a popup, or outside the window) must
    // not leave the body glued to a pointer whose buttons are all up.
    if (buttonDown && event->buttons() == Qt::NoButton)
        endDrag();
    if (drawTool->isActive() && !viewPanning) {
        drawTool->follow(event->pos(), event->modifiers());
        lastMousePosition = event->pos();
        return;
    }
    if (buttonDown) {
        const QPoint pointer = heldPointer(event->pos(), event->modifiers());
        const QPointF way = pointer - pressPosition;
        if (vertexDragging) {
            dragCorner(pointer, way, event->modifiers());
        } else if (dragIndex != -1 && dragKind == 1) {
            window->moveMassItemBy(pressItem, pressStart, way);
        } else if (dragIndex != -1 && dragKind == 2) {
            window->updateMassItemFromPosition(dragIndex, x - dragCentre.x());
        }
        if (dragIndex != -1 || vertexDragging)
            showDragPosition();
    }
    if (viewPanning)
        window->panView(QPointF(event->pos() - lastMousePosition));
    if (panning) {
        const double shift = window->sectionGeometry().pixelsToDepth(y - lastMousePosition.y());
        if (std::isfinite(shift))
            window->setRealzoffset(window->getRealzoffset() + shift);
    }
    const bool wasHandleHovered = handleHovered;
    hitTestHandles(x, y);
    if (!buttonDown && !spaceHeld)
        updateCursorAfterMove(x, wasHandleHovered);
    lastMousePosition = QPoint(x, y);
    updateHover(x, y);
}

void CrossSectionScene::updateCursorAfterMove(int x, bool wasHandleHovered) {
    const int band = window->getLeftMargin();
    const bool inBand = x < band;
    const bool wasInBand = lastMousePosition.x() < band;
    if (handleHovered || (inBand && !wasInBand))
        setCursor(Qt::OpenHandCursor);
    else if ((!inBand && wasInBand) || wasHandleHovered)
        setCursor(Qt::ArrowCursor);
}

// The dragged handle's place in display units, so that a body can be set to a round number
// by eye; as many decimals as one pixel is worth.
void CrossSectionScene::showDragPosition() const {
    if (!document || !window || !isListed(pressItem))
        return;
    const SectionGeometry g = window->sectionGeometry();
    const double pixel = std::fabs(distanceToDisplay(g.pixelsToLength(1.0)));
    const int decimals = std::isfinite(pixel) && pixel > 0
                             ? std::clamp(int(std::ceil(-std::log10(pixel))), 0, 6)
                             : 2;
    const QString unit = distanceUnitLabel();
    const auto number = [decimals](double metres) {
        return QString::number(distanceToDisplay(metres), 'f', decimals);
    };
    const QString name = ProjectDocument::displayName(pressItem);
    QString text;
    if (vertexDragging && vertexDragIndex >= 0 &&
        vertexDragIndex < static_cast<int>(vertexDragItem->vertexList().size())) {
        const Point3D axis = vertexDragItem->getPosition();
        const Point3D corner = vertexDragItem->vertexList()[vertexDragIndex];
        const double s =
            g.alongLineDistance(axis.x, axis.y) + orientationSign(vertexDragItem) * corner.x;
        text = QStringLiteral("Corner %1 of \u201c%2\u201d: %3 %5 along the line, elevation %4 %5")
                   .arg(vertexDragIndex + 1)
                   .arg(name, number(s), number(axis.z + corner.y), unit);
    } else if (dragKind == 2) {
        double radius = 0.0;
        if (auto* sphere = dynamic_cast<const SphereItem*>(pressItem))
            radius = sphere->getRadius();
        else if (auto* cylinder = dynamic_cast<const CylinderItem*>(pressItem))
            radius = cylinder->getRadius();
        text = QStringLiteral("Radius of \u201c%1\u201d: %2 %3").arg(name, number(radius), unit);
    } else if (dragKind == 1) {
        const Point3D p = pressItem->getPosition();
        text = QStringLiteral("\u201c%1\u201d: %2 %4 along the line, elevation %3 %4")
                   .arg(name, number(g.alongLineDistance(p.x, p.y)), number(p.z), unit);
    }
    const QString snapped = snapText();
    if (!snapped.isEmpty())
        text += QStringLiteral(" \u2013 on ") + snapped;
    if (services)
        services->showDragPosition(text);
}

void CrossSectionScene::beginGesture(const QString& text, const MassItem* item) {
    if (gestureOpen || !document)
        return;
    document->beginGesture(text.arg(ProjectDocument::displayName(item)));
    gestureOpen = true;
}

void CrossSectionScene::endDrag() {
    const bool editing = dragIndex != -1 || vertexDragging;
    if (window && editing)
        window->endModelDrag();
    if (gestureOpen && document)
        document->endGesture();
    if (editing && services)
        services->showDragPosition(QString());
    gestureOpen = false;
    buttonDown = false;
    vertexDragging = false;
    panning = false;
    viewPanning = false;
    dragIndex = -1;
    dragKind = 0;
    vertexDragItem = nullptr;
    pressItem = nullptr;
    followers.clear();
    if (snapMark.kind != snapping::Snap::Kind::none) {
        snapMark = SnapPlace();
        update();
    }
}

bool CrossSectionScene::cancelDrag() {
    if (!buttonDown || (dragIndex == -1 && !vertexDragging))
        return false;
    // The document puts back all the drag changed, values that followed it included, inside
    // the drag's own step, which thereby changes nothing and is dropped.
    if (gestureOpen && document) {
        document->cancelGesture();
        gestureOpen = false;
    } else if (isListed(pressItem)) {
        pressItem->setState(pressState);
    }
    endDrag();
    setCursor(Qt::ArrowCursor);
    return true;
}

void CrossSectionScene::mouseReleaseEvent(QMouseEvent* event) {
    endDrag();
    if (drawTool->isActive() && !spaceHeld) {
        setCursor(Qt::CrossCursor);
        return;
    }
    const int band = window ? window->getLeftMargin() : 0;
    if (spaceHeld)
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(handleHovered || event->pos().x() < band ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// A double click on an edge of an editable prism puts a corner there; anywhere else it is a
// press like any other.
void CrossSectionScene::mouseDoubleClickEvent(QMouseEvent* event) {
    const int x = event->pos().x(), y = event->pos().y();
    if (drawTool->isActive() && event->button() == Qt::LeftButton && !spaceHeld) {
        // The press before it placed this corner already; one placed here is then no new one.
        drawTool->addCorner(event->pos(), event->modifiers());
        drawTool->close();
        return;
    }
    if (event->button() == Qt::LeftButton && !spaceHeld && window && document) {
        PolygonPrismItem* prism = nullptr;
        int vertex = 0;
        if (nearestPrismVertex(x, y, prism, vertex) >= kCornerFirst) {
            PrismCandidate best;
            for (const PrismCandidate& c : edgeCandidates(x, y))
                if (c.distance < best.distance)
                    best = c;
            if (best.prism && best.distance < 10 &&
                window->insertCornerAt(best.prism, best.index, event->pos())) {
                buttonDown = true; // the release that follows ends it
                return;
            }
        }
    }
    mousePressEvent(event);
}

void CrossSectionScene::wheelEvent(QWheelEvent* event) {
    const int eighths = event->angleDelta().y();
    if (!window || eighths == 0) {
        event->ignore();
        return;
    }
    window->zoomView(event->position(), std::pow(kZoomStep, eighths / 120.0));
    event->accept();
}

// About the pointer when it is over the drawing, else about the drawing's centre.
void CrossSectionScene::zoomAtPointer(double factor) {
    const QRectF drawing = drawingRect();
    const QPointF at = drawing.contains(lastMousePosition) && underMouse()
                           ? QPointF(lastMousePosition)
                           : drawing.center();
    window->zoomView(at, factor);
}

void CrossSectionScene::keyPressEvent(QKeyEvent* event) {
    if (!window) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (drawingKey(event) || actOnSelection(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAtPointer(kZoomStep);
        break;
    case Qt::Key_Minus:
        zoomAtPointer(1.0 / kZoomStep);
        break;
    case Qt::Key_Home:
        window->showEverything();
        break;
    case Qt::Key_Escape:
        if (!cancelDrag()) {
            QWidget::keyPressEvent(event);
            return;
        }
        break;
    case Qt::Key_Space:
        if (!event->isAutoRepeat()) {
            spaceHeld = true;
            if (!buttonDown)
                setCursor(Qt::OpenHandCursor);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CrossSectionScene::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld = false;
        if (!buttonDown)
            setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CrossSectionScene::focusOutEvent(QFocusEvent* event) {
    spaceHeld = false; // its release goes elsewhere
    QWidget::focusOutEvent(event);
}
