// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/profilegraph.h"

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "core/section/axisticks.h"
#include "core/section/polylinethinner.h"
#include "core/section/profilemapping.h"
#include "gui/crosssection/profilecolors.h"
#include "gui/observations/observationset.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Pixels farther out than this are never handed to the painter as integers.
constexpr double kPixelLimit = 1.0e6;
// How far (pixels) a drawn curve may pass from a value it stands for: a tenth of a pixel changes
// no more than the shade of the curve's antialiased edge.
constexpr double kStraightPixels = 0.1;
// Pointer distance (pixels) under which a mark counts as pointed at.
constexpr double kNearPixels = 6.0;
const QColor kReadoutFill(253, 255, 211);
// Closest spacing of y labels (pixels) an automatic axis accepts before it takes a wider step.
constexpr double kLabelPixels = 18.0;
// Under the plot: the x tick labels (3 pixels down, 12 high), then the distance axis's title.
constexpr int kBottomMarginWithTitle = 30;
constexpr int kBottomMarginWithoutTitle = 17;

QPen solidPen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QPen dashedPen(const QColor& color, double width, Qt::PenStyle style) {
    return QPen(color, width, style, Qt::FlatCap, Qt::RoundJoin);
}

// Equal, or both not a number: an axis left at NaN must not repaint the background forever.
bool sameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool isDrawable(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < kPixelLimit &&
           std::fabs(p.y()) < kPixelLimit;
}

bool inside(QPointF p, const QRectF& r) {
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

QString general6(double value) {
    return QString::number(value, 'g', 6);
}

QString valueText(FieldKind field, double si) {
    return QStringLiteral("%1 %2").arg(general6(fieldToDisplay(field, si)), fieldUnitLabel(field));
}

QStringList labelsFor(const std::vector<double>& displayValues, double displayInterval) {
    const AxisLabelFormat format = axisLabelFormat(displayValues, displayInterval);
    QStringList labels;
    for (double v : displayValues)
        labels << axisLabel(v, format);
    return labels;
}

} // namespace

ProfileGraph::ProfileGraph(QWidget* parent) : QWidget(parent) {
    // Every paint covers the whole widget; clearing it first would only cost time in a drag.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    xTickInterval = 10.0;
}

// A drag hands over the same distances at every step; only new ones repaint the background.
void ProfileGraph::setModeledData(const std::vector<double>& distances,
                                  std::vector<double> values) {
    if (distances != xs) {
        xs = distances;
        ++distancesVersion;
        dataChanged();
    }
    modeled = std::move(values);
    modeledStations.stale = true;
    update();
}

void ProfileGraph::setEmpiricalData(const std::vector<double>& values) {
    if (values != empirical) {
        empirical = values;
        dataChanged();
    }
    update();
}

void ProfileGraph::dataChanged() {
    ++dataVersion;
}

void ProfileGraph::setXRange(double newXmin, double newXmax) {
    xmin = newXmin;
    xmax = newXmax;
    xTickInterval = xTickIntervalFor(xmin, xmax);
    update();
}

void ProfileGraph::setYRange(double newYlow, double newYhigh) {
    ylow = newYlow;
    yhigh = newYhigh;
    update();
}

void ProfileGraph::setAutomaticYAxis(bool automatic) {
    automaticYAxis = automatic;
    update();
}

void ProfileGraph::setAnchorStation(int station) {
    anchorStation = station;
    update();
}

void ProfileGraph::setPictureMode(bool on) {
    if (pictureMode == on)
        return;
    pictureMode = on;
    dataChanged();
    update();
}

void ProfileGraph::setGhostCurve(std::vector<double> values) {
    ghost = std::move(values);
    ghostStations.stale = true;
    dataChanged();
    update();
}

void ProfileGraph::clearGhostCurve() {
    ghost.clear();
    ghostStations.stale = true;
    dataChanged();
    update();
}

void ProfileGraph::setRegionalCurve(std::vector<double> values) {
    // It moves with the offset at every drag step, so it is painted over the kept background.
    if (values == regional)
        return;
    regional = std::move(values);
    regionalStations.stale = true;
    update();
}

void ProfileGraph::setPinnedCurve(std::vector<double> values) {
    pinned = std::move(values);
    pinnedStations.stale = true;
    dataChanged();
    update();
}

void ProfileGraph::clearPinnedCurve() {
    pinned.clear();
    pinnedStations.stale = true;
    dataChanged();
    update();
}

void ProfileGraph::setDistanceTitleShown(bool shown) {
    if (distanceTitleShown == shown)
        return;
    distanceTitleShown = shown;
    // Tick labels alone need only their own line under the axis.
    bottomMargin = shown ? kBottomMarginWithTitle : kBottomMarginWithoutTitle;
    dataChanged();
    update();
}

void ProfileGraph::setEmptyText(const QString& text) {
    emptyText = text;
    update();
}

YRange ProfileGraph::shownYRange() const {
    return automaticYAxis ? paddedYRange(ylow, yhigh) : ::shownYRange(ylow, yhigh);
}

double ProfileGraph::shownYTickInterval() const {
    const YRange shown = shownYRange();
    if (!automaticYAxis)
        return usableYTickInterval(shown.low, shown.high, yTickInterval);
    // Round steps in the unit on screen, whatever the unit.
    const double a = fieldToDisplay(field(), shown.low);
    const double b = fieldToDisplay(field(), shown.high);
    const double readable = readableTickInterval(a, b, decadeTickInterval(b - a, 0.6));
    // A short graph (two stacked in one section) keeps two labels rather than overlapping ones.
    const double step = spacedTickInterval(a, b, readable, mapping().plotHeight(), kLabelPixels, 2);
    return usableYTickInterval(shown.low, shown.high, fieldFromDisplay(field(), step));
}

std::vector<double> ProfileGraph::yTicks() const {
    const YRange shown = shownYRange();
    const double anchor = automaticYAxis || !std::isfinite(yTick0) ? 0.0 : yTick0;
    return yTickValues(shown.low, shown.high, anchor, shownYTickInterval());
}

QStringList ProfileGraph::yTickLabels() const {
    std::vector<double> values;
    for (double v : yTicks())
        values.push_back(fieldToDisplay(field(), v));
    return labelsFor(values, fieldToDisplay(field(), shownYTickInterval()));
}

QStringList ProfileGraph::xTickLabels() const {
    std::vector<double> values;
    for (double x : xTickValues(xmin, xmin + mapping().shownXSpan(), xTickInterval))
        values.push_back(distanceToDisplay(x));
    return labelsFor(values, distanceToDisplay(xTickInterval));
}

FieldKind ProfileGraph::field() const {
    return observationSet ? observationSet->getField() : FieldKind::gravity;
}

ProfileMapping ProfileGraph::mapping() const {
    const YRange shown = shownYRange();
    ProfileMapping m;
    m.xmin = xmin;
    m.xmax = xmax;
    m.ylow = shown.low;
    m.yhigh = shown.high;
    m.width = width();
    m.height = height();
    m.leftMargin = leftMargin;
    m.rightMargin = rightMargin;
    m.bottomMargin = bottomMargin;
    m.topMargin = topMargin;
    return m;
}

QPointF ProfileGraph::valueToPixel(double x, double g) const {
    return mapping().valueToPixel(x, g);
}

QPointF ProfileGraph::pixelToValue(double px, double py) const {
    return mapping().pixelToValue(px, py);
}

bool ProfileGraph::ColumnsKey::operator==(const ColumnsKey& o) const {
    return distancesVersion == o.distancesVersion && sameValue(xmin, o.xmin) &&
           sameValue(xmax, o.xmax) && width == o.width && leftMargin == o.leftMargin &&
           rightMargin == o.rightMargin;
}

const std::vector<double>& ProfileGraph::stationColumns() const {
    ColumnsKey key;
    key.distancesVersion = distancesVersion;
    key.xmin = xmin;
    key.xmax = xmax;
    key.width = width();
    key.leftMargin = leftMargin;
    key.rightMargin = rightMargin;
    if (!(key == columnsKey)) {
        const AxisScale scale = mapping().xScale();
        columns.resize(xs.size());
        for (size_t i = 0; i < xs.size(); ++i)
            columns[i] = scale.pixel(xs[i]);
        columnRuns = columnRunsOf(columns);
        columnsKey = key;
    }
    return columns;
}

// Station order is kept; stations without a value are left out (a curve bridges them).
std::vector<QPointF> ProfileGraph::pixelsOf(const std::vector<double>& values) const {
    const std::vector<double>& px = stationColumns();
    const AxisScale y = mapping().yScale();
    std::vector<QPointF> pixels;
    const size_t n = std::min(px.size(), values.size());
    pixels.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (values[i] != NODATA_VALUE)
            pixels.emplace_back(px[i], y.pixel(values[i]));
    return pixels;
}

std::vector<QPointF> ProfileGraph::empiricalPixels() const {
    return pixelsOf(empirical);
}

std::vector<QPointF> ProfileGraph::modeledPixels() const {
    return pixelsOf(modeled);
}

double ProfileGraph::nearestModeledPoint(int x, int y, int& index) const {
    const std::vector<QPointF> pixels = modeledPixels();
    double best = 1e8;
    index = 0;
    for (size_t j = 0; j < pixels.size(); ++j) {
        const double d = std::hypot(pixels[j].x() - x, pixels[j].y() - y);
        if (d < best) {
            best = d;
            index = static_cast<int>(j);
        }
    }
    return best;
}

double ProfileGraph::nearestEmpiricalPoint(int x, int y, int& index) const {
    if (!observationSet)
        return 1e7;
    const std::vector<QPointF> pixels = empiricalPixels();
    const std::vector<double>& values = observationSet->empiricalList();
    double best = 1e8;
    index = 0;
    size_t j = 0;
    for (size_t i = 0; i < values.size() && j < pixels.size(); ++i) {
        if (values[i] == NODATA_VALUE)
            continue;
        const double d = std::hypot(pixels[j].x() - x, pixels[j].y() - y);
        if (d < best) {
            best = d;
            index = static_cast<int>(i);
        }
        ++j;
    }
    return best;
}

// One batch of clipped segments: painting ten thousand stations segment by segment would
// make every drag step wait for the graph. A curve with a value at every station (the usual
// modeled curve) is reduced to the few stations that shape each pixel column once per change,
// and each paint maps only those; a curve with gaps is mapped and thinned point by point.
void ProfileGraph::drawCurve(QPainter& painter, const std::vector<double>& values,
                             CurveStations& kept) const {
    const std::vector<double>& px = stationColumns();
    const AxisScale y = mapping().yScale();
    const size_t n = std::min(px.size(), values.size());
    if (kept.stale || !(kept.columns == columnsKey)) {
        kept.enveloped = n == px.size() && !columnRuns.empty() &&
                         columnEnvelope(values, columnRuns, NODATA_VALUE, kept.stations);
        kept.columns = columnsKey;
        kept.stale = false;
    }
    // Between a column's lowest and highest value every pixel is finite once those two are.
    bool enveloped = kept.enveloped;
    if (enveloped) {
        chainBuffer.clear();
        for (size_t i : kept.stations) {
            const double py = y.pixel(values[i]);
            enveloped &= std::isfinite(py);
            chainBuffer.emplace_back(px[i], py);
        }
    }
    if (!enveloped) {
        PolylineThinner thinner(chainBuffer);
        for (size_t i = 0; i < n; ++i)
            if (values[i] != NODATA_VALUE)
                thinner.add(QPointF(px[i], y.pixel(values[i])));
        thinner.finish();
    }
    straightenPolyline(chainBuffer, kStraightPixels, straightBuffer);

    // Stroked as polylines, so that joints are joined once and dashes run on along the
    // curve; a segment cut at the bounds ends one and starts the next.
    const QRectF bounds = QRectF(rect()).adjusted(-10, -10, 10, 10);
    polylineBuffer.clear();
    const auto flush = [&]() {
        if (polylineBuffer.size() > 1)
            painter.drawPolyline(polylineBuffer);
        polylineBuffer.clear();
    };
    for (size_t k = 1; k < straightBuffer.size(); ++k) {
        QPointF a = straightBuffer[k - 1];
        QPointF b = straightBuffer[k];
        // Most segments of a curve lie inside; only the others are cut.
        const bool whole = inside(a, bounds) && inside(b, bounds);
        if (!whole && !clipSegment(a, b, bounds)) {
            flush();
            continue;
        }
        if (polylineBuffer.isEmpty() || polylineBuffer.last() != a) {
            flush();
            polylineBuffer.append(a);
        }
        polylineBuffer.append(b);
    }
    flush();
}

QRect ProfileGraph::markRect(QPointF pixel, int size) {
    const int half = size / 2;
    return QRect(static_cast<int>(pixel.x() - half), static_cast<int>(pixel.y() - half), size,
                 size);
}

// Stations closer together than a few pixels would run into a thick band of large marks.
int ProfileGraph::markSize(size_t marks) const {
    return static_cast<double>(marks) * 4.0 > mapping().plotWidth() ? 3 : 5;
}

// Squares, filled in one batch; stations that land on the same pixel as the one before
// them are filled once.
void ProfileGraph::drawMarks(QPainter& painter, const std::vector<QPointF>& pixels) const {
    QVector<QRect> marks;
    marks.reserve(static_cast<int>(pixels.size()));
    const QRect visible = rect().adjusted(-3, -3, 3, 3);
    const int size = markSize(pixels.size());
    for (const QPointF& p : pixels) {
        if (!isDrawable(p))
            continue;
        const QRect mark = markRect(p, size);
        if (visible.intersects(mark) && (marks.isEmpty() || marks.last() != mark))
            marks.append(mark);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ProfileColors::measured());
    painter.drawRects(marks);
    painter.restore();
}

void ProfileGraph::drawTicks(QPainter& painter) const {
    const ProfileMapping m = mapping();
    const QFontMetrics metrics = painter.fontMetrics();
    const YRange shown = shownYRange();

    const std::vector<double> xTicks = xTickValues(xmin, xmin + m.shownXSpan(), xTickInterval);
    const QStringList xLabels = xTickLabels();
    for (size_t k = 0; k < xTicks.size(); ++k) {
        const QPointF p = m.valueToPixel(xTicks[k], shown.low);
        if (!isDrawable(p))
            continue;
        painter.drawLine(p, QPointF(p.x(), p.y() - 4));
        const QString& label = xLabels.at(static_cast<int>(k));
        const int w = metrics.horizontalAdvance(label);
        const QRect box(static_cast<int>(p.x() - w / 2 + 1), static_cast<int>(p.y() + 3), w, 12);
        painter.drawText(box, Qt::AlignCenter, label);
    }

    const std::vector<double> ticks = yTicks();
    const QStringList yLabels = yTickLabels();
    for (size_t k = 0; k < ticks.size(); ++k) {
        const QPointF p = m.valueToPixel(xmin, ticks[k]);
        if (!isDrawable(p))
            continue;
        painter.drawLine(p, QPointF(p.x() + 4, p.y()));
        painter.drawText(QRectF(0, p.y() - 7, leftMargin - 4, 11),
                         Qt::AlignRight | Qt::AlignVCenter, yLabels.at(static_cast<int>(k)));
    }
}

void ProfileGraph::drawAxisTitles(QPainter& painter) const {
    painter.drawText(QRect(5, 5, leftMargin + 60, 12), Qt::AlignLeft | Qt::AlignVCenter,
                     fieldAxisTitle(field()));
    if (!distanceTitleShown)
        return;
    const QString title = QStringLiteral("Distance along line (%1)").arg(distanceUnitLabel());
    painter.drawText(QRect(leftMargin, height() - 14, width() - leftMargin - rightMargin, 13),
                     Qt::AlignHCenter | Qt::AlignVCenter, title);
}

// Curves may run above the plot into the top margin (values above a manual range stay in
// sight) but never into the axes' margins, nor over the axis lines themselves.
QRect ProfileGraph::plotClip() const {
    return QRect(leftMargin + 1, 0, width() - leftMargin - rightMargin - 2,
                 height() - bottomMargin - 1);
}

void ProfileGraph::paintEmptyText(QPainter& painter) const {
    painter.setPen(ProfileColors::hint());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyText);
}

// Axes, labels and measured marks: what stays put while a body is dragged.
void ProfileGraph::paintStaticLayer(QPainter& painter) const {
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), Qt::white);

    painter.save();
    painter.setClipRect(plotClip());
    const std::vector<QPointF> marks = empiricalPixels();
    drawMarks(painter, marks);
    painter.restore();

    painter.setPen(solidPen(Qt::black, 2));
    painter.drawLine(leftMargin, topMargin, leftMargin, h - bottomMargin);
    painter.drawLine(leftMargin, h - bottomMargin, w - rightMargin, h - bottomMargin);
    painter.drawLine(w - rightMargin, h - bottomMargin, w - rightMargin, topMargin);

    painter.setPen(solidPen(Qt::black, 1));
    drawTicks(painter);
    drawAxisTitles(painter);
}

// The curves that hold still while a body is dragged: the pinned reference and the ghost of
// the press, under the model.
void ProfileGraph::paintReferenceCurves(QPainter& painter) const {
    const bool showGhost = !ghost.empty() && !pictureMode;
    if (pinned.empty() && !showGhost)
        return;
    painter.save();
    painter.setClipRect(plotClip());
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!pinned.empty()) {
        painter.setPen(dashedPen(ProfileColors::pinned(), 2, Qt::DashDotLine));
        drawCurve(painter, pinned, pinnedStations);
    }
    if (showGhost) {
        painter.setPen(dashedPen(ProfileColors::ghost(), 2, Qt::DashLine));
        drawCurve(painter, ghost, ghostStations);
    }
    painter.restore();
}

// What follows the model at every drag step: the modeled curve and the anchor's ring.
void ProfileGraph::paintDynamicLayer(QPainter& painter) const {
    painter.save();
    painter.setClipRect(plotClip());
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!regional.empty()) {
        painter.setPen(solidPen(ProfileColors::regional(), 1));
        drawCurve(painter, regional, regionalStations);
    }
    painter.setPen(solidPen(ProfileColors::modeled(), 2));
    drawCurve(painter, modeled, modeledStations);

    if (anchorStation >= 0 && static_cast<size_t>(anchorStation) < xs.size() &&
        static_cast<size_t>(anchorStation) < empirical.size() &&
        empirical[static_cast<size_t>(anchorStation)] != NODATA_VALUE) {
        const auto i = static_cast<size_t>(anchorStation);
        const QPointF p = valueToPixel(xs[i], empirical[i]);
        if (isDrawable(p)) {
            painter.setPen(solidPen(Qt::black, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(p, 6, 6);
        }
    }
    painter.restore();
}

// Only what is drawn is listed.
std::vector<ProfileGraph::LegendEntry> ProfileGraph::legendEntries() const {
    std::vector<LegendEntry> entries;
    const auto add = [&entries](const QString& text, const QColor& color, Qt::PenStyle style,
                                bool ring = false, double width = 2.0) {
        entries.push_back({text, color, style, ring, width, std::nullopt});
    };
    const bool anyMeasured =
        std::any_of(empirical.begin(), empirical.end(), [](double v) { return v != NODATA_VALUE; });
    if (anyMeasured)
        add(QStringLiteral("Measured"), ProfileColors::measured(), Qt::NoPen);
    add(QStringLiteral("Modeled"), ProfileColors::modeled(), Qt::SolidLine);
    if (!regional.empty())
        add(QStringLiteral("Regional"), ProfileColors::regional(), Qt::SolidLine, false, 1.0);
    if (!ghost.empty() && !pictureMode)
        add(QStringLiteral("Before drag"), ProfileColors::ghost(), Qt::DashLine);
    if (!pinned.empty())
        add(QStringLiteral("Pinned"), ProfileColors::pinned(), Qt::DashDotLine);
    if (anchorStation >= 0 && anyMeasured)
        add(QStringLiteral("Anchor"), Qt::black, Qt::NoPen, true);
    if (stationMark && !xs.empty())
        entries.push_back(
            {QStringLiteral("Stations"), stationMark->color, Qt::NoPen, false, 2.0, stationMark});
    return entries;
}

QStringList ProfileGraph::legendTexts() const {
    QStringList texts;
    for (const LegendEntry& e : legendEntries())
        texts << e.text;
    return texts;
}

void ProfileGraph::setStationMark(std::optional<StationMark> mark) {
    if (stationMark == mark)
        return;
    stationMark = std::move(mark);
    update();
}

// Right-aligned in the top margin, so it never hides data.
void ProfileGraph::paintLegend(QPainter& painter) const {
    const std::vector<LegendEntry> entries = legendEntries();
    const QFontMetrics metrics = painter.fontMetrics();
    constexpr int sample = 18;
    constexpr int gap = 12;
    int total = 0;
    for (const LegendEntry& e : entries)
        total += sample + 4 + metrics.horizontalAdvance(e.text) + gap;
    int x = std::max(leftMargin + 60, width() - rightMargin - total + gap);
    const int y = std::max(2, topMargin / 2 - 6);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const LegendEntry& e : entries) {
        const QPointF middle(x + sample / 2.0, y + 6.5);
        if (e.station) {
            // A triangle's tip is the station: it stands centred on the text line.
            const double drop = e.station->triangle ? kStationTriangleHalf * 1.3 : 0.0;
            drawStationMark(painter, middle + QPointF(0, drop), *e.station, 1.3);
        } else if (e.ring) {
            painter.setPen(solidPen(e.color, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(middle, 5, 5);
        } else if (e.style == Qt::NoPen) {
            painter.fillRect(QRectF(middle.x() - 2.5, middle.y() - 2.5, 5, 5), e.color);
        } else {
            painter.setPen(e.style == Qt::SolidLine ? solidPen(e.color, e.width)
                                                    : dashedPen(e.color, e.width, e.style));
            painter.drawLine(QPointF(x, middle.y()), QPointF(x + sample, middle.y()));
        }
        painter.setPen(Qt::black);
        const int textWidth = metrics.horizontalAdvance(e.text);
        painter.drawText(QRect(x + sample + 4, y, textWidth + 2, 13),
                         Qt::AlignLeft | Qt::AlignVCenter, e.text);
        x += sample + 4 + textWidth + gap;
    }
    painter.restore();
}

bool ProfileGraph::BackgroundKey::operator==(const BackgroundKey& o) const {
    return size == o.size && pixelRatio == o.pixelRatio && font == o.font &&
           distanceUnit == o.distanceUnit && gravityUnit == o.gravityUnit && field == o.field &&
           sameValue(xmin, o.xmin) && sameValue(xmax, o.xmax) &&
           sameValue(xTickInterval, o.xTickInterval) && sameValue(ylow, o.ylow) &&
           sameValue(yhigh, o.yhigh) && sameValue(yTick0, o.yTick0) &&
           sameValue(yTickInterval, o.yTickInterval) && automaticYAxis == o.automaticYAxis &&
           dataVersion == o.dataVersion;
}

ProfileGraph::BackgroundKey ProfileGraph::backgroundKey() const {
    BackgroundKey key;
    key.size = size();
    key.pixelRatio = devicePixelRatioF();
    key.font = font();
    key.distanceUnit = ::distanceUnit;
    key.gravityUnit = ::gravityUnit;
    key.field = field();
    key.xmin = xmin;
    key.xmax = xmax;
    key.xTickInterval = xTickInterval;
    key.ylow = ylow;
    key.yhigh = yhigh;
    key.yTick0 = yTick0;
    key.yTickInterval = yTickInterval;
    key.automaticYAxis = automaticYAxis;
    key.dataVersion = dataVersion;
    return key;
}

// Painted at the screen's resolution, so a high-density screen gets sharp marks and text.
const QPixmap& ProfileGraph::background() {
    const BackgroundKey key = backgroundKey();
    if (!backgroundCache.isNull() && key == backgroundCacheKey)
        return backgroundCache;
    const qreal ratio = key.pixelRatio;
    backgroundCache = QPixmap(size() * ratio);
    backgroundCache.setDevicePixelRatio(ratio);
    {
        QPainter painter(&backgroundCache);
        useGraphFont(painter);
        paintStaticLayer(painter);
        paintReferenceCurves(painter);
    }
    backgroundCacheKey = key;
    ++backgroundPaints;
    return backgroundCache;
}

void ProfileGraph::useGraphFont(QPainter& painter) const {
    QFont graphFont = font();
    graphFont.setPixelSize(12);
    painter.setFont(graphFont);
}

void ProfileGraph::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    useGraphFont(painter);
    if (xs.empty() && !emptyText.isEmpty()) {
        painter.fillRect(rect(), Qt::white);
        paintEmptyText(painter);
    } else {
        painter.drawPixmap(0, 0, background());
        paintDynamicLayer(painter);
        paintLegend(painter);
    }
    if (!pictureMode && underMouse() && !readoutImage.isNull())
        painter.drawImage(0, 0, readoutImage);
}

void ProfileGraph::mouseMoveEvent(QMouseEvent* event) {
    lastMousePosition = event->pos();
    updateReadout(event->pos().x(), event->pos().y());
    update();
}

// A box left behind by a pointer that has gone would name a station nobody points at.
void ProfileGraph::leaveEvent(QEvent* event) {
    readoutImage = QImage();
    readoutLines.clear();
    update();
    QWidget::leaveEvent(event);
}

// The station of the n-th plotted modeled point (stations without a modeled value are
// skipped in the plotted list, so they cannot shift the others).
int ProfileGraph::stationOfModeledPosition(int position) const {
    int seen = -1;
    const size_t n = std::min(xs.size(), modeled.size());
    for (size_t i = 0; i < n; ++i)
        if (modeled[i] != NODATA_VALUE && ++seen == position)
            return static_cast<int>(i);
    return -1;
}

QStringList ProfileGraph::readoutTextAndMarks(QPainter& painter, int a, int b) const {
    const QPointF value = pixelToValue(a, b);
    QStringList lines;
    lines << QStringLiteral("graph x:%1 y:%2")
                 .arg(general6(distanceToDisplay(value.x())),
                      general6(fieldToDisplay(field(), value.y())));
    if (!observationSet)
        return lines;

    int ie = 0;
    int im = 0;
    const bool nearEmpirical = nearestEmpiricalPoint(a, b, ie) < kNearPixels;
    const bool nearModeled = nearestModeledPoint(a, b, im) < kNearPixels;
    const int count = observationSet->getNumberOfPoints();
    const int station = nearModeled ? stationOfModeledPosition(im) : (nearEmpirical ? ie : -1);
    if (station < 0 || station >= count)
        return lines;

    const auto i = static_cast<size_t>(station);
    const Point3D& where = observationSet->pointList()[i];
    const double measured = observationSet->empiricalList()[i];
    const double model = observationSet->getModeledGravity(station);
    lines << QStringLiteral("Station %1 at (%2, %3, %4) %5")
                 .arg(station + 1)
                 .arg(general6(distanceToDisplay(where.x)), general6(distanceToDisplay(where.y)),
                      general6(distanceToDisplay(where.z)), distanceUnitLabel());
    const bool hasMeasured = measured != NODATA_VALUE;
    lines << QStringLiteral("  Measured: %1")
                 .arg(hasMeasured ? valueText(field(), measured) : QStringLiteral("none"));
    lines << QStringLiteral("  Modeled: %1").arg(valueText(field(), model));
    if (hasMeasured)
        lines << QStringLiteral("  Residual: %1").arg(valueText(field(), measured - model));

    // Ring the station's points so the box and the graph visibly agree.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(solidPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    if (i < xs.size() && i < empirical.size() && empirical[i] != NODATA_VALUE)
        painter.drawEllipse(valueToPixel(xs[i], empirical[i]), 4.5, 4.5);
    if (i < xs.size() && i < modeled.size() && modeled[i] != NODATA_VALUE)
        painter.drawEllipse(valueToPixel(xs[i], modeled[i]), 4.5, 4.5);
    painter.restore();
    return lines;
}

void ProfileGraph::updateReadout(int a, int b) {
    const int w = width();
    const int h = height();
    QImage image(QSize(std::max(w, 1), std::max(h, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QStringList lines;
    const bool showsHint = xs.empty() && !emptyText.isEmpty();
    if (!showsHint && leftMargin < a && a < w - rightMargin && topMargin - 14 <= b &&
        b < h - bottomMargin) {
        QPainter painter(&image);
        useGraphFont(painter);
        lines = readoutTextAndMarks(painter, a, b);

        const QFontMetrics metrics = painter.fontMetrics();
        const int lineHeight = metrics.height();
        int m = 0;
        for (const QString& line : lines)
            m = std::max(metrics.horizontalAdvance(line), m) + 1;
        const int boxWidth = m + 6;
        const int boxHeight = (lineHeight + 1) * lines.size() + 2;
        int boxLeft = a + 13;
        if (!(a < w - boxWidth - 18))
            boxLeft = a - boxWidth - 14;
        const int top = b < h - 1 - boxHeight ? b : b - boxHeight;
        painter.setPen(solidPen(Qt::black, 1));
        painter.setBrush(kReadoutFill);
        painter.drawRect(boxLeft, top, boxWidth, boxHeight);
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(
                QRectF(boxLeft + 4, top + 1 + i * (lineHeight + 1), boxWidth, lineHeight + 1),
                lines[i]);
    }
    readoutImage = image;
    readoutLines = lines;
    update();
}
