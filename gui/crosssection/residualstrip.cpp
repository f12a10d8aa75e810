// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/crosssection/residualstrip.h"

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "core/section/axisticks.h"
#include "core/section/profilemapping.h"
#include "gui/crosssection/profilecolors.h"
#include "gui/crosssection/stemimage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPixelLimit = 1.0e6;
// Half the axis of a perfect fit, in SI: 1 mGal, 1 E or 1 nT, about what each survey resolves.
double perfectFitHalf(FieldKind field) {
    return field == FieldKind::gravity ? 1e-5 : 1e-9;
}

bool isDrawable(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < kPixelLimit &&
           std::fabs(p.y()) < kPixelLimit;
}

} // namespace

ResidualStrip::ResidualStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("residualstrip"));
    // Every paint fills the whole strip; clearing it first would only cost time in a drag.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ResidualStrip::~ResidualStrip() = default;

void ResidualStrip::setResiduals(const std::vector<double>& distances, std::vector<double> values) {
    // A drag hands over the same distances at every step.
    if (distances != xs) {
        xs = distances;
        columns.clear();
    }
    residuals = std::move(values);
    half = halfRangeOf(residuals, field);
    update();
}

void ResidualStrip::setField(FieldKind kind) {
    if (kind == field)
        return;
    field = kind;
    half = halfRangeOf(residuals, field);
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
double ResidualStrip::halfRangeOf(const std::vector<double>& values, FieldKind field) {
    double largest = 0.0;
    for (double r : values)
        if (r != NODATA_VALUE && std::isfinite(r))
            largest = std::max(largest, std::fabs(r));
    // Padded so the largest residual clears the frame; a perfect fit still gets an axis.
    return largest > 0.0 ? largest * 1.1 : perfectFitHalf(field);
}

double ResidualStrip::tickInterval() const {
    const double h = fieldToDisplay(field, halfRange());
    const double readable = readableTickInterval(-h, h, decadeTickInterval(2 * h, 0.6), 3);
    // The strip is short: labels at least 14 pixels apart, three of them (-a, 0, a) at least.
    const double pixels = std::max(1, height() - topMargin - bottomMargin);
    const double step = spacedTickInterval(-h, h, readable, pixels, 14.0, 3);
    return usableYTickInterval(-halfRange(), halfRange(), fieldFromDisplay(field, step));
}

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

QPointF ResidualStrip::valueToPixel(double x, double residual) const {
    return mapping().valueToPixel(x, residual);
}

void ResidualStrip::drawAxes(QPainter& painter) const {
    const int w = width();
    const int h = height();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(
        QRect(leftMargin, topMargin, w - leftMargin - rightMargin, h - topMargin - bottomMargin));
    painter.drawText(
        QRect(5, 2, w - 10, 14), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Residual, measured − modeled (%1)").arg(fieldUnitLabel(field)));

    const double step = tickInterval();
    const std::vector<double> ticks = yTickValues(-halfRange(), halfRange(), 0.0, step);
    std::vector<double> shown;
    for (double v : ticks)
        shown.push_back(fieldToDisplay(field, v));
    const AxisLabelFormat format = axisLabelFormat(shown, fieldToDisplay(field, step));
    for (size_t k = 0; k < ticks.size(); ++k) {
        const QPointF p = valueToPixel(xmin, ticks[k]);
        if (!isDrawable(p))
            continue;
        painter.drawLine(p, QPointF(p.x() + 4, p.y()));
        painter.drawText(QRectF(0, p.y() - 7, leftMargin - 4, 13),
                         Qt::AlignRight | Qt::AlignVCenter, axisLabel(shown[k], format));
    }
    // x ticks on the bottom edge where the graph above has them, without labels.
    for (double x : xTickValues(xmin, xmax, xTickInterval)) {
        const QPointF p = valueToPixel(x, -halfRange());
        if (isDrawable(p))
            painter.drawLine(p, QPointF(p.x(), p.y() - 3));
    }
    painter.setPen(QPen(ProfileColors::zeroLine(), 1, Qt::DashLine));
    const QPointF left = valueToPixel(xmin, 0.0);
    painter.drawLine(QPointF(leftMargin, left.y()), QPointF(w - rightMargin, left.y()));
}

QRect ResidualStrip::plotArea() const {
    return QRect(leftMargin, topMargin, width() - leftMargin - rightMargin,
                 height() - topMargin - bottomMargin);
}

// A stem from zero to each residual: the sign and size read at once, even for a dense line.
// The stems are translucent, so where stations crowd the strip darkens. On top of each stem
// a whole-pixel square of one opaque colour.
void ResidualStrip::drawResiduals(QPainter& painter) {
    const QRect plot = plotArea();
    if (plot.isEmpty())
        return;
    // The stems are counted into an image of the plot, which only a painter that maps one
    // pixel to one pixel may show; a scaled one (a high-density screen) strokes them itself.
    const QTransform& device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate || device.dx() != std::round(device.dx()) ||
        device.dy() != std::round(device.dy())) {
        strokeResiduals(painter);
        return;
    }
    if (!stems || stems->clip() != plot)
        stems = std::make_unique<StemImage>(plot, stemColor(), ProfileColors::measured());
    stems->clear();
    const std::vector<StationColumn>& at = stationColumns();
    const AxisScale y = mapping().yScale();
    const double zero = y.pixel(0.0);
    if (!isDrawable(QPointF(0.0, zero)))
        return;
    stems->setZero(zero);
    const size_t n = std::min(at.size(), residuals.size());
    for (size_t i = 0; i < n; ++i) {
        const StationColumn& station = at[i];
        if (residuals[i] == NODATA_VALUE || !station.drawable)
            continue;
        const double tip = y.pixel(residuals[i]);
        // The station's x is drawable; so is the tip unless it runs away (or is not finite).
        if (!(std::fabs(tip) < kPixelLimit))
            continue;
        stems->addStemFromZero(station.column, station.x, tip);
        stems->addMark(QRect(station.markLeft, qRound(tip - 1.5), 3, 3));
    }
    painter.drawImage(plot.topLeft(), stems->image());
}

const std::vector<ResidualStrip::StationColumn>& ResidualStrip::stationColumns() {
    const ColumnsKey key{xmin, xmax, width(), leftMargin, rightMargin};
    if (columns.size() != xs.size() || !(key == columnsKey)) {
        const AxisScale x = mapping().xScale();
        columns.resize(xs.size());
        for (size_t i = 0; i < xs.size(); ++i) {
            StationColumn& c = columns[i];
            c.x = x.pixel(xs[i]);
            c.drawable = isDrawable(QPointF(c.x, 0.0));
            c.column = c.drawable ? StemImage::columnOf(c.x) : 0;
            c.markLeft = c.drawable ? qRound(c.x - 1.5) : 0;
        }
        columnsKey = key;
    }
    return columns;
}

bool ResidualStrip::ColumnsKey::operator==(const ColumnsKey& o) const {
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return same(xmin, o.xmin) && same(xmax, o.xmax) && width == o.width &&
           leftMargin == o.leftMargin && rightMargin == o.rightMargin;
}

QColor ResidualStrip::stemColor() {
    QColor stem = ProfileColors::measured();
    stem.setAlpha(110);
    return stem;
}

void ResidualStrip::strokeResiduals(QPainter& painter) const {
    const size_t n = std::min(xs.size(), residuals.size());
    QVector<QLineF> lines;
    QVector<QRect> marks;
    lines.reserve(static_cast<int>(n));
    marks.reserve(static_cast<int>(n));
    const ProfileMapping m = mapping();
    const AxisScale x = m.xScale();
    const AxisScale y = m.yScale();
    const double zero = y.pixel(0.0);
    for (size_t i = 0; i < n; ++i) {
        if (residuals[i] == NODATA_VALUE)
            continue;
        const QPointF p(x.pixel(xs[i]), y.pixel(residuals[i]));
        if (!isDrawable(p) || !isDrawable(QPointF(p.x(), zero)))
            continue;
        lines.append(QLineF(QPointF(p.x(), zero), p));
        const QRect mark(qRound(p.x() - 1.5), qRound(p.y() - 1.5), 3, 3);
        if (marks.isEmpty() || marks.last() != mark)
            marks.append(mark);
    }
    painter.save();
    painter.setClipRect(plotArea());
    painter.setPen(QPen(stemColor(), 1));
    painter.drawLines(lines);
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
    if (residuals.empty())
        return;
    drawResiduals(painter);
    drawAxes(painter);
}
