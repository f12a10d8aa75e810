// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/crosssection/sectionwells.h"

#include "core/document/projectdocument.h"
#include "core/document/wellstore.h"
#include "core/model/displayunits.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {
const QColor kWellColour(20, 60, 140);
// Half the length of the horizontal ticks drawn at a collar and at each top; the label offsets
// below are measured from it as well.
constexpr double kTick = 6.0;
// Pixels beyond these are not drawn: a well far off to the side of a deep zoom.
constexpr double kFar = 1e6;

QString length(double metres) {
    return QStringLiteral("%1 %2").arg(QString::number(distanceToDisplay(metres), 'f', 1),
                                       distanceUnitLabel());
}

// Rejects NaN or infinite pixels and any beyond kFar on either axis, so a point at x = 2e6 is
// skipped rather than handed to the painter.
bool drawable(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::abs(p.x()) < kFar &&
           std::abs(p.y()) < kFar;
}

// Gives the depth below the collar and the elevation from topElevation, and shows the offset as an
// absolute distance, so the text does not say which side of the line the well lies on.
QString topText(const WellInSection& w, const WellTop& top) {
    return QStringLiteral("Well %1\nFormation %2\nDepth %3 below the collar (elevation %4)\n"
                          "%5 from the line")
        .arg(w.well->name, top.formation.isEmpty() ? QStringLiteral("(unnamed)") : top.formation,
             length(top.depth), length(w.well->topElevation(top)), length(std::abs(w.offset)));
}
} // namespace

// The filter on the scene routes its tooltip events to eventFilter, and a change to the store
// repaints the scene; with no document, nothing is connected.
SectionWells::SectionWells(CrossSection* section) : QObject(section), section(section) {
    if (section->getScene())
        section->getScene()->installEventFilter(this);
    if (ProjectDocument* document = section->document())
        connect(&WellStore::of(*document), &WellStore::changed, section->getScene(),
                qOverload<>(&QWidget::update));
}

// With no store for the document this stays 0.
unsigned SectionWells::revision() const {
    const WellStore* store = WellStore::find(section->document());
    return store ? store->revision() : 0;
}

// Without a store or a source no wells are shown; the source's showWithin is the distance from the
// line within which wells are taken.
std::vector<WellInSection> SectionWells::shown(const SectionGeometry& g) const {
    const WellStore* store = WellStore::find(section->document());
    if (!store || !store->source())
        return {};
    return wellsNearSection(store->wells(), g, store->source()->showWithin);
}

void SectionWells::draw(QPainter& painter, const SectionGeometry& g, const QRectF& view) const {
    const std::vector<WellInSection> wells = shown(g);
    if (wells.empty())
        return;
    // Saved and restored so that the smaller font and the pens set here do not leak into the
    // caller's later drawing.
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (const WellInSection& w : wells) {
        const QPointF collar = g.sectionToPixel(w.along, w.well->collar);
        const QPointF foot = g.sectionToPixel(w.along, w.well->collar - w.well->totalDepth());
        // The foot is the collar lowered by the total depth; a well is dropped whole if either end
        // cannot be drawn or its collar lies more than 200 px to either side of the view.
        if (!drawable(collar) || !drawable(foot) || collar.x() < view.left() - 200 ||
            collar.x() > view.right() + 200)
            continue;
        painter.setPen(QPen(kWellColour, 2));
        painter.drawLine(collar, foot);
        painter.drawLine(collar - QPointF(kTick, 0), collar + QPointF(kTick, 0));
        painter.drawText(collar + QPointF(-kTick, -4), w.well->name);
        painter.setPen(QPen(kWellColour, 1));
        // Tops use a 1-pixel pen; a top whose pixel cannot be drawn is skipped, while the well's
        // line and its other tops still are drawn.
        for (const WellTop& top : w.well->tops) {
            const QPointF at = g.sectionToPixel(w.along, w.well->topElevation(top));
            if (!drawable(at))
                continue;
            painter.drawLine(at - QPointF(kTick, 0), at + QPointF(kTick, 0));
            painter.drawText(at + QPointF(kTick + 2, 4), top.formation);
        }
    }
    painter.restore();
}

QString SectionWells::hoverText(QPointF pixel, const SectionGeometry& g) const {
    // Starting at kReach limits the search to tops within 5 px; because the test is <=, a later
    // top at an equal distance wins. For example, tops 3 px and 4 px away give the text of the 3
    // px one.
    double best = kReach;
    QString text;
    for (const WellInSection& w : shown(g)) {
        for (const WellTop& top : w.well->tops) {
            const QPointF at = g.sectionToPixel(w.along, w.well->topElevation(top));
            const double d = std::hypot(at.x() - pixel.x(), at.y() - pixel.y());
            if (d <= best) {
                best = d;
                text = topText(w, top);
            }
        }
    }
    return text;
}

bool SectionWells::eventFilter(QObject* watched, QEvent* event) {
    // Only tooltip events on the scene are handled; every other event passes on untouched.
    if (watched != section->getScene() || event->type() != QEvent::ToolTip)
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = hoverText(help->pos(), section->sectionGeometry());
    // Returning false here lets the scene deal with the tooltip itself when no top is within
    // reach.
    if (text.isEmpty())
        return false;
    QToolTip::showText(help->globalPos(), text, section->getScene());
    return true;
}
