/*
 * Plots each station's modeled and empirical values against its distance, and draws a hover
 * readout over the plot. Setters store the station-aligned vectors and ranges and schedule a
 * repaint. paintEvent renders the curves, marks, white margin bands, frame, ticks and unit labels
 * into an offscreen image, then copies that image to the widget. Pointer moves go through
 * updateReadout, which paints the readout box into a separate transparent image; paintEvent
 * overlays it while the pointer is over the widget. Each value-to-pixel conversion uses a
 * ProfileMapping rebuilt from the current size, ranges and margins.
 */
#include "crosssection/profilegraph.h"

#include "crosssection/axisticks.h"
#include "crosssection/profilemapping.h"
#include "model/displayunits.h"
#include "observations/observationset.h"
#include "observations/offsettype.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Pixels farther out than this are never handed to the painter as integers.
constexpr double kPixelLimit = 1.0e6;
// Pointer distance (pixels) under which a mark counts as pointed at.
constexpr double kNearPixels = 6.0;
// Background of the hover box drawn in updateReadout.
const QColor kReadoutFill(253, 255, 211);

QPen solidPen(const QColor& color, int width) {
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

void useGraphFont(QPainter& painter) {
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
}

// Callers check this before any pixel is truncated to int in markRect or used for a tick. For
// example, a point at x = 2e6 is rejected, as is any NaN or infinity.
bool isDrawable(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < kPixelLimit &&
           std::fabs(p.y()) < kPixelLimit;
}

// The 'g' format switches to exponent form past six digits, so 1234567 becomes "1.23457e+06".
QString general6(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

ProfileGraph::ProfileGraph(QWidget* parent) : QWidget(parent) {
    // Without mouse tracking, mouseMoveEvent would fire only while a button is held, and the hover
    // box would not follow a plain pointer.
    setMouseTracking(true);
    xTickInterval = 10.0;
}

// Entry i of both vectors belongs to station i, and `xs` is also the distance list for the
// empirical values. The lengths may differ: every reader walks only the shorter of the pair.
void ProfileGraph::setModeledData(std::vector<double> distances, std::vector<double> values) {
    xs = std::move(distances);
    modeled = std::move(values);
    update();
}

// Leaves `xs` untouched, so these values are paired with the distances from the last
// setModeledData call.
void ProfileGraph::setEmpiricalData(std::vector<double> values) {
    empirical = std::move(values);
    update();
}

void ProfileGraph::setXRange(double newXmin, double newXmax) {
    xmin = newXmin;
    xmax = newXmax;
    // The only place the x tick interval is recomputed; a resize keeps the old interval.
    xTickInterval = xTickIntervalFor(xmin, xmax);
    update();
}

void ProfileGraph::setYRange(double newYlow, double newYhigh) {
    ylow = newYlow;
    yhigh = newYhigh;
    update();
}

// Built fresh on every call from the current widget size, so it follows resizes. Loops take one
// copy up front rather than calling this per point.
ProfileMapping ProfileGraph::mapping() const {
    ProfileMapping m;
    m.xmin = xmin;
    m.xmax = xmax;
    m.ylow = ylow;
    m.yhigh = yhigh;
    m.width = width();
    m.height = height();
    m.leftMargin = leftMargin;
    m.rightMargin = rightMargin;
    m.bottomMargin = bottomMargin;
    m.topMargin = topMargin;
    return m;
}

// Each call builds a new mapping, so this is meant for single points, not loops.
QPointF ProfileGraph::valueToPixel(double x, double g) const {
    return mapping().valueToPixel(x, g);
}

QPointF ProfileGraph::pixelToValue(double px, double py) const {
    return mapping().pixelToValue(px, py);
}

// Station order is kept; stations without an empirical value are left out (the curve
// bridges them).
std::vector<QPointF> ProfileGraph::empiricalPixels() const {
    const ProfileMapping m = mapping();
    std::vector<QPointF> pixels;
    // Stations beyond the shorter vector are ignored.
    const size_t n = std::min(xs.size(), empirical.size());
    for (size_t i = 0; i < n; ++i)
        if (empirical[i] != NODATA_VALUE)
            pixels.push_back(m.valueToPixel(xs[i], empirical[i]));
    return pixels;
}

std::vector<QPointF> ProfileGraph::modeledPixels() const {
    const ProfileMapping m = mapping();
    std::vector<QPointF> pixels;
    const size_t n = std::min(xs.size(), modeled.size());
    for (size_t i = 0; i < n; ++i)
        if (modeled[i] != NODATA_VALUE)
            pixels.push_back(m.valueToPixel(xs[i], modeled[i]));
    return pixels;
}

// Returns the pixel distance to the closest modeled point and its position in modeledPixels(),
// which counts only stations with a modeled value. For modeled = {5, NODATA, 7}, pointing at
// station 2 gives index 1. With no points, it returns 1e8 and index 0.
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

// Unlike nearestModeledPoint, `index` here is a station index into the set's empiricalList.
// Without a set, it returns 1e7 and leaves `index` as passed. `j` advances only past non-NODATA
// entries, which pairs each pixel with its station only if the set's list has NODATA at the same
// stations as `empirical`.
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
// make every drag step wait for the graph.
void ProfileGraph::drawCurve(QPainter& painter, const std::vector<QPointF>& points) const {
    // The widget rectangle grown by 10 pixels on each side, so clipped ends land just outside the
    // visible area.
    const QRectF bounds = QRectF(rect()).adjusted(-10, -10, 10, 10);
    // Thinning drops non-finite points, so the pairs built below are only between finite pixels.
    const std::vector<QPointF> chain = thinnedPolyline(points);
    QVector<QLineF> segments;
    segments.reserve(static_cast<int>(chain.size()));
    // Points into `chain`, which is not modified inside the loop, so the pointer stays valid.
    const QPointF* previous = nullptr;
    for (const QPointF& p : chain) {
        if (previous) {
            QPointF a = *previous;
            QPointF b = p;
            // clipSegment moves `a` and `b` onto the bounds in place.
            if (clipSegment(a, b, bounds))
                segments.append(QLineF(a, b));
        }
        previous = &p;
    }
    painter.drawLines(segments);
}

// A 3 x 3 square around the pixel, truncated toward zero: (10.7, 20.2) gives QRect(9, 19, 3, 3).
// Callers must pass only points that pass isDrawable.
QRect ProfileGraph::markRect(QPointF pixel) {
    return QRect(static_cast<int>(pixel.x() - 1), static_cast<int>(pixel.y() - 1), 3, 3);
}

void ProfileGraph::drawMark(QPainter& painter, QPointF pixel, const QColor& color) const {
    if (isDrawable(pixel))
        painter.fillRect(markRect(pixel), color);
}

// Black 3 x 3 squares, filled in one batch; stations that land on the same pixel as the one
// before them are filled once.
void ProfileGraph::drawMarks(QPainter& painter, const std::vector<QPointF>& pixels) const {
    QVector<QRect> marks;
    marks.reserve(static_cast<int>(pixels.size()));
    // Widened by 2 so that marks cut by the widget edge are still drawn.
    const QRect visible = rect().adjusted(-2, -2, 2, 2);
    for (const QPointF& p : pixels) {
        if (!isDrawable(p))
            continue;
        const QRect mark = markRect(p);
        if (visible.intersects(mark) && (marks.isEmpty() || marks.last() != mark))
            marks.append(mark);
    }
    // Saved and restored so that the cleared pen does not carry over into the caller's later
    // drawCurve calls.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(marks);
    painter.restore();
}

void ProfileGraph::drawTicks(QPainter& painter) const {
    const ProfileMapping m = mapping();
    const QFontMetrics metrics = painter.fontMetrics();
    // The same substitute range the mapping uses, so an empty or reversed y range still gets
    // ticks.
    const YRange shown = shownYRange(ylow, yhigh);

    // X ticks run to xmin plus the mapping's shown span rather than to xmax, so they follow the
    // substitute span too. Each tick rises 4 pixels from the bottom axis, with its label centred
    // below.
    for (double x : xTickValues(xmin, xmin + m.shownXSpan(), xTickInterval)) {
        const QPointF p = m.valueToPixel(x, shown.low);
        if (!isDrawable(p))
            continue;
        painter.drawLine(p, QPointF(p.x(), p.y() - 4));
        const QString label = general6(distanceToDisplay(x));
        const int w = metrics.horizontalAdvance(label);
        const QRect box(static_cast<int>(p.x() - w / 2 + 1), static_cast<int>(p.y() + 3), w, 12);
        painter.drawText(box, Qt::AlignCenter, label);
    }

    // A non-finite anchor falls back to 0.
    const double anchor = std::isfinite(yTick0) ? yTick0 : 0.0;
    // The stored interval is passed through usableYTickInterval for the shown range instead of
    // being used as set.
    const double interval = usableYTickInterval(shown.low, shown.high, yTickInterval);
    for (double value : yTickValues(shown.low, shown.high, anchor, interval)) {
        const QPointF p = m.valueToPixel(xmin, value);
        if (!isDrawable(p))
            continue;
        painter.drawLine(p, QPointF(p.x() + 4, p.y()));
        // Labels are right-aligned in the left margin, ending 4 pixels before the axis, in an
        // 11-pixel band centred on the tick.
        painter.drawText(QRectF(0, p.y() - 7, leftMargin - 4, 11),
                         Qt::AlignRight | Qt::AlignVCenter, general6(gravityToDisplay(value)));
    }
}

void ProfileGraph::drawUnitLabels(QPainter& painter) const {
    // Gravity unit at the top-left corner; distance unit at the bottom, just left of the vertical
    // axis.
    painter.drawText(QRect(5, 5, 50, 12), Qt::AlignLeft | Qt::AlignVCenter, gravityUnitLabel());
    painter.drawText(QRect(leftMargin - 45, height() - 17, 50, 12),
                     Qt::AlignLeft | Qt::AlignVCenter, distanceUnitLabel());
}

void ProfileGraph::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    // A zero-sized widget would give a null QImage, so painting stops here.
    if (w <= 0 || h <= 0)
        return;
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        useGraphFont(painter);

        const std::vector<QPointF> empiricalPoints = empiricalPixels();
        // Empirical data is drawn first, so the modeled curve and station marks paint over it.
        painter.setPen(solidPen(Qt::darkGray, 1));
        drawCurve(painter, empiricalPoints);
        drawMarks(painter, empiricalPoints);

        painter.setPen(solidPen(Qt::blue, 1));
        drawCurve(painter, modeledPixels());
        // Every station gets a mark at its modeled value, whatever that value is.
        const ProfileMapping m = mapping();
        const size_t n = std::min(xs.size(), modeled.size());
        std::vector<QPointF> stationMarks;
        stationMarks.reserve(n);
        for (size_t i = 0; i < n; ++i)
            stationMarks.push_back(m.valueToPixel(xs[i], modeled[i]));
        drawMarks(painter, stationMarks);

        // Curves are not clipped to the plot area; the bands hide what strays into the
        // margins. Values above the range stay visible in the top margin.
        painter.fillRect(QRect(0, 0, leftMargin, h), Qt::white);
        painter.fillRect(QRect(0, h - bottomMargin, w, bottomMargin), Qt::white);
        painter.fillRect(QRect(w - rightMargin, 0, rightMargin, h), Qt::white);

        painter.setPen(solidPen(Qt::black, 2));
        // Left, bottom and right sides only; the top of the plot area is left open.
        painter.drawLine(leftMargin, topMargin, leftMargin, h - bottomMargin);
        painter.drawLine(leftMargin, h - bottomMargin, w - rightMargin, h - bottomMargin);
        painter.drawLine(w - rightMargin, h - bottomMargin, w - rightMargin, topMargin);

        painter.setPen(solidPen(Qt::black, 1));
        drawTicks(painter);
        drawUnitLabels(painter);
    }
    QPainter widgetPainter(this);
    widgetPainter.drawImage(0, 0, image);
    // A stale readout stays stored but is shown only while the pointer is over the widget.
    if (underMouse() && !readoutImage.isNull())
        widgetPainter.drawImage(0, 0, readoutImage);
}

void ProfileGraph::mouseMoveEvent(QMouseEvent* event) {
    lastMousePosition = event->pos();
    // updateReadout already schedules a repaint; Qt merges the two update() calls.
    updateReadout(event->pos().x(), event->pos().y());
    update();
}

QStringList ProfileGraph::readoutTextAndMarks(QPainter& painter, int a, int b) const {
    const QPointF value = pixelToValue(a, b);
    QStringList lines;
    lines << QStringLiteral("graph x:%1 y:%2")
                 .arg(general6(distanceToDisplay(value.x())),
                      general6(gravityToDisplay(value.y())));
    if (!observationSet)
        return lines;

    int ie = 0;
    int im = 0;
    const double e = nearestEmpiricalPoint(a, b, ie);
    const double d = nearestModeledPoint(a, b, im);
    // Within 6 pixels counts as near; a point 5.9 pixels away qualifies.
    const bool nearEmpirical = e < kNearPixels;
    const bool nearModeled = d < kNearPixels;
    if (!nearEmpirical && !nearModeled)
        return lines;

    // The modeled list position is turned back into its station for the value and the
    // location, so that a station without a modeled value cannot shift the others.
    int modeledStation = -1;
    if (nearModeled) {
        int position = -1;
        const size_t n = std::min(xs.size(), modeled.size());
        for (size_t i = 0; i < n; ++i)
            if (modeled[i] != NODATA_VALUE && ++position == im) {
                modeledStation = static_cast<int>(i);
                break;
            }
    }
    const int count = observationSet->getNumberOfPoints();
    // Placeholder filled below once the station whose location to show is known.
    lines << QString();
    if (nearEmpirical && ie >= 0 && ie < count) {
        const double emp = observationSet->empiricalList()[static_cast<size_t>(ie)];
        lines << QStringLiteral("  Emp:%1").arg(general6(gravityToDisplay(emp)));
        // The red mark needs the local vectors to cover `ie`, which is checked separately from the
        // set's count.
        if (static_cast<size_t>(ie) < xs.size() && static_cast<size_t>(ie) < empirical.size())
            drawMark(painter,
                     valueToPixel(xs[static_cast<size_t>(ie)], empirical[static_cast<size_t>(ie)]),
                     Qt::red);
    }
    if (nearModeled && modeledStation >= 0 && modeledStation < count) {
        lines << QStringLiteral("  Mod:%1")
                     .arg(general6(
                         gravityToDisplay(observationSet->getModeledGravity(modeledStation))));
        const auto i = static_cast<size_t>(modeledStation);
        // `i` is below the shorter local vector, since modeledStation came from the loop bounded
        // by `n`.
        drawMark(painter, valueToPixel(xs[i], modeled[i]), Qt::red);
    }
    // When both are near, the modeled station's location wins.
    const int station = nearModeled ? modeledStation : ie;
    Point3D where;
    if (station >= 0 && station < count)
        where = observationSet->pointList()[static_cast<size_t>(station)];
    lines[1] = QStringLiteral("Data at (%1, %2, %3): ")
                   .arg(general6(distanceToDisplay(where.x)), general6(distanceToDisplay(where.y)),
                        general6(distanceToDisplay(where.z)));
    return lines;
}

void ProfileGraph::updateReadout(int a, int b) {
    const int w = width();
    const int h = height();
    // At least 1 x 1, so the stored image stays valid even for a zero-sized widget.
    QImage image(QSize(std::max(w, 1), std::max(h, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QStringList lines;
    // The box is drawn only inside the plot area horizontally, and vertically from 14 pixels above
    // its top down to the bottom axis. Elsewhere, the image stays transparent and the lines stay
    // empty.
    if (leftMargin < a && a < w - rightMargin && topMargin - 14 <= b && b < h - bottomMargin) {
        QPainter painter(&image);
        useGraphFont(painter);
        lines = readoutTextAndMarks(painter, a, b);

        const QFontMetrics metrics = painter.fontMetrics();
        const int lineHeight = metrics.height();
        int m = 0;
        for (const QString& line : lines)
            m = std::max(metrics.horizontalAdvance(line), m) + 1;
        const int boxWidth = m + 1;
        const int boxHeight = (lineHeight + 1) * lines.size();
        int boxLeft = a + 13;
        int textLeft = a + 14;
        // Flips the box to the left of the pointer when it would come within 18 pixels of the
        // right edge. With w = 600 and boxWidth = 150, a = 400 stays right, while a = 450 puts the
        // box at 286.
        if (!(a < w - boxWidth - 18)) {
            boxLeft = a - boxWidth - 14;
            textLeft = a - boxWidth - 13;
        }
        // The box hangs below the pointer unless it would pass the bottom edge; then it sits
        // above.
        const int top = b < h - 1 - boxHeight ? b : b - boxHeight;
        painter.setPen(solidPen(Qt::black, 1));
        painter.setBrush(kReadoutFill);
        painter.drawRect(boxLeft, top, boxWidth, boxHeight);
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRectF(textLeft, top + i * (lineHeight + 1), boxWidth, lineHeight + 1),
                             lines[i]);
    }
    // Kept for paintEvent to overlay, and for the getters.
    readoutImage = image;
    readoutLines = lines;
    update();
}
