/*
 * Draws a short strip of residuals, one stem per station from a dashed zero line, on a vertical
 * scale that runs from minus to plus the half range. setResiduals stores the paired distances and
 * residuals and works out the half range once. setXRange and setMargins take the horizontal range,
 * the x tick step and the side margins, so the strip lines up with the graph above it. Each of
 * these three setters asks for a repaint. paintEvent clears to white, draws the stems and marks,
 * then the frame, ticks and zero line on top. All positions map through a ProfileMapping built
 * from the current widget size and ranges.
 */
#include "crosssection/residualstrip.h"

#include "crosssection/axisticks.h"
#include "crosssection/profilecolors.h"
#include "crosssection/profilemapping.h"
#include "model/displayunits.h"
#include "observations/offsettype.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Points that map farther out than this, and NaN or infinite ones, are left undrawn rather than
// handed to QPainter.
constexpr double kPixelLimit = 1.0e6;

bool isDrawable(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < kPixelLimit &&
           std::fabs(p.y()) < kPixelLimit;
}

} // namespace

ResidualStrip::ResidualStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("residualstrip"));
}

// Distances and residuals pair by index; when their lengths differ, drawResiduals uses only the
// shorter count.
void ResidualStrip::setResiduals(std::vector<double> distances, std::vector<double> values) {
    xs = std::move(distances);
    residuals = std::move(values);
    half = halfRangeOf(residuals);
    update();
}

void ResidualStrip::setXRange(double newXmin, double newXmax, double tickInterval) {
    xmin = newXmin;
    xmax = newXmax;
    xTickInterval = tickInterval;
    update();
}

void ResidualStrip::setMargins(int left, int right) {
    leftMargin = left;
    rightMargin = right;
    update();
}

// Kept with the residuals: every pixel of a paint maps through it.
double ResidualStrip::halfRangeOf(const std::vector<double>& values) {
    // NODATA_VALUE and non-finite entries are ignored. For example, {0.3, -0.5, NODATA_VALUE}
    // gives largest 0.5 and a half range of 0.55, while an empty or all-zero list gives 1e-5.
    double largest = 0.0;
    for (double r : values)
        if (r != NODATA_VALUE && std::isfinite(r))
            largest = std::max(largest, std::fabs(r));
    // Padded so the largest residual clears the frame; a perfect fit still gets an axis.
    return largest > 0.0 ? largest * 1.1 : 1e-5;
}

// The step is chosen in display units and converted back. First comes a decade-based readable step
// over the span 2h, then spacedTickInterval widens it to fit the plotting height, then
// usableYTickInterval settles it in model units.
double ResidualStrip::tickInterval() const {
    const double h = gravityToDisplay(halfRange());
    const double readable = readableTickInterval(-h, h, decadeTickInterval(2 * h, 0.6), 3);
    // The strip is short: labels at least 14 pixels apart, three of them (-a, 0, a) at least.
    const double pixels = std::max(1, height() - topMargin - bottomMargin);
    const double step = spacedTickInterval(-h, h, readable, pixels, 14.0, 3);
    return usableYTickInterval(-halfRange(), halfRange(), gravityFromDisplay(step));
}

// Built afresh on each call from the current size, so a resize needs no bookkeeping; the vertical
// range is -halfRange() to +halfRange().
ProfileMapping ResidualStrip::mapping() const {
    ProfileMapping m;
    m.xmin = xmin;
    m.xmax = xmax;
    m.ylow = -halfRange();
    m.yhigh = halfRange();
    m.width = width();
    m.height = height();
    m.leftMargin = leftMargin;
    m.rightMargin = rightMargin;
    m.topMargin = topMargin;
    m.bottomMargin = bottomMargin;
    return m;
}

// Each call rebuilds the mapping, which is why the per-station loop in drawResiduals keeps one
// mapping of its own.
QPointF ResidualStrip::valueToPixel(double x, double residual) const {
    return mapping().valueToPixel(x, residual);
}

void ResidualStrip::drawAxes(QPainter& painter) const {
    const int w = width();
    const int h = height();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(
        QRect(leftMargin, topMargin, w - leftMargin - rightMargin, h - topMargin - bottomMargin));
    painter.drawText(QRect(5, 2, w - 10, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Residual, measured − modeled (%1)").arg(gravityUnitLabel()));

    const double step = tickInterval();
    // Ticks stay in model units for placement and are converted to display units only for their
    // labels, so one label format fits every value and the step.
    const std::vector<double> ticks = yTickValues(-halfRange(), halfRange(), 0.0, step);
    std::vector<double> shown;
    for (double v : ticks)
        shown.push_back(gravityToDisplay(v));
    const AxisLabelFormat format = axisLabelFormat(shown, gravityToDisplay(step));
    for (size_t k = 0; k < ticks.size(); ++k) {
        // Placed at xmin, the left edge of the plotting area. Each tick points 4 pixels inward,
        // and its label is right-aligned in the left margin on a 13-pixel-high box centred on the
        // tick.
        const QPointF p = valueToPixel(xmin, ticks[k]);
        if (!isDrawable(p))
            continue;
        painter.drawLine(p, QPointF(p.x() + 4, p.y()));
        painter.drawText(QRectF(0, p.y() - 7, leftMargin - 4, 13),
                         Qt::AlignRight | Qt::AlignVCenter, axisLabel(shown[k], format));
    }
    // x ticks on the bottom edge where the graph above has them, without labels.
    for (double x : xTickValues(xmin, xmax, xTickInterval)) {
        // -halfRange() is the bottom edge of the frame; these ticks rise 3 pixels from it.
        const QPointF p = valueToPixel(x, -halfRange());
        if (isDrawable(p))
            painter.drawLine(p, QPointF(p.x(), p.y() - 3));
    }
    painter.setPen(QPen(ProfileColors::zeroLine(), 1, Qt::DashLine));
    // Only the y of zero is used; the dashed line spans the whole width between the margins.
    const QPointF left = valueToPixel(xmin, 0.0);
    painter.drawLine(QPointF(leftMargin, left.y()), QPointF(w - rightMargin, left.y()));
}

// A stem from zero to each residual: the sign and size read at once, even for a dense line.
// The stems are translucent, so where stations crowd the strip darkens.
void ResidualStrip::drawResiduals(QPainter& painter) const {
    // Only the first n pairs are drawn, n being the shorter of the two lengths.
    const size_t n = std::min(xs.size(), residuals.size());
    QVector<QLineF> stems;
    QVector<QRect> marks;
    stems.reserve(static_cast<int>(n));
    marks.reserve(static_cast<int>(n));
    const ProfileMapping m = mapping();
    const QRect frame = rect();
    // One flag per widget pixel, marking which mark corners are already taken, so stations landing
    // on the same square add one rectangle.
    std::vector<bool> filled(static_cast<size_t>(frame.width()) *
                             static_cast<size_t>(frame.height()));
    for (size_t i = 0; i < n; ++i) {
        if (residuals[i] == NODATA_VALUE)
            continue;
        const QPointF p = m.valueToPixel(xs[i], residuals[i]);
        const QPointF zero = m.valueToPixel(xs[i], 0.0);
        if (!isDrawable(p) || !isDrawable(zero))
            continue;
        stems.append(QLineF(zero, p));
        // Whole-pixel squares of one opaque colour: a dense line puts many stations on the
        // same square, which is filled once.
        const QRect mark(qRound(p.x() - 1.5), qRound(p.y() - 1.5), 3, 3);
        // A mark whose corner falls outside the widget has no flag slot; it is kept without the
        // duplicate check, and the clip below decides what shows.
        if (!frame.contains(mark.topLeft())) {
            marks.append(mark);
        } else {
            // Row-major index of the corner: in a 400-pixel-wide widget, a mark at (10, 5) uses
            // flag 5 * 400 + 10 = 2010.
            const auto at = static_cast<size_t>(mark.y() * frame.width() + mark.x());
            if (!filled[at])
                marks.append(mark);
            filled[at] = true;
        }
    }
    painter.save();
    // Clipped to the plotting frame, so stems and marks never spill over the margins and labels.
    painter.setClipRect(QRect(leftMargin, topMargin, width() - leftMargin - rightMargin,
                              height() - topMargin - bottomMargin));
    QColor stem = ProfileColors::measured();
    // Stems at alpha 110 of 255 let crowding show as darker strokes; the marks keep the opaque
    // colour.
    stem.setAlpha(110);
    painter.setPen(QPen(stem, 1));
    painter.drawLines(stems);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ProfileColors::measured());
    painter.drawRects(marks);
    painter.restore();
}

void ResidualStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    // With no residuals only the white background is painted, not even the frame or title.
    if (residuals.empty())
        return;
    // Residuals first and axes second, so the frame, ticks and zero line lie over the stems.
    drawResiduals(painter);
    drawAxes(painter);
}
