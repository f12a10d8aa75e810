// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/plan/planview.h"

#include "core/document/projectdocument.h"
#include "core/document/wellstore.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/displayunits.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/observations/offsettype.h"
#include "core/observations/wells.h"
#include "core/section/axisticks.h"
#include "core/section/planfootprint.h"
#include "gui/crosssection/crosssection.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Pixels left around the fitted extent in showEverything; the scale bar also starts this far from
// the left edge.
constexpr int kMargin = 30;
// Each wheel notch or +/− key press multiplies or divides `scale` (map units per pixel) by this
// factor.
constexpr double kZoomStep = 1.25;
// The legend's parts, in pixels: its colour bar, the room around it, its font.
constexpr int kBarWidth = 14;
constexpr int kLegendPad = 6;
constexpr int kLegendFont = 10;
// Two text lines are reserved for each legend title, matching legendTitle's "name\nresidual,
// unit".
constexpr int kTitleLines = 2;
// Bounds on the colour bar height: each legend's share of the height is clamped into this range.
constexpr int kMinBar = 24;
constexpr int kMaxBar = 200;

// Blue for stations the model overshoots, red for those it leaves short, white for a fit.
QColor residualColour(double residual, double limit) {
    // A residual that is not a number, because there is no measurement or no modeled value, is
    // drawn grey.
    if (!std::isfinite(residual))
        return QColor(150, 150, 150);
    // t is the residual as a fraction of the limit, clamped to [−1, 1], and a limit of 0 gives
    // white. For example, residual 0.5 with limit 2 gives t 0.25 and the colour (241, 199, 199);
    // residual −2 gives t −1 and the colour (30, 80, 200).
    const double t = limit > 0.0 ? std::clamp(residual / limit, -1.0, 1.0) : 0.0;
    // Linear interpolation from `from` toward `to`, rounded to the nearest whole channel value.
    const auto mix = [](int from, int to, double s) {
        return int(std::lround(from + (to - from) * s));
    };
    if (t >= 0)
        return QColor(mix(255, 200, t), mix(255, 30, t), mix(255, 30, t));
    return QColor(mix(255, 30, -t), mix(255, 80, -t), mix(255, 200, -t));
}

QString number(double value) {
    return QString::number(value, 'g', 6);
}

// Three digits tell colours apart; more would only widen the legend.
QString scaleNumber(double value) {
    return QString::number(value, 'g', 3);
}

// The font is taken by value, so the widget's own font is not changed.
QFont legendFont(QFont font) {
    font.setPixelSize(kLegendFont);
    return font;
}

QString legendTitle(FieldKind field) {
    return QStringLiteral("%1\nresidual, %2").arg(fieldName(field), fieldUnitLabel(field));
}
} // namespace

PlanView::PlanView(ProjectDocument* document, SectionList sections, QWidget* parent)
    : QWidget(parent), document(document), sections(std::move(sections)) {
    setWindowTitle(QStringLiteral("Plan view"));
    setMinimumSize(300, 240);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    if (document) {
        // Changes to the document's content, its wells, or any modification trigger a repaint.
        connect(document, &ProjectDocument::contentChanged, this, qOverload<>(&QWidget::update));
        connect(&WellStore::of(*document), &WellStore::changed, this,
                qOverload<>(&QWidget::update));
        connect(document, &ProjectDocument::modified, this, qOverload<>(&QWidget::update));
    }
    followSections();
}

// This runs on every paint. Qt::UniqueConnection keeps repeated calls from adding a second
// connection to sections that are already followed.
void PlanView::followSections() {
    if (!sections)
        return;
    // `sections` is called to get the current list, so sections opened after construction are
    // included.
    for (CrossSection* cs : sections())
        connect(cs, &CrossSection::lineChanged, this, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
}

// Map y grows upward and pixel y grows downward, hence the minus sign. For example, with a frame
// 400 wide, centre x 1000 and scale 2, map x 1100 maps to 200 + 50 = 250.
QPointF PlanView::mapToPixel(QPointF map) const {
    const QRect frame = mapFrame();
    return QPointF(frame.width() / 2.0 + (map.x() - centre.x()) / scale,
                   frame.height() / 2.0 - (map.y() - centre.y()) / scale);
}

// This is the exact inverse of mapToPixel, so mapping a point to pixels and back returns the same
// point.
QPointF PlanView::pixelToMap(QPointF pixel) const {
    const QRect frame = mapFrame();
    return QPointF(centre.x() + (pixel.x() - frame.width() / 2.0) * scale,
                   centre.y() - (pixel.y() - frame.height() / 2.0) * scale);
}

// Fields come out in the order gravity, gradient, magnetic. Each appears once, and only when some
// set of that field has at least one point.
std::vector<FieldKind> PlanView::shownFields() const {
    std::vector<FieldKind> fields;
    if (!document)
        return fields;
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic})
        for (const StationSet* set : document->stationSets())
            if (set->getField() == field && !set->pointList().empty()) {
                fields.push_back(field);
                break;
            }
    return fields;
}

// Wide enough for the widest label a scale can carry, so that the map does not shift as the
// residuals change.
int PlanView::legendStripWidth() const {
    const std::vector<FieldKind> fields = shownFields();
    if (fields.empty())
        return 0;
    const QFontMetrics metrics(legendFont(font()));
    // The sample text stands in for the widest signed number scaleNumber can print; the bar and a
    // 3-pixel gap are added to its width.
    int widest = kBarWidth + 3 + metrics.horizontalAdvance(QStringLiteral("\u2212-8.88e-888"));
    for (FieldKind field : fields)
        for (const QString& line : legendTitle(field).split('\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    // A small window keeps most of its width for the map; the titles wrap then.
    return std::min(widest + 3 * kLegendPad, std::max(60, width() / 3));
}

QRect PlanView::mapFrame() const {
    // The frame is never narrower than 1 pixel, even when the legend strip takes the whole widget.
    return QRect(0, 0, std::max(1, width() - legendStripWidth()), height());
}

std::vector<PlanView::Legend> PlanView::legends() const {
    const std::vector<FieldKind> fields = shownFields();
    std::vector<Legend> list;
    if (fields.empty())
        return list;
    // The legend strip starts on the first column to the right of the map frame.
    const int stripLeft = mapFrame().right() + 1;
    const int line = QFontMetrics(legendFont(font())).lineSpacing();
    const int titleHeight = kTitleLines * line + 4;
    // The height is shared evenly between legends, and the bar gets what is left after the title
    // and padding. For example, a height of 480, two fields and line spacing 12 give each = 237, a
    // title height of 28, and a bar of clamp(237−28−12) = 197.
    const int each = (height() - kLegendPad) / static_cast<int>(fields.size());
    const int bar = std::clamp(each - titleHeight - 2 * kLegendPad, kMinBar, kMaxBar);
    int top = kLegendPad;
    for (FieldKind field : fields) {
        Legend legend;
        legend.field = field;
        legend.title = legendTitle(field);
        legend.bar = QRect(stripLeft + kLegendPad, top + titleHeight, kBarWidth, bar);
        legend.frame = QRect(stripLeft, top, width() - stripLeft, titleHeight + bar + kLegendPad);
        list.push_back(legend);
        // The next legend starts below this bar plus two paddings.
        top += titleHeight + bar + 2 * kLegendPad;
    }
    return list;
}

void PlanView::showEverything() {
    // Setting `fitted` stops paintEvent from refitting on later paints, so the user's zoom and pan
    // are kept.
    fitted = true;
    double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
    // Points that are not finite are skipped so they cannot stretch the extent.
    const auto take = [&](QPointF p) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    };
    for (const Station& s : stations())
        take(s.map);
    for (const CrossSection* cs : sections ? sections() : std::vector<CrossSection*>()) {
        take(QPointF(cs->getX1(), cs->getY1()));
        take(QPointF(cs->getX2(), cs->getY2()));
    }
    if (document) {
        for (const MassItem* item : document->massItems())
            take(QPointF(item->getPosition().x, item->getPosition().y));
        if (const WellStore* store = WellStore::find(document))
            for (const Well& well : store->wells())
                take(QPointF(well.x, well.y));
    }
    // With no finite point at all, the view falls back to the origin at 10 map units per pixel.
    if (!std::isfinite(left)) {
        centre = QPointF();
        scale = 10.0;
        update();
        return;
    }
    centre = QPointF((left + right) / 2, (bottom + top) / 2);
    const QRect frame = mapFrame();
    // The margin is taken off each side, with at least 1 left so the divisions below cannot divide
    // by zero.
    const double w = std::max(1, frame.width() - 2 * kMargin);
    const double h = std::max(1, frame.height() - 2 * kMargin);
    // The larger ratio is used so both extents fit. The 1e−3 floor keeps a single point, whose
    // extent is zero, at a finite scale. For example, a 600×400 frame gives 540×340; extents of
    // 2000 and 500 give 3.70 and 1.47, so the scale is 3.70.
    scale = std::max({(right - left) / w, (top - bottom) / h, 1e-3});
    update();
}

// The list is rebuilt from the document on every call, including on every paint and tooltip.
std::vector<PlanView::Station> PlanView::stations() const {
    std::vector<Station> list;
    if (!document)
        return list;
    for (const StationSet* set : document->stationSets()) {
        const std::vector<Point3D>& points = set->pointList();
        const std::vector<double>& measured = set->empiricalList();
        const std::vector<double> modeled = set->getModeledGravities();
        for (std::size_t i = 0; i < points.size(); ++i) {
            Station s;
            s.map = QPointF(points[i].x, points[i].y);
            s.set = set->getName();
            s.field = set->getField();
            s.index = static_cast<int>(i);
            s.z = points[i].z;
            // A missing measurement becomes NODATA_VALUE, and a missing modeled value becomes NaN.
            s.measured = i < measured.size() ? measured[i] : NODATA_VALUE;
            s.modeled = i < modeled.size() ? modeled[i] : NAN;
            // The residual is measured minus modeled in display units, so a positive residual
            // means the model falls short. A NaN modeled value carries through to a NaN residual.
            s.residual = s.measured == NODATA_VALUE ? NAN
                                                    : fieldToDisplay(s.field, s.measured) -
                                                          fieldToDisplay(s.field, s.modeled);
            list.push_back(s);
        }
    }
    return list;
}

double PlanView::residualLimit(FieldKind field) const {
    return limitOf(stations(), field);
}

double PlanView::limitOf(const std::vector<Station>& list, FieldKind field) {
    std::vector<double> sizes;
    for (const Station& s : list)
        if (s.field == field && std::isfinite(s.residual))
            sizes.push_back(std::abs(s.residual));
    if (sizes.empty())
        return 0.0;
    // A few wild stations must not wash out the rest: the scale ends at the 95th percentile.
    const std::size_t k = std::min(sizes.size() - 1, sizes.size() * 95 / 100);
    // nth_element only partly reorders the local copy, which is enough to place the k-th value.
    std::nth_element(sizes.begin(), sizes.begin() + k, sizes.end());
    return sizes[k];
}

void PlanView::paintEvent(QPaintEvent*) {
    // The fit is done at the first paint, when the widget already has its real size.
    if (!fitted)
        showEverything();
    // Reconnecting here picks up sections opened since the last paint.
    followSections();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // One station list per paint is shared by drawStations and drawLegends, so the dots and the
    // legends use the same limits.
    const std::vector<Station> list = stations();
    const QRect frame = mapFrame();
    painter.save();
    // Clipping keeps map drawing out of the legend strip.
    painter.setClipRect(frame);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawBodies(painter);
    drawSections(painter);
    drawStations(painter, list);
    drawWells(painter);
    drawScaleBar(painter);
    painter.restore();
    // The separator line is drawn only when a legend strip takes some width.
    if (frame.width() < width()) {
        painter.setPen(QColor(160, 160, 160));
        painter.drawLine(frame.topRight(), frame.bottomRight());
    }
    drawLegends(painter, list);
}

void PlanView::drawStations(QPainter& painter, const std::vector<Station>& list) {
    std::array<double, 3> limits{};
    for (FieldKind field : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic})
        limits[static_cast<std::size_t>(field)] = limitOf(list, field);
    painter.save();
    painter.setPen(QPen(QColor(60, 60, 60), 0.5));
    // The 4-pixel allowance lets dots that straddle the frame edge still be drawn in part.
    const QRect reach = mapFrame().adjusted(-4, -4, 4, 4);
    for (const Station& s : list) {
        const QPointF p = mapToPixel(s.map);
        if (!reach.contains(p.toPoint()))
            continue;
        painter.setBrush(residualColour(s.residual, limits[static_cast<std::size_t>(s.field)]));
        painter.drawEllipse(p, 3.5, 3.5);
    }
    painter.restore();
}

void PlanView::drawBodies(QPainter& painter) {
    if (!document)
        return;
    painter.save();
    // A map distance 10,000 times the widget's larger side in pixels, passed to strikeFootprint.
    // It grows as the view zooms out.
    const double farAway = 1e4 * std::max(width(), height()) * scale;
    for (const MassItem* item : document->massItems()) {
        if (!item->isVisible())
            continue;
        QColor fill = item->getColor();
        fill.setAlpha(110);
        painter.setPen(QPen(item->getColor().darker(150), 1.5));
        painter.setBrush(fill);
        const Point3D p = item->getPosition();
        const QPointF axis(p.x, p.y);
        if (auto* sphere = dynamic_cast<const SphereItem*>(item)) {
            // The sphere radius is converted to pixels and kept at no less than 2, so small
            // spheres stay visible.
            const double r = sphere->getRadius() / scale;
            painter.drawEllipse(mapToPixel(axis), std::max(r, 2.0), std::max(r, 2.0));
            continue;
        }
        // Clouds are marked by an X of 10 pixels at their position.
        if (dynamic_cast<const CloudItem*>(item)) {
            const QPointF c = mapToPixel(axis);
            painter.drawLine(c - QPointF(5, 5), c + QPointF(5, 5));
            painter.drawLine(c - QPointF(5, -5), c + QPointF(5, -5));
            continue;
        }
        StrikeBody body;
        body.axis = axis;
        // A prism's across-strike span runs from the smallest to the largest vertex x. A prism
        // without vertices is skipped.
        if (auto* prism = dynamic_cast<const PolygonPrismItem*>(item)) {
            body.azimuthDegrees = prism->getAzimuth();
            body.extent = prism->getStrikeExtent();
            const auto& corners = prism->vertexList();
            if (corners.empty())
                continue;
            const auto [low, high] =
                std::minmax_element(corners.begin(), corners.end(),
                                    [](const Point3D& a, const Point3D& b) { return a.x < b.x; });
            body.acrossLow = low->x;
            body.acrossHigh = high->x;
        } else if (auto* cylinder = dynamic_cast<const CylinderItem*>(item)) {
            body.azimuthDegrees = cylinder->getAzimuth();
            body.extent = cylinder->getStrikeExtent();
            body.acrossLow = -cylinder->getRadius();
            body.acrossHigh = cylinder->getRadius();
        } else {
            // Mass items of any other type are not drawn on the plan.
            continue;
        }
        const std::vector<QPointF> footprint = strikeFootprint(body, farAway);
        QPolygonF shape;
        for (const QPointF& corner : footprint)
            shape << mapToPixel(corner);
        // A footprint of two points is drawn as a dashed line; any other footprint is drawn as a
        // filled polygon.
        if (footprint.size() == 2) {
            painter.setPen(QPen(item->getColor().darker(150), 2, Qt::DashLine));
            painter.drawLine(shape[0], shape[1]);
        } else {
            painter.drawPolygon(shape);
        }
    }
    painter.restore();
}

void PlanView::drawSections(QPainter& painter) {
    if (!sections)
        return;
    painter.save();
    for (const CrossSection* cs : sections()) {
        const QPointF a = mapToPixel(QPointF(cs->getX1(), cs->getY1()));
        const QPointF b = mapToPixel(QPointF(cs->getX2(), cs->getY2()));
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.drawLine(a, b);
        // The arrow at the end: the way along-line distances grow.
        const QPointF u = lineDirection(a, b);
        // n is u turned a quarter turn, so the two back corners of the arrowhead sit on either
        // side of the line.
        const QPointF n(-u.y(), u.x());
        painter.setBrush(QColor(40, 40, 40));
        painter.drawPolygon(QPolygonF({b, b - u * 12 + n * 5, b - u * 12 - n * 5}));
        painter.drawText(a + QPointF(4, -6), cs->titleText());
    }
    painter.restore();
}

void PlanView::drawWells(QPainter& painter) {
    // Without a store there is nothing to draw.
    const WellStore* store = WellStore::find(document);
    if (!store)
        return;
    painter.save();
    painter.setPen(QPen(QColor(20, 60, 140), 1.5));
    painter.setBrush(Qt::white);
    for (const Well& well : store->wells()) {
        const QPointF p = mapToPixel(QPointF(well.x, well.y));
        painter.drawEllipse(p, 4, 4);
        painter.drawLine(p - QPointF(6, 0), p + QPointF(6, 0));
        painter.drawLine(p - QPointF(0, 6), p + QPointF(0, 6));
        painter.drawText(p + QPointF(7, -5), well.name);
    }
    painter.restore();
}

void PlanView::drawLegends(QPainter& painter, const std::vector<Station>& list) {
    painter.save();
    painter.setFont(legendFont(font()));
    for (const Legend& legend : legends()) {
        const QRect& bar = legend.bar;
        const double limit = limitOf(list, legend.field);
        // Each pixel row gets its own colour: t runs from +1 on the top row to −1 on the bottom
        // row. For example, a 100-pixel bar has t = 1 at y 0 and t = −1 at y 99. max(1, …) keeps a
        // 1-pixel bar from dividing by zero.
        for (int y = 0; y < bar.height(); ++y) {
            const double t = 1.0 - 2.0 * y / std::max(1, bar.height() - 1);
            painter.setPen(residualColour(t * limit, limit));
            painter.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
        }
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bar);
        const int x = bar.right() + 3;
        // The labels mark the top (+limit), the middle (0) and the bottom (−limit) of the bar.
        painter.drawText(QPoint(x, bar.top() + 8), QStringLiteral("+") + scaleNumber(limit));
        painter.drawText(QPoint(x, bar.center().y() + 4), QStringLiteral("0"));
        painter.drawText(QPoint(x, bar.bottom()), QStringLiteral("\u2212") + scaleNumber(limit));
        // The title fills the space above the bar, aligned to the bottom and wrapped when the
        // strip is narrow.
        painter.drawText(QRect(legend.frame.left() + kLegendPad, legend.frame.top(),
                               legend.frame.width() - kLegendPad, bar.top() - legend.frame.top()),
                         Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, legend.title);
    }
    painter.restore();
}

// A length of the map as a bar at the foot, so that distances can be judged by eye.
void PlanView::drawScaleBar(QPainter& painter) {
    // About 120 pixels' worth of map length is rounded by roundScaleLength. The pixel length is
    // then recomputed so the bar matches the rounded value exactly.
    const double metres = roundScaleLength(120 * scale);
    const double pixels = metres / scale;
    const QPointF start(kMargin, mapFrame().height() - 12);
    painter.save();
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(start, start + QPointF(pixels, 0));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(
        start + QPointF(0, -5),
        QStringLiteral("%1 %2").arg(number(distanceToDisplay(metres)), distanceUnitLabel()));
    painter.restore();
}

CrossSection* PlanView::sectionAt(QPointF pixel) const {
    // What lies under the legends is not shown, so it cannot be chosen either.
    if (!sections || !QRectF(mapFrame()).contains(pixel))
        return nullptr;
    CrossSection* nearest = nullptr;
    // Only sections within kReach pixels count. With `<=`, a later section at the same distance
    // wins the tie.
    double best = kReach;
    for (CrossSection* cs : sections()) {
        const double d = distanceToSegment(pixel, mapToPixel(QPointF(cs->getX1(), cs->getY1())),
                                           mapToPixel(QPointF(cs->getX2(), cs->getY2())));
        if (d <= best) {
            best = d;
            nearest = cs;
        }
    }
    return nearest;
}

QString PlanView::stationText(QPointF pixel) const {
    // The nearest station within kReach pixels wins, and a later station at the same distance
    // replaces an earlier one.
    double best = kReach;
    QString text;
    if (!QRectF(mapFrame()).contains(pixel))
        return text;
    for (const Station& s : stations()) {
        const QPointF p = mapToPixel(s.map);
        const double d = std::hypot(p.x() - pixel.x(), p.y() - pixel.y());
        if (d > best)
            continue;
        best = d;
        const QString unit = fieldUnitLabel(s.field);
        const QString measured = s.measured == NODATA_VALUE
                                     ? QStringLiteral("none")
                                     : number(fieldToDisplay(s.field, s.measured)) + ' ' + unit;
        // The station number is shown counting from 1, so index 0 reads as "station 1".
        text = QStringLiteral("%1, station %2\nx %3, y %4, z %5 %6\nmeasured %7\nmodeled %8 "
                              "%9\nresidual %10")
                   .arg(s.set)
                   .arg(s.index + 1)
                   .arg(number(distanceToDisplay(s.map.x())), number(distanceToDisplay(s.map.y())),
                        number(distanceToDisplay(s.z)), distanceUnitLabel(), measured,
                        number(fieldToDisplay(s.field, s.modeled)), unit,
                        std::isfinite(s.residual) ? number(s.residual) + ' ' + unit
                                                  : QStringLiteral("none"));
    }
    return text;
}

void PlanView::wheelEvent(QWheelEvent* event) {
    // Scrolling up shrinks `scale`, which zooms in; scrolling down zooms out.
    const double factor = event->angleDelta().y() > 0 ? 1.0 / kZoomStep : kZoomStep;
    const QPointF pointer = event->position();
    // Shifting the centre by the change in the map point under the pointer keeps that point fixed
    // during the zoom.
    const QPointF before = pixelToMap(pointer);
    scale = std::clamp(scale * factor, 1e-4, 1e7);
    centre += before - pixelToMap(pointer);
    update();
    event->accept();
}

void PlanView::mousePressEvent(QMouseEvent* event) {
    pressPixel = event->pos();
    pressCentre = centre;
    dragging = false;
}

void PlanView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint way = event->pos() - pressPixel;
    // Movement under 4 pixels (Manhattan length) is still a click and does not start a drag.
    if (!dragging && way.manhattanLength() < 4)
        return;
    dragging = true;
    setCursor(Qt::ClosedHandCursor);
    // The map follows the pointer: x takes the opposite sign because map x grows with pixel x, and
    // y takes the same sign because the y axis is flipped.
    centre = pressCentre + QPointF(-way.x() * scale, way.y() * scale);
    update();
}

void PlanView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing after a drag does not also pick a section.
    if (dragging) {
        dragging = false;
        unsetCursor();
        return;
    }
    if (CrossSection* cs = sectionAt(event->pos()))
        emit sectionChosen(cs);
}

void PlanView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Home) {
        showEverything();
        return;
    }
    if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus) {
        // The keys zoom about the view's centre, unlike the wheel, which zooms about the pointer.
        scale *= event->key() == Qt::Key_Plus ? 1.0 / kZoomStep : kZoomStep;
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tooltip events are handled here and true is returned, so QWidget does not process them again.
bool PlanView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = stationText(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, this);
    return true;
}

PlanView* showPlanView(QMdiArea& workspace, ProjectDocument& document,
                       PlanView::SectionList sections) {
    // A workspace keeps a single plan view: an existing one is restored and activated instead of
    // opening a second.
    for (QMdiSubWindow* window : workspace.subWindowList())
        if (auto* plan = qobject_cast<PlanView*>(window->widget())) {
            window->showNormal();
            workspace.setActiveSubWindow(window);
            return plan;
        }
    auto* plan = new PlanView(&document, std::move(sections));
    QMdiSubWindow* window = workspace.addSubWindow(plan);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(640, 480);
    // A new section window is activated as it opens; the plan draws its line from then on.
    QObject::connect(&workspace, &QMdiArea::subWindowActivated, plan, [plan] {
        plan->followSections();
        plan->update();
    });
    QObject::connect(plan, &PlanView::sectionChosen, &workspace,
                     [&workspace](CrossSection* section) {
                         // A chosen section is activated only when its container is a sub-window
                         // of this workspace.
                         auto* sub = qobject_cast<QMdiSubWindow*>(section->getContainerWindow());
                         if (!sub || !workspace.subWindowList().contains(sub))
                             return;
                         sub->showNormal();
                         workspace.setActiveSubWindow(sub);
                     });
    window->show();
    return plan;
}
