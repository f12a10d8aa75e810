// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

class CrossSectionScene;
class PolygonPrismItem;
class ProjectDocument;
class QPainter;

namespace snapping {
struct SectionLine;
}

// Tracing a new polygon prism in a section drawing: each click places a corner (snapped to
// the prisms around unless Ctrl is held), Backspace takes the last one back, a double click
// or Enter makes the prism, Escape drops the drawing. Corners are kept as section points, so
// that zooming and panning meanwhile leave them where they were placed.
class PrismDrawTool {
public:
    explicit PrismDrawTool(CrossSectionScene& scene);

    bool isActive() const { return active; }
    void start();
    void cancel();
    void addCorner(QPoint pointer, Qt::KeyboardModifiers modifiers);
    void removeLastCorner();
    // The pointer moved: the outline follows it to where a click would place the corner.
    void follow(QPoint pointer, Qt::KeyboardModifiers modifiers);
    // Makes the prism as one step and selects it; with fewer than three corners nothing is
    // made, the user is told, and drawing goes on.
    PolygonPrismItem* close();
    // Section points (along-line distance, elevation) of the corners placed so far.
    const std::vector<QPointF>& corners() const { return placed; }
    void paint(QPainter& painter) const;

    // A prism whose corners are these section points: strike across the line, so that it is
    // drawn as traced, its axis point on the line at the first corner's distance (elevation
    // 0), its corners clockwise from the first; density of the last prism listed, name and
    // colour of its own. Not yet listed.
    static PolygonPrismItem* makePrism(ProjectDocument& document, const snapping::SectionLine& line,
                                       const std::vector<QPointF>& corners);
    static constexpr int kMinCorners = 3;
    static QString hint();

private:
    void showHint(const QString& text) const;

    CrossSectionScene& scene;
    bool active = false;
    std::vector<QPointF> placed;
    // Where a click would place the next corner, when the pointer is over the drawing.
    std::optional<QPointF> next;
};
