// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/crosssection/prismdrawtool.h"

#include "core/document/projectdocument.h"
#include "core/model/polygonprismitem.h"
#include "core/section/snapping.h"
#include "gui/crosssection/crosssection.h"
#include "gui/crosssection/crosssectionscene.h"
#include "gui/services/windowservices.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Drawn prisms take these in turn, so that neighbouring units of a traced section tell apart.
const QColor kTraceColours[] = {QColor(230, 196, 120), QColor(150, 190, 220),
                                QColor(170, 210, 150), QColor(220, 160, 150),
                                QColor(190, 170, 215), QColor(210, 210, 140)};
// The outline, handles and closing edge of the drawing in progress use this colour.
const QColor kDraftColour(20, 60, 160);

// Returns the lowest free "Prism n". With "Prism 1" and "Prism 3" listed, this gives "Prism 2".
// Names of any mass item count, not only prisms.
QString freeName(const ProjectDocument& document) {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Prism %1").arg(n);
        const auto& items = document.massItems();
        if (std::none_of(items.begin(), items.end(),
                         [&name](const MassItem* item) { return item->getName() == name; }))
            return name;
    }
}

// Scans from the end, so the most recently listed polygon prism is returned. Returns nullptr when
// there is none.
const PolygonPrismItem* lastPrism(const ProjectDocument& document) {
    const auto& items = document.massItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (auto* prism = dynamic_cast<const PolygonPrismItem*>(*it))
            return prism;
    return nullptr;
}

// Only polygon prisms are counted, so other mass items do not advance the colour palette.
int prismCount(const ProjectDocument& document) {
    const auto& items = document.massItems();
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const MassItem* item) {
        return dynamic_cast<const PolygonPrismItem*>(item) != nullptr;
    }));
}

} // namespace

PrismDrawTool::PrismDrawTool(CrossSectionScene& scene) : scene(scene) {}

QString PrismDrawTool::hint() {
    return QStringLiteral("Draw prism: click the corners; double-click or Enter closes, "
                          "Backspace removes the last corner, Escape cancels, Ctrl places "
                          "without snapping");
}

void PrismDrawTool::showHint(const QString& text) const {
    if (WindowServices* services = scene.windowServices())
        services->showDragPosition(text);
}

// Needs both a window and a document. A section line without length is refused, since no corner
// could be placed along it. Starting again drops corners from an earlier drawing, and focus is
// taken so that Enter, Backspace and Escape reach the scene.
void PrismDrawTool::start() {
    if (!scene.crossSection() || !scene.projectDocument())
        return;
    if (!scene.tracingLine().valid) {
        showHint(QStringLiteral("Draw prism: the section line has no length; give it two "
                                "different end points first"));
        return;
    }
    active = true;
    placed.clear();
    next.reset();
    scene.setCursor(Qt::CrossCursor);
    scene.setFocus(Qt::OtherFocusReason);
    showHint(hint());
    scene.update();
}

// This is also the last step of close(). It clears the snap mark so that no marker is left on the
// drawing.
void PrismDrawTool::cancel() {
    if (!active)
        return;
    active = false;
    placed.clear();
    next.reset();
    scene.setSnapMark({});
    scene.setCursor(Qt::ArrowCursor);
    showHint(QString());
    scene.update();
}

void PrismDrawTool::follow(QPoint pointer, Qt::KeyboardModifiers modifiers) {
    if (!active)
        return;
    // With Ctrl held, a default-constructed place is used instead of asking the scene to snap.
    const CrossSectionScene::SnapPlace place = modifiers & Qt::ControlModifier
                                                   ? CrossSectionScene::SnapPlace()
                                                   : scene.snapPlace(pointer, {});
    scene.setSnapMark(place);
    if (place.kind != snapping::Snap::Kind::none) {
        next = place.section;
    } else {
        // Without a snap, the raw pointer is converted to section coordinates. A non-finite result
        // leaves next empty, so a click there places nothing.
        const QPointF at = scene.crossSection()->pixelToSection(pointer.x(), pointer.y());
        next = std::isfinite(at.x()) && std::isfinite(at.y()) ? std::optional<QPointF>(at)
                                                              : std::nullopt;
    }
    scene.update();
}

void PrismDrawTool::addCorner(QPoint pointer, Qt::KeyboardModifiers modifiers) {
    // Following first makes the click land exactly where the outline was last shown, including any
    // snap.
    follow(pointer, modifiers);
    if (!next)
        return;
    // A click on the last corner's place (the second half of a double click) adds nothing.
    if (!placed.empty()) {
        const CrossSection* window = scene.crossSection();
        const QPointF last = window->sectionToPixel(placed.back().x(), placed.back().y());
        const QPointF here = window->sectionToPixel(next->x(), next->y());
        // The test is done in pixels, so "same place" means within one screen pixel whatever the
        // zoom.
        if (std::hypot(last.x() - here.x(), last.y() - here.y()) < 1.0)
            return;
    }
    placed.push_back(*next);
    showHint(QStringLiteral("Draw prism: %1 corner(s) placed; double-click or Enter closes, "
                            "Backspace removes the last, Escape cancels")
                 .arg(placed.size()));
    scene.update();
}

void PrismDrawTool::removeLastCorner() {
    if (!active || placed.empty())
        return;
    placed.pop_back();
    showHint(hint());
    scene.update();
}

PolygonPrismItem* PrismDrawTool::close() {
    if (!active)
        return nullptr;
    if (static_cast<int>(placed.size()) < kMinCorners) {
        showHint(QStringLiteral("Draw prism: a prism needs at least %1 corners; %2 placed")
                     .arg(kMinCorners)
                     .arg(placed.size()));
        return nullptr;
    }
    ProjectDocument* document = scene.projectDocument();
    // The prism must be made before cancel(), because cancel() clears the placed corners.
    PolygonPrismItem* prism = makePrism(*document, scene.tracingLine(), placed);
    cancel();
    document->add(prism);
    // Selection goes through the window services when there are any. Otherwise the scene selects
    // the prism itself.
    if (WindowServices* services = scene.windowServices())
        services->selectBody(prism);
    else
        scene.selectBody(prism);
    return prism;
}

PolygonPrismItem* PrismDrawTool::makePrism(ProjectDocument& document,
                                           const snapping::SectionLine& line,
                                           const std::vector<QPointF>& corners) {
    auto prism = std::make_unique<PolygonPrismItem>(&document);
    // The first ordered corner's distance becomes the axis point. For example, ordered distances
    // 120, 150 and 130 give the position line start + 120·(ux, uy) and vertex x values 0, 30 and
    // 10. Elevations stay as drawn in vertex y.
    const std::vector<QPointF> ordered = snapping::clockwiseFromFirst(corners);
    const double first = ordered.front().x();
    prism->setName(freeName(document));
    prism->setAzimuth(snapping::alongLineAzimuth(line));
    prism->setPosition(Point3D(line.x1 + first * line.ux, line.y1 + first * line.uy, 0.0));
    std::vector<Point3D> vertices;
    vertices.reserve(ordered.size());
    for (const QPointF& corner : ordered)
        vertices.emplace_back(corner.x() - first, corner.y(), 0.0);
    prism->setVertices(vertices);
    // The new prism is not listed yet, so this finds the previously drawn prism. Density is 0 when
    // there is none.
    const PolygonPrismItem* previous = lastPrism(document);
    prism->setDensity(previous ? previous->getDensity() : 0.0);
    const int palette = static_cast<int>(std::size(kTraceColours));
    // The count is taken before the new prism is listed. The first prism gets the first colour,
    // and with six colours the seventh wraps back to it.
    prism->setColor(kTraceColours[prismCount(document) % palette]);
    return prism.release();
}

// Corners are converted from section points at each paint, so the drawing follows any zoom or pan.
void PrismDrawTool::paint(QPainter& painter) const {
    if (!active)
        return;
    const CrossSection* window = scene.crossSection();
    QPolygonF outline;
    for (const QPointF& corner : placed)
        outline << window->sectionToPixel(corner.x(), corner.y());
    const bool pointerShown = next.has_value();
    const QPointF pointer = pointerShown ? window->sectionToPixel(next->x(), next->y()) : QPointF();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kDraftColour, 1.5));
    // The polyline runs on to the pointer, showing the edge a click would add.
    painter.drawPolyline(pointerShown ? QPolygonF(outline) << pointer : outline);
    // With fewer than two corners, a closing edge would just repeat the rubber-band line.
    if (pointerShown && outline.size() >= 2) {
        // The edge that closing would add.
        painter.setPen(QPen(kDraftColour, 1, Qt::DashLine));
        painter.drawLine(pointer, outline.front());
    }
    painter.setPen(QPen(kDraftColour, 1));
    painter.setBrush(Qt::white);
    // Each corner gets a white 6×6 handle centred on it, drawn over the lines.
    for (const QPointF& corner : outline)
        painter.drawRect(QRectF(corner.x() - 3, corner.y() - 3, 6, 6));
    painter.restore();
}
