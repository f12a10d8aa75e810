// SPDX-License-Identifier: GPL-3.0-or-later

#include "figure/sectionfigure.h"

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"
#include "core/section/axisticks.h"
#include "figure/figurecontent.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The colours of the program's profile: dark blue against vermilion stays apart for every
// common colour blindness and in a greyscale print.
const QColor kMeasured(0, 60, 136);
// Modeled values are drawn in vermilion, against the dark blue of the measured ones.
const QColor kModeled(213, 94, 0);
// The background the model sits on, thin, in the colour the program draws it in.
const QColor kRegional(204, 121, 167);
// The dashed zero line of the residual panels.
const QColor kZeroLine(120, 120, 120);
// The second set's stations, purple as in the program's section drawing.
const QColor kSecondStations(170, 51, 119);
// Shown in the legend beside the residual sample, and counted in the legend's width.
const QString kResidualLegend = QStringLiteral("Residual = measured \u2212 modeled");

// Type sizes in points: a figure printed at its size reads like the text around it.
constexpr double kTitlePt = 13.0;
// The size of the header's set, line and misfit text, and of the legend.
constexpr double kHeaderPt = 8.5;
constexpr double kAxisTitlePt = 9.0;
constexpr double kTickPt = 8.0;
constexpr double kLabelPt = 7.0;
// The bold letter in each panel's upper left corner.
constexpr double kPanelLetterPt = 10.0;

// A tick axis over [low, high] in display units.
struct Axis {
    // `low` and `high` are the axis ends exactly as asked for; the ticks lie within them. `ticks`
    // and `labels` run in parallel, one label for each tick.
    double low = 0.0, high = 1.0;
    double step = 1.0;
    std::vector<double> ticks;
    QStringList labels;
};

// Round 1-2-5 steps, as coarse as needed to keep labels `minSpacing` apart on an axis
// `length` long, with at least three ticks.
Axis niceAxis(double low, double high, double length, double minSpacing) {
    Axis axis;
    axis.low = low;
    axis.high = high;
    const double span = high - low;
    // A first step is chosen from the span's decade, at least three ticks. It is then coarsened
    // until labels `minSpacing` apart fit in `length`.
    double step = readableTickInterval(low, high, decadeTickInterval(span, 0.55), 3);
    step = spacedTickInterval(low, high, step, length, minSpacing, 3);
    axis.step = step;
    // Ticks are multiples of `step` from the zero base within [low, high]. A single label format
    // is chosen for all of them so that their decimals match.
    axis.ticks = yTickValues(low, high, 0.0, step);
    const AxisLabelFormat format = axisLabelFormat(axis.ticks, step);
    for (double t : axis.ticks)
        axis.labels << axisLabel(t, format);
    return axis;
}

QString fontFamily() {
    // The font list is searched once per process, on first use. The result is the first of the
    // listed families that is installed, or an empty name, which leaves the choice to Qt.
    static const QString family = [] {
        const QStringList families = QFontDatabase().families();
        for (const char* wanted : {"DejaVu Sans", "Liberation Sans", "Arial", "Helvetica"})
            if (families.contains(QLatin1String(wanted)))
                return QString::fromLatin1(wanted);
        return QString();
    }();
    return family;
}

bool isMeasured(double v) {
    // A value counts as measured only when it is finite and is not the no-data marker. The same
    // test screens residuals.
    return std::isfinite(v) && v != NODATA_VALUE;
}

// One set's values as a profile panel and its residual panel draw them.
struct ProfileData {
    // References into the figure content. A ProfileData is valid only while that content lives and
    // must not be kept beyond a paint call.
    const std::vector<double>& distances;
    const std::vector<double>& measured;
    const std::vector<double>& modeled;
    const std::vector<double>& regional;
    FieldKind field;
    QString title;
    bool empty() const { return distances.empty(); }
    // Turns an SI value into the field's display unit before it is placed on an axis.
    double display(double si) const { return fieldToDisplay(field, si); }
    QString unit() const { return figureUnit(fieldUnitLabel(field)); }
};

class FigurePainter {
public:
    // Keeps references to the painter and the content, so both must outlive the FigurePainter.
    // Nothing is drawn until paint().
    FigurePainter(QPainter& painter, const FigureContent& content, const QRectF& page, double dpi,
                  double exaggeration)
        : p(painter), c(content), page(page), dpi(dpi), wantedExaggeration(exaggeration) {}

    // Draws the whole page once and returns where its parts went. The axes, `taken` and `layout`
    // fill as it goes, so it is meant to be called once per painter.
    FigureLayout paint();

private:
    // Converts millimetres to device units; at 300 dpi, mm(10) = 10 × 300 / 25.4 ≈ 118.1.
    double mm(double millimetres) const { return millimetres * dpi / 25.4; }
    QFont font(double points, bool bold = false) const;
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, p.device()); }
    QPen pen(const QColor& color, double widthMm) const {
        return QPen(color, mm(widthMm), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    }

    double paintHeader();
    QString setsText() const;
    QString misfitLead() const;
    std::vector<std::pair<QString, QString>> misfitParts() const;
    void layOutPanels(double top);
    void valueAxes(const ProfileData& data, double profileHeight, double residualHeight,
                   Axis& value, Axis& residuals) const;
    void chooseSectionScale();
    ProfileData firstData() const {
        // The first set's data. The second's requires `c.second`, and its title is derived from
        // its field.
        return {c.distances, c.measured, c.modeled, c.regional, c.field, c.fieldTitle};
    }
    ProfileData secondData() const {
        return {c.second->distances, c.second->measured, c.second->modeled,
                c.second->regional,  c.second->field,    figureFieldTitle(c.second->field)};
    }
    void paintProfile(const QRectF& panel, const ProfileData& data, const Axis& axis,
                      const QString& letter);
    void paintResiduals(const QRectF& panel, const ProfileData& data, const Axis& axis,
                        const QString& letter);
    void paintSection();
    void paintBodies();
    void paintStations();
    void paintStationsOf(const std::vector<QPointF>& stations, const QColor& colour);
    void paintBodyLabels();
    void paintScaleBar();
    void paintFrame(const QRectF& panel, const QString& letter);
    void paintYAxis(const QRectF& panel, const Axis& axis, const QString& title);
    void paintXTicks(const QRectF& panel, bool labelled);
    void paintNote(const QRectF& panel, const QString& text);
    QRectF legendRect(double right, double baseline) const;
    // True when either set carries a regional. The legend's width and its drawing both use it, so
    // they add the same entry.
    bool regionalDrawn() const {
        return !c.regional.empty() || (c.second && !c.second->regional.empty());
    }
    void paintCurve(const ProfileData& data, const std::vector<double>& values, const QRectF& panel,
                    const Axis& axis);
    void paintLegend(const QRectF& box);

    double xOf(double s) const {
        // Maps a distance in metres linearly onto the section's width; sLow falls on the left edge
        // and sHigh on the right. Every panel shares this x, since all have the section's left and
        // width.
        return layout.section.left() + (s - c.sLow) / (c.sHigh - c.sLow) * layout.section.width();
    }
    double yOf(const QRectF& panel, const Axis& axis, double display) const {
        // Display value to panel y, with axis.low on the bottom edge and axis.high on the top.
        return panel.bottom() - (display - axis.low) / (axis.high - axis.low) * panel.height();
    }
    double zOf(double z) const {
        // Elevation to y, with zTop on the section's top edge and zBottom on its bottom, z upward.
        return layout.section.top() +
               (layout.zTop - z) / (layout.zTop - layout.zBottom) * layout.section.height();
    }
    QTransform sectionTransform() const;
    // Beyond a few stations to a page the triangles would merge into a band; the surface line
    // alone then marks them, and the legend shows what the section draws.
    static bool stationsMarked(const std::vector<QPointF>& stations);
    bool stationsMarked() const { return stationsMarked(c.stations); }
    QString secondStationsLegend() const;

    QPainter& p;
    const FigureContent& c;
    QRectF page;
    double dpi;
    double wantedExaggeration;
    FigureLayout layout;
    // `elevation` and `distance` belong to the section. The second set's axes stay empty, with no
    // labels, when there is no second set.
    Axis field, residual, secondField, secondResidual, elevation, distance;
    // Filled by paintBodyLabels in placement order, and read by the scale bar to avoid covering
    // labels.
    std::vector<QRectF> taken; // label boxes placed so far
    // Set by layOutPanels to 1 or 2 for every value axis, so that all titles share one margin.
    int titleLines = 1;        // of the value axes' titles
    // paint() replaces this with the letter after the profile panels.
    QString sectionLetter = QStringLiteral("c");
};

QFont FigurePainter::font(double points, bool bold) const {
    QFont f(fontFamily());
    f.setPointSizeF(points);
    f.setBold(bold);
    // No ligatures: "fi" stays two letters, so the text of a PDF can be searched and copied.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferNoShaping));
    return f;
}

FigureLayout FigurePainter::paint() {
    // The painter's state is saved and restored around the whole figure, so the caller's painter
    // comes back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(page, Qt::white);
    // The header's height decides where the panels begin.
    const double top = paintHeader();
    layOutPanels(top);
    // Panels are lettered from the top down.
    QStringList letters{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                        QStringLiteral("d"), QStringLiteral("e")};
    if (c.second) {
        paintProfile(layout.secondProfile, secondData(), secondField, letters.takeFirst());
        paintResiduals(layout.secondResidual, secondData(), secondResidual, letters.takeFirst());
    }
    paintProfile(layout.profile, firstData(), field, letters.takeFirst());
    paintResiduals(layout.residual, firstData(), residual, letters.takeFirst());
    sectionLetter = letters.takeFirst();
    paintSection();
    p.restore();
    return layout;
}

// Title and date on the first line, set and line on the second, the misfit and the legend on
// the third (the legend on a line of its own when they do not fit side by side).
double FigurePainter::paintHeader() {
    const double left = page.left() + mm(10), right = page.right() - mm(8);
    double y = page.top() + mm(8);
    const QFont title = font(kTitlePt, true), header = font(kHeaderPt);
    const QFontMetricsF tm = metrics(title), hm = metrics(header);

    y += tm.ascent();
    p.setPen(Qt::black);
    p.setFont(title);
    const QString dateText = c.date;
    const double dateWidth = hm.horizontalAdvance(dateText);
    // The title is cut with an ellipsis so it ends at least 5 mm before the right-aligned date.
    p.drawText(QPointF(left, y),
               tm.elidedText(c.title, Qt::ElideRight, right - left - dateWidth - mm(5)));
    p.setFont(header);
    p.drawText(QPointF(right - dateWidth, y), dateText);
    y += tm.descent() + mm(1.5) + hm.ascent();

    const QString unit = distanceUnitLabel();
    // Line ends are written in display distance units, as whole numbers.
    const auto coordinate = [](double metres) {
        return QString::number(distanceToDisplay(metres), 'f', 0);
    };
    QString lineText = QStringLiteral("Line (%1, %2) \u2013 (%3, %4) %5")
                           .arg(coordinate(c.line.x1), coordinate(c.line.y1), coordinate(c.line.x2),
                                coordinate(c.line.y2), unit);
    p.setPen(QColor(40, 40, 40));
    const QString sets = setsText();
    // Long set names push the line's ends to a line of their own rather than off the page.
    if (!sets.isEmpty() && hm.horizontalAdvance(sets + lineText) > right - left) {
        // chopped(3) drops the trailing " · " separator, which has nothing to part once the line's
        // ends move below.
        p.drawText(QPointF(left, y), hm.elidedText(sets.chopped(3), Qt::ElideRight, right - left));
        y += hm.descent() + mm(1) + hm.ascent();
    } else {
        lineText = sets + lineText;
    }
    p.drawText(QPointF(left, y), hm.elidedText(lineText, Qt::ElideRight, right - left));
    y += hm.descent() + mm(1) + hm.ascent();

    // Each set's misfit on a line of its own, under the first; a long set name gives way to
    // the figures, which are what the line is for.
    const QString lead = misfitLead();
    const auto parts = misfitParts();
    // Misfit lines after the first begin under the first one's figures, past the lead.
    const double partsLeft = left + hm.horizontalAdvance(lead);
    double lastWidth = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            y += hm.descent() + mm(1) + hm.ascent();
        const double x = i == 0 ? left : partsLeft;
        const auto& [name, figures] = parts[i];
        QString text = figures;
        if (!name.isEmpty()) {
            const QString quoted = QStringLiteral("\u201c\u201d ");
            // The room left for a name once its quotes and figures are placed. A name gets at
            // least 10 mm and is cut in the middle, so its start and end stay readable.
            const double room = right - partsLeft - hm.horizontalAdvance(quoted + figures);
            text = QStringLiteral("\u201c%1\u201d %2")
                       .arg(hm.elidedText(name, Qt::ElideMiddle, std::max(room, mm(10))), figures);
        }
        if (i == 0)
            text = lead + text;
        text = hm.elidedText(text, Qt::ElideRight, right - x);
        p.drawText(QPointF(x, y), text);
        // The extent of the last misfit line, so the legend can check that it will not run into
        // it.
        lastWidth = x - left + hm.horizontalAdvance(text);
    }
    QRectF legend = legendRect(right, y);
    // The legend stays on the last misfit line when a 6 mm gap remains, and otherwise takes a line
    // of its own below.
    if (left + lastWidth + mm(6) > legend.left()) {
        y += hm.descent() + mm(1) + hm.ascent();
        legend = legendRect(right, y);
    }
    paintLegend(legend);
    return y + hm.descent() + mm(3);
}

QString FigurePainter::setsText() const {
    // Ends with " · " so the line's ends can follow it directly. It is empty without a set, and
    // then the line's ends stand alone.
    if (c.setName.isEmpty())
        return QString();
    if (!c.second)
        return QStringLiteral("Observation set \u201c%1\u201d \u00b7 ").arg(c.setName);
    return QStringLiteral("Observation sets \u201c%1\u201d and \u201c%2\u201d \u00b7 ")
        .arg(c.setName, c.second->setName);
}

QString FigurePainter::misfitLead() const {
    return QStringLiteral("Misfit (measured \u2212 modeled): ");
}

// Each set's misfit in its own unit; with two sets each is named (name, figures).
std::vector<std::pair<QString, QString>> FigurePainter::misfitParts() const {
    // With one set its misfit is unnamed. With two, each is named; if only the second has a
    // misfit, it takes the lead alone.
    std::vector<std::pair<QString, QString>> parts;
    const bool named = c.second.has_value();
    if (c.misfit)
        parts.emplace_back(named ? c.setName : QString(), misfitText(*c.misfit, c.field));
    if (named && c.second->misfit)
        parts.emplace_back(c.second->setName, misfitText(*c.second->misfit, c.second->field));
    return parts;
}

// One entry per kind of mark: measured values, the modeled curve, the residual stems and the
// stations of the section.
QRectF FigurePainter::legendRect(double right, double baseline) const {
    const QFontMetricsF m = metrics(font(kHeaderPt));
    // Each mark sample is 6 mm wide. The width is measured on the same labels paintLegend draws,
    // so the box is right-aligned at `right`.
    double width =
        m.horizontalAdvance(QStringLiteral("Measured Modeled Stations") + kResidualLegend) +
        4 * mm(6) + 3 * mm(4);
    if (regionalDrawn())
        width += m.horizontalAdvance(QStringLiteral("Regional")) + mm(6) + mm(4);
    if (c.second)
        width += m.horizontalAdvance(secondStationsLegend()) + mm(6) + mm(4);
    // The box starts at the baseline less the ascent, as paintLegend draws its text at box.top()
    // plus the ascent.
    return QRectF(right - width, baseline - m.ascent(), width, m.height());
}

void FigurePainter::paintLegend(const QRectF& box) {
    const QFont f = font(kHeaderPt);
    const QFontMetricsF m = metrics(f);
    p.save();
    p.setFont(f);
    // The centre line of the lowercase letters, so the samples sit level with the text.
    const double cy = box.top() + m.ascent() - m.xHeight() / 2;
    double x = box.left();
    // Each label is drawn in black, followed by 4 mm before the next sample.
    const auto text = [&](const QString& label) {
        p.setPen(Qt::black);
        p.drawText(QPointF(x, box.top() + m.ascent()), label);
        x += m.horizontalAdvance(label) + mm(4);
    };
    // The order of entries matches the one legendRect measures.
    p.setPen(pen(kMeasured, 0.2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x + mm(2.5), cy), mm(0.7), mm(0.7));
    x += mm(6);
    text(QStringLiteral("Measured"));
    p.setPen(pen(kModeled, 0.4));
    p.drawLine(QPointF(x, cy), QPointF(x + mm(5), cy));
    x += mm(6);
    text(QStringLiteral("Modeled"));
    if (regionalDrawn()) {
        p.setPen(pen(kRegional, 0.2));
        p.drawLine(QPointF(x, cy), QPointF(x + mm(5), cy));
        x += mm(6);
        text(QStringLiteral("Regional"));
    }
    const double a = mm(0.8);
    // A triangle like the section's when stations are marked there, otherwise a length of the
    // surface line.
    const auto stationSample = [&](bool marked, const QColor& colour) {
        if (marked) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawPolygon(
                QPolygonF({QPointF(x + mm(2.5) - a, cy - a), QPointF(x + mm(2.5) + a, cy - a),
                           QPointF(x + mm(2.5), cy + a)}));
        } else {
            p.setPen(pen(colour, 0.3));
            p.drawLine(QPointF(x, cy), QPointF(x + mm(5), cy));
        }
        x += mm(6);
    };
    stationSample(stationsMarked(), Qt::black);
    text(stationsMarked() ? QStringLiteral("Station") : QStringLiteral("Stations"));
    if (c.second) {
        stationSample(stationsMarked(c.second->stations), kSecondStations);
        text(secondStationsLegend());
    }
    // The residual sample is a short stem with a dot on its upper end, as paintResiduals draws
    // them.
    p.setPen(pen(kMeasured, 0.2));
    p.drawLine(QPointF(x + mm(2.5), cy + a), QPointF(x + mm(2.5), cy - a));
    p.setPen(Qt::NoPen);
    p.setBrush(kMeasured);
    p.drawEllipse(QPointF(x + mm(2.5), cy - a), mm(0.45), mm(0.45));
    x += mm(6);
    text(kResidualLegend);
    p.restore();
}

void FigurePainter::layOutPanels(double top) {
    const QFontMetricsF tick = metrics(font(kTickPt)), axisTitle = metrics(font(kAxisTitlePt));
    // Room under the section for the distance labels and the axis title: the same 2 mm, tick
    // height, 1.5 mm and title that paintXTicks uses, plus a 7 mm margin.
    const double bottom =
        page.bottom() - mm(7) - axisTitle.height() - mm(1.5) - tick.height() - mm(2.5);
    const double gap = mm(3.5);
    // A second profile and its residuals take their share from all three panels.
    const int panels = c.second ? 5 : 3;
    // At least 30 mm for the panels, even when the header leaves less.
    const double height = std::max(mm(30), bottom - top - (panels - 1) * gap);
    // Without a second set the shares are 35 % profile, 16 % residuals and 49 % section. With one,
    // both profiles and residuals take 64 % and the section 36 %. For example, 150 mm gives 52.5,
    // 24 and 73.5 mm.
    const double profileHeight = height * (c.second ? 0.22 : 0.35);
    const double residualHeight = height * (c.second ? 0.1 : 0.16);
    const double sectionHeight = height - (profileHeight + residualHeight) * (c.second ? 2 : 1);

    // The value axes first: their labels decide how much room the left side needs.
    valueAxes(firstData(), profileHeight, residualHeight, field, residual);
    if (c.second)
        valueAxes(secondData(), profileHeight, residualHeight, secondField, secondResidual);
    // This first call runs before the section has a size, so chooseSectionScale falls back on page
    // fractions. It exists only to give the elevation labels for the width below.
    chooseSectionScale();

    double labelWidth = 0.0;
    // The widest tick label of any value axis decides the left margin. The second set's axes add
    // nothing when they are empty.
    for (const Axis* axis : {&field, &residual, &secondField, &secondResidual, &elevation})
        for (const QString& label : axis->labels)
            labelWidth = std::max(labelWidth, tick.horizontalAdvance(label));
    double residualTitle =
        axisTitle.horizontalAdvance(QStringLiteral("Residual (%1)").arg(firstData().unit()));
    if (c.second)
        residualTitle = std::max(
            residualTitle,
            axisTitle.horizontalAdvance(QStringLiteral("Residual (%1)").arg(secondData().unit())));
    // The title may reach into the gaps, not into its neighbours' titles.
    titleLines = residualTitle > residualHeight + 2 * gap ? 2 : 1;
    const double left =
        page.left() + mm(10) + titleLines * axisTitle.lineSpacing() + mm(2) + labelWidth + mm(2.5);
    const double right = page.right() - mm(8);
    if (c.second) {
        layout.secondProfile = QRectF(left, top, right - left, profileHeight);
        layout.secondResidual =
            QRectF(left, layout.secondProfile.bottom() + gap, right - left, residualHeight);
        top = layout.secondResidual.bottom() + gap;
        layout.secondFieldTicks = secondField.ticks;
        layout.secondResidualTicks = secondResidual.ticks;
    }
    layout.profile = QRectF(left, top, right - left, profileHeight);
    layout.residual = QRectF(left, layout.profile.bottom() + gap, right - left, residualHeight);
    layout.section = QRectF(left, layout.residual.bottom() + gap, right - left, sectionHeight);
    // The scale is known only now that the width is.
    chooseSectionScale();
    distance = niceAxis(distanceToDisplay(c.sLow), distanceToDisplay(c.sHigh),
                        layout.section.width(), mm(16));
    layout.fieldTicks = field.ticks;
    layout.residualTicks = residual.ticks;
    layout.elevationTicks = elevation.ticks;
    layout.distanceTicks = distance.ticks;
}

// Round axes around one set's values and around its residuals, in the field's display unit.
void FigurePainter::valueAxes(const ProfileData& data, double profileHeight, double residualHeight,
                              Axis& value, Axis& residuals) const {
    // Widens [low, high] with every measured value, in display units.
    const auto rangeOf = [&data](const std::vector<double>& values, double& low, double& high) {
        for (double v : values)
            if (isMeasured(v)) {
                low = std::min(low, data.display(v));
                high = std::max(high, data.display(v));
            }
    };
    double low = std::numeric_limits<double>::infinity(), high = -low;
    rangeOf(data.measured, low, high);
    rangeOf(data.modeled, low, high);
    rangeOf(data.regional, low, high);
    // When no set value is measured, the range is [-1, 1], so the axis still has a span.
    if (!(low <= high)) {
        low = -1.0;
        high = 1.0;
    }
    // Pads the range by 6 % so the outermost points do not sit on the frame.
    const YRange padded = paddedYRange(low, high, 0.06);
    value = niceAxis(padded.low, padded.high, profileHeight, mm(8));
    double largest = 0.0;
    for (double r : residualsOf(data.measured, data.modeled))
        if (isMeasured(r))
            largest = std::max(largest, std::fabs(data.display(r)));
    // The residual axis is symmetric around zero, 15 % beyond the largest residual. For example, a
    // largest of 2.0 gives ±2.3; it is ±1 when all residuals are zero or missing.
    const double half = largest > 0.0 ? largest * 1.15 : 1.0;
    residuals = niceAxis(-half, half, residualHeight, mm(5));
}

double roundExaggerationImpl(double fit) {
    // A fit that is zero, negative, NaN or infinite gives true scale, 1.
    if (!(fit > 0.0) || !std::isfinite(fit))
        return 1.0;
    fit = std::clamp(fit, 0.1, 100.0);
    // The small addition keeps an exact power of ten in its own decade if log10 returns slightly
    // under the integer.
    const double decade = std::pow(10.0, std::floor(std::log10(fit) + 1e-12));
    double best = decade;
    // Takes the largest round step not above the fit, so the chosen exaggeration never shows less
    // than fits. For example, a fit of 37 has decade 10 and gives 30, because 40 would be too
    // tall.
    for (double m : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 10.0})
        if (m * decade <= fit * (1 + 1e-9))
            best = m * decade;
    return std::clamp(best, 0.1, 100.0);
}

// The elevations the section must show: every station, and the bodies that reach into the
// shown distance range. The exaggeration then is the round value that fits them in the panel
// (or the one asked for), and the surface stays near the panel's top.
void FigurePainter::chooseSectionScale() {
    // Collects the highest and lowest finite elevations of stations and bodies within [sLow,
    // sHigh]. The section's elevation range is built from them.
    double top = -std::numeric_limits<double>::infinity(), bottom = -top;
    const auto widen = [&](double z) {
        if (std::isfinite(z)) {
            top = std::max(top, z);
            bottom = std::min(bottom, z);
        }
    };
    for (const QPointF& s : c.stations)
        if (s.x() >= c.sLow && s.x() <= c.sHigh)
            widen(s.y());
    if (c.second)
        for (const QPointF& s : c.second->stations)
            if (s.x() >= c.sLow && s.x() <= c.sHigh)
                widen(s.y());
    for (const FigureBody& body : c.bodies) {
        // Extents are in (distance, elevation). Both edges are fed to widen, so it does not matter
        // which of them is the higher.
        const QRectF r = body.extent();
        if (r.right() >= c.sLow && r.left() <= c.sHigh) {
            widen(r.top());
            widen(r.bottom());
        }
    }
    // When there is nothing to show, a kilometre from 0 downward is used.
    if (!(top >= bottom)) {
        top = 0.0;
        bottom = -1000.0;
    }
    // The height is at least 5 % of the shown distance, so a flat line of stations does not call
    // for an endless exaggeration. Then 8 % is added above and 6 % below.
    const double span = std::max(top - bottom, (c.sHigh - c.sLow) * 0.05);
    top += span * 0.08;
    bottom -= span * 0.06;
    const QRectF& panel = layout.section;
    // Before layOutPanels sets the section, its size is zero; 80 % of the page's width and 40 % of
    // its height stand in for it.
    const double width = panel.width() > 0 ? panel.width() : page.width() * 0.8;
    const double height = panel.height() > 0 ? panel.height() : page.height() * 0.4;
    const double perMetre = width / (c.sHigh - c.sLow);
    // For example, 250 mm for 10 km gives 0.025 mm per metre. With 80 mm of height and 1000 m of
    // relief, fit = 80 / (1000 × 0.025) = 3.2, which rounds to 3.
    const double fit = height / ((top - bottom) * perMetre);
    layout.exaggeration =
        wantedExaggeration > 0.0 ? wantedExaggeration : roundExaggerationImpl(fit);
    layout.zTop = top;
    // The bottom follows from the exaggeration, not from the content. With the numbers above it
    // lies 80 / (0.025 × 3) ≈ 1067 m below the top, and the surface stays at the top.
    layout.zBottom = top - height / (perMetre * layout.exaggeration);
    elevation =
        niceAxis(distanceToDisplay(layout.zBottom), distanceToDisplay(layout.zTop), height, mm(7));
}

void FigurePainter::paintFrame(const QRectF& panel, const QString& letter) {
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(Qt::black, 0.25));
    p.drawRect(panel);
    const QFont f = font(kPanelLetterPt, true);
    const QFontMetricsF m = metrics(f);
    // The letter sits 1 mm inside the corner, on a nearly opaque white box, so it stays readable
    // over bodies or curves.
    const QRectF box(panel.left() + mm(1), panel.top() + mm(1),
                     m.horizontalAdvance(letter) + mm(1.6), m.height() + mm(0.4));
    p.fillRect(box, QColor(255, 255, 255, 220));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, letter);
    p.restore();
}

void FigurePainter::paintYAxis(const QRectF& panel, const Axis& axis, const QString& title) {
    const QFont tickFont = font(kTickPt), titleFont = font(kAxisTitlePt);
    const QFontMetricsF tm = metrics(tickFont), am = metrics(titleFont);
    p.save();
    p.setPen(pen(Qt::black, 0.25));
    p.setFont(tickFont);
    for (int i = 0; i < int(axis.ticks.size()); ++i) {
        const double y = yOf(panel, axis, axis.ticks[size_t(i)]);
        p.drawLine(QPointF(panel.left() - mm(1.2), y), QPointF(panel.left(), y));
        const QString& label = axis.labels.at(i);
        // Tick labels are right-aligned 2 mm left of the panel and centred vertically on their
        // tick.
        p.drawText(QPointF(panel.left() - mm(2) - tm.horizontalAdvance(label),
                           y + tm.ascent() / 2 - tm.descent() / 2),
                   label);
    }
    p.setFont(titleFont);
    // Titles all sit at the 10 mm margin, turned to read upward. With two lines the origin moves
    // right by a line, so the earlier line, drawn a line to the left, stays inside the margin.
    p.translate(page.left() + mm(10) + am.ascent() + (titleLines - 1) * am.lineSpacing(),
                panel.center().y());
    p.rotate(-90);
    // A title longer than its panel is high goes on two lines, the unit under the name.
    const int split = title.indexOf(QStringLiteral(" ("));
    QStringList lines{title};
    if (titleLines > 1 && am.horizontalAdvance(title) > panel.height() && split > 0)
        lines = QStringList{title.left(split), title.mid(split + 1)};
    for (int i = 0; i < lines.size(); ++i) {
        const double width = am.horizontalAdvance(lines.at(i));
        p.drawText(QPointF(-width / 2, (i - lines.size() + 1) * am.lineSpacing()), lines.at(i));
    }
    p.restore();
}

// Ticks of the common distance axis on every panel; labels and the axis title only under the
// lowest.
void FigurePainter::paintXTicks(const QRectF& panel, bool labelled) {
    const QFont tickFont = font(kTickPt), titleFont = font(kAxisTitlePt);
    const QFontMetricsF tm = metrics(tickFont), am = metrics(titleFont);
    p.save();
    p.setPen(pen(Qt::black, 0.25));
    p.setFont(tickFont);
    for (int i = 0; i < int(distance.ticks.size()); ++i) {
        // Ticks are in display units and are turned back into metres before being placed.
        const double x = xOf(distanceFromDisplay(distance.ticks[size_t(i)]));
        p.drawLine(QPointF(x, panel.bottom()), QPointF(x, panel.bottom() + mm(1.2)));
        if (!labelled)
            continue;
        const QString& label = distance.labels.at(i);
        p.drawText(
            QPointF(x - tm.horizontalAdvance(label) / 2, panel.bottom() + mm(2) + tm.ascent()),
            label);
    }
    if (labelled) {
        p.setFont(titleFont);
        const QString title =
            QStringLiteral("Distance along line (%1)").arg(figureUnit(distanceUnitLabel()));
        // The title is centred under the section, below the tick labels.
        p.drawText(QPointF(panel.center().x() - am.horizontalAdvance(title) / 2,
                           panel.bottom() + mm(2) + tm.height() + mm(1.5) + am.ascent()),
                   title);
    }
    p.restore();
}

void FigurePainter::paintNote(const QRectF& panel, const QString& text) {
    p.save();
    p.setFont(font(kHeaderPt));
    p.setPen(QColor(90, 90, 90));
    p.drawText(panel, Qt::AlignCenter, text);
    p.restore();
}

void FigurePainter::paintProfile(const QRectF& panel, const ProfileData& data, const Axis& axis,
                                 const QString& letter) {
    paintYAxis(panel, axis, QStringLiteral("%1 (%2)").arg(data.title, data.unit()));
    paintXTicks(panel, false);
    if (data.empty()) {
        paintNote(panel, QStringLiteral("No stations on this line"));
        paintFrame(panel, letter);
        return;
    }
    const std::vector<double>& distances = data.distances;
    p.save();
    // Clipped to the panel so values beyond the axis cannot spill into neighbouring panels.
    p.setClipRect(panel);
    const auto point = [&](size_t i, double value) {
        return QPointF(xOf(distances[i]), yOf(panel, axis, data.display(value)));
    };
    // The regional under the model, as the program draws it.
    p.setPen(pen(kRegional, 0.2));
    paintCurve(data, data.regional, panel, axis);
    p.setPen(pen(kModeled, 0.4));
    paintCurve(data, data.modeled, panel, axis);
    // With more than 400 stations the open circles are replaced by small filled dots without an
    // outline.
    const bool dense = distances.size() > 400;
    const double radius = dense ? mm(0.35) : mm(0.7);
    p.setPen(dense ? Qt::NoPen : pen(kMeasured, 0.2));
    p.setBrush(dense ? QBrush(kMeasured) : QBrush(Qt::NoBrush));
    for (size_t i = 0; i < data.measured.size() && i < distances.size(); ++i)
        if (isMeasured(data.measured[i]) && std::isfinite(distances[i]))
            p.drawEllipse(point(i, data.measured[i]), radius, radius);
    p.restore();
    paintFrame(panel, letter);
}

// A curve along the line in the pen set; a station without a value breaks it.
void FigurePainter::paintCurve(const ProfileData& data, const std::vector<double>& values,
                               const QRectF& panel, const Axis& axis) {
    const std::vector<double>& distances = data.distances;
    // Points are drawn in order of distance, whatever the stations' order. The stable sort keeps
    // stations at equal distances in their given order.
    std::vector<size_t> order(distances.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return distances[a] < distances[b]; });
    QPolygonF curve;
    for (size_t i : order) {
        // A missing or non-finite value ends the current piece, so a gap is drawn, not a line
        // across it. An empty vector, such as an absent regional, draws nothing.
        if (i < values.size() && std::isfinite(values[i]) && std::isfinite(distances[i])) {
            curve << QPointF(xOf(distances[i]), yOf(panel, axis, data.display(values[i])));
        } else {
            p.drawPolyline(curve);
            curve.clear();
        }
    }
    p.drawPolyline(curve);
}

void FigurePainter::paintResiduals(const QRectF& panel, const ProfileData& data,
                                   const Axis& residual, const QString& letter) {
    paintYAxis(panel, residual, QStringLiteral("Residual (%1)").arg(data.unit()));
    paintXTicks(panel, false);
    if (data.empty()) {
        paintFrame(panel, letter);
        return;
    }
    p.save();
    p.setClipRect(panel);
    // The y of a zero residual, where the dashed line runs and every stem starts.
    const double zero = yOf(panel, residual, 0.0);
    QPen dashed = pen(kZeroLine, 0.2);
    dashed.setStyle(Qt::DashLine);
    p.setPen(dashed);
    p.drawLine(QPointF(panel.left(), zero), QPointF(panel.right(), zero));
    const std::vector<double> values = residualsOf(data.measured, data.modeled);
    const bool dense = values.size() > 400;
    p.setBrush(kMeasured);
    for (size_t i = 0; i < values.size() && i < data.distances.size(); ++i) {
        if (!isMeasured(values[i]) || !std::isfinite(data.distances[i]))
            continue;
        const QPointF end(xOf(data.distances[i]), yOf(panel, residual, data.display(values[i])));
        // Stems are left out above 400 stations; the dots alone show the residuals.
        if (!dense) {
            p.setPen(pen(kMeasured, 0.2));
            p.drawLine(QPointF(end.x(), zero), end);
        }
        p.setPen(Qt::NoPen);
        p.drawEllipse(end, mm(0.45), mm(0.45));
    }
    p.restore();
    paintFrame(panel, letter);
}

QTransform FigurePainter::sectionTransform() const {
    const QRectF& panel = layout.section;
    const double sx = panel.width() / (c.sHigh - c.sLow);
    const double sz = panel.height() / (layout.zTop - layout.zBottom);
    // The same mapping as xOf and zOf as one matrix, with z flipped since panel y grows downward.
    // Paths can then be mapped whole.
    return QTransform(sx, 0, 0, -sz, panel.left() - c.sLow * sx, panel.top() + layout.zTop * sz);
}

void FigurePainter::paintSection() {
    const QRectF& panel = layout.section;
    paintYAxis(panel, elevation,
               QStringLiteral("Elevation (%1)").arg(figureUnit(distanceUnitLabel())));
    paintXTicks(panel, true);
    // Bodies and stations are clipped to the section. Labels and the scale bar place themselves
    // inside it, and the frame comes last, on top.
    p.save();
    p.setClipRect(panel);
    paintBodies();
    paintStations();
    p.restore();
    // Labels go before the scale bar, as the bar avoids the boxes they leave in `taken`.
    paintBodyLabels();
    paintScaleBar();
    paintFrame(panel, sectionLetter);
}

void FigurePainter::paintBodies() {
    const QTransform toPanel = sectionTransform();
    // Far-off parts are cut away before they reach a vector file as enormous numbers.
    QPainterPath window;
    // A margin of 5 mm around the panel. Only outlines that reach past it are cut, so those wholly
    // inside are drawn as given.
    window.addRect(layout.section.adjusted(-mm(5), -mm(5), mm(5), mm(5)));
    // Bodies are drawn in list order, so the last covers the others. Outlines are drawn in a
    // darker shade of their fill.
    for (const FigureBody& body : c.bodies) {
        p.setPen(pen(body.color.darker(170), 0.2));
        p.setBrush(body.color);
        if (!body.outline.isEmpty()) {
            QPainterPath shape = toPanel.map(body.outline);
            if (!window.contains(shape.boundingRect()))
                shape = shape.intersected(window);
            p.drawPath(shape);
        }
        const double r = mm(0.45);
        for (const QPointF& dot : body.dots) {
            const QPointF at = toPanel.map(dot);
            // A dot is drawn only when it lies within the panel, enlarged by its radius.
            if (layout.section.adjusted(-r, -r, r, r).contains(at))
                p.drawEllipse(at, r, r);
        }
    }
}

// Named by the panel the set's profile stands in, the top one.
QString FigurePainter::secondStationsLegend() const {
    return stationsMarked(c.second->stations) ? QStringLiteral("Station of (a)")
                                              : QStringLiteral("Stations of (a)");
}

bool FigurePainter::stationsMarked(const std::vector<QPointF>& stations) {
    const auto finite = std::count_if(stations.begin(), stations.end(), [](const QPointF& s) {
        return std::isfinite(s.x()) && std::isfinite(s.y());
    });
    // More than 150 finite stations are shown as the surface line alone, without triangles. The
    // legend follows the same rule.
    return finite <= 150;
}

// The stations stand on the surface line as small triangles, point down on their place; a
// second set's (often a line flown above the ground) in its own colour over the first's.
void FigurePainter::paintStations() {
    paintStationsOf(c.stations, Qt::black);
    if (c.second)
        paintStationsOf(c.second->stations, kSecondStations);
}

void FigurePainter::paintStationsOf(const std::vector<QPointF>& stations, const QColor& colour) {
    std::vector<QPointF> shown;
    for (const QPointF& s : stations)
        if (std::isfinite(s.x()) && std::isfinite(s.y()))
            shown.push_back(s);
    // Sorted by distance so the surface line runs along the section and does not zigzag.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    QPolygonF line;
    for (const QPointF& s : shown)
        line << QPointF(xOf(s.x()), zOf(s.y()));
    p.setPen(pen(colour, 0.3));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
    if (!stationsMarked(stations))
        return;
    const double a = mm(0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPointF& at : line)
        p.drawPolygon(QPolygonF(
            {QPointF(at.x() - a, at.y() - 2 * a), QPointF(at.x() + a, at.y() - 2 * a), at}));
}

// Each body in view is named with its properties, in a box placed on the body or beside it
// where it covers no other label.
void FigurePainter::paintBodyLabels() {
    const QTransform toPanel = sectionTransform();
    const QFont nameFont = font(kLabelPt, true), plainFont = font(kLabelPt);
    const QFontMetricsF nm = metrics(nameFont), pm = metrics(plainFont);
    const QRectF& panel = layout.section;
    const QRectF inner = panel.adjusted(mm(1), mm(1), -mm(1), -mm(1));
    // Bodies are taken in reverse, so the topmost body, drawn last, places its label first and
    // gets the best place.
    for (auto it = c.bodies.rbegin(); it != c.bodies.rend(); ++it) {
        const FigureBody& body = *it;
        const QRectF shape = toPanel.mapRect(body.extent());
        if (body.outline.isEmpty() && body.dots.empty())
            continue;
        // A body out of view gets no label; a single dot has no area but may well show.
        QRectF visible = shape.intersected(panel);
        // A dot has a zero-size extent, so its intersection is null as well. It is still labelled,
        // at its centre, when that lies in the panel.
        if (visible.isNull()) {
            if (!panel.contains(shape.center()))
                continue;
            visible = QRectF(shape.center(), QSizeF(0, 0));
        }
        double width = nm.horizontalAdvance(body.name);
        for (const QString& line : body.properties)
            width = std::max(width, pm.horizontalAdvance(line));
        const double pad = mm(0.8);
        const QSizeF size(width + 2 * pad,
                          nm.height() + body.properties.size() * pm.height() + 2 * pad);
        const QPointF centre = visible.center();
        // On the body when it is larger than its label, beside it when the label would hide it.
        const bool roomInside =
            visible.width() >= size.width() + mm(2) && visible.height() >= size.height() + mm(2);
        const QPointF onBody = centre - QPointF(size.width() / 2, size.height() / 2);
        // Candidates to the right, left, below and above, 1.5 mm from the visible part. The place
        // on the body is tried first when there is room inside, and last otherwise.
        const QPointF beside[] = {
            QPointF(visible.right() + mm(1.5), centre.y() - size.height() / 2),
            QPointF(visible.left() - mm(1.5) - size.width(), centre.y() - size.height() / 2),
            QPointF(centre.x() - size.width() / 2, visible.bottom() + mm(1.5)),
            QPointF(centre.x() - size.width() / 2, visible.top() - mm(1.5) - size.height())};
        std::vector<QPointF> candidates(std::begin(beside), std::end(beside));
        candidates.insert(roomInside ? candidates.begin() : candidates.end(), onBody);
        const auto free = [&](const QRectF& box) {
            // A box must lie inside the panel, 1 mm in from its edge, and overlap no label already
            // placed.
            if (!inner.contains(box))
                return false;
            return std::none_of(taken.begin(), taken.end(),
                                [&](const QRectF& t) { return t.intersects(box); });
        };
        QRectF box(onBody, size);
        bool placed = false;
        for (const QPointF& at : candidates)
            if (free(QRectF(at, size))) {
                box = QRectF(at, size);
                placed = true;
                break;
            }
        if (!placed) {
            // Inside the panel at least, below the labels already there if need be.
            box.moveLeft(std::clamp(box.left(), inner.left(), inner.right() - size.width()));
            box.moveTop(std::clamp(box.top(), inner.top(), inner.bottom() - size.height()));
            // The clamped box slides down half its height at a time, up to 20 times. After that it
            // is placed where it stands, even if it overlaps.
            for (int tries = 0; tries < 20 && !free(box); ++tries)
                box.translate(0, size.height() / 2);
        }
        taken.push_back(box);
        p.save();
        p.setPen(pen(QColor(150, 150, 150), 0.15));
        p.setBrush(QColor(255, 255, 255, 225));
        p.drawRect(box);
        p.setPen(Qt::black);
        p.setFont(nameFont);
        double y = box.top() + pad + nm.ascent();
        p.drawText(QPointF(box.left() + pad, y), body.name);
        y += nm.descent();
        p.setFont(plainFont);
        for (const QString& line : body.properties) {
            y += pm.ascent();
            p.drawText(QPointF(box.left() + pad, y), line);
            y += pm.descent();
        }
        p.restore();
        // Name and properties of every labelled body are reported in the order they were placed.
        layout.bodyLabels << QStringList(body.name) + body.properties;
    }
}

// A bar of a round length with the exaggeration beside it, in the lower corner that hides the
// least of the bodies and labels.
void FigurePainter::paintScaleBar() {
    const QRectF& panel = layout.section;
    const double perMetre = panel.width() / (c.sHigh - c.sLow);
    // Aims at a sixth of the panel's width, in display units, and lets roundScaleLength choose the
    // round length.
    const double wanted = distanceToDisplay(panel.width() / 6 / perMetre);
    const double length = roundScaleLength(wanted);
    layout.scaleBar = length;
    const double barWidth = distanceFromDisplay(length) * perMetre;
    const QFont f = font(kLabelPt);
    const QFontMetricsF m = metrics(f);
    const QString lengthText = QStringLiteral("%1 %2").arg(QString::number(length, 'g', 6),
                                                           figureUnit(distanceUnitLabel()));
    // An exaggeration of exactly 1 is named true scale; any other value is shown to four
    // significant digits.
    const QString veText =
        layout.exaggeration == 1.0
            ? QStringLiteral("V.E. 1\u00d7 (true scale)")
            : QStringLiteral("V.E. %1\u00d7").arg(QString::number(layout.exaggeration, 'g', 4));
    const double pad = mm(1);
    // Room for the bar or its length text, whichever is wider, then 3 mm and the exaggeration
    // text. The height holds the 1.2 mm bar, 0.8 mm and a line of text.
    const QSizeF size(std::max(barWidth, m.horizontalAdvance(lengthText)) + mm(3) +
                          m.horizontalAdvance(veText) + 2 * pad,
                      mm(1.2) + mm(0.8) + m.height() + 2 * pad);
    const QPointF corners[] = {
        QPointF(panel.left() + mm(1.5), panel.bottom() - mm(1.5) - size.height()),
        QPointF(panel.right() - mm(1.5) - size.width(), panel.bottom() - mm(1.5) - size.height())};
    const QTransform toPanel = sectionTransform();
    // Counts the area a box would cover. Bodies count once, labels ten times, so covering a label
    // weighs more than covering a body.
    const auto hidden = [&](const QRectF& box) {
        double area = 0.0;
        for (const FigureBody& body : c.bodies) {
            const QRectF r = toPanel.mapRect(body.extent()).intersected(box);
            area += r.width() * r.height();
        }
        for (const QRectF& t : taken) {
            const QRectF r = t.intersected(box);
            area += 10 * r.width() * r.height();
        }
        return area;
    };
    QRectF box(corners[0], size);
    // The left corner is used unless the right one covers strictly less.
    if (hidden(QRectF(corners[1], size)) < hidden(box))
        box = QRectF(corners[1], size);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 225));
    p.drawRect(box);
    const double barLeft = box.left() + pad, barTop = box.top() + pad;
    p.setPen(pen(Qt::black, 0.2));
    p.setBrush(Qt::black);
    // The bar is drawn as two halves, black and white, so it shows half the length too.
    p.drawRect(QRectF(barLeft, barTop, barWidth / 2, mm(1.2)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(barLeft + barWidth / 2, barTop, barWidth / 2, mm(1.2)));
    p.setFont(f);
    p.setPen(Qt::black);
    const double baseline = barTop + mm(1.2) + mm(0.8) + m.ascent();
    p.drawText(QPointF(barLeft, baseline), lengthText);
    p.drawText(
        QPointF(barLeft + std::max(barWidth, m.horizontalAdvance(lengthText)) + mm(3), baseline),
        veText);
    p.restore();
}

} // namespace

FigureLayout paintSectionFigure(QPainter& painter, const FigureContent& content, const QRectF& page,
                                double dpi, double exaggeration) {
    // An empty or non-finite distance range, a non-positive dpi or an empty page draws nothing and
    // returns an empty layout. This keeps xOf and the transforms from dividing by zero.
    if (!(content.sHigh > content.sLow) || !std::isfinite(content.sLow) ||
        !std::isfinite(content.sHigh) || !(dpi > 0.0) || page.isEmpty())
        return FigureLayout();
    return FigurePainter(painter, content, page, dpi, exaggeration).paint();
}

// The rounding chooseSectionScale uses, open to callers outside this file.
double roundExaggeration(double fit) {
    return roundExaggerationImpl(fit);
}
