// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/model/magnetization.h"

#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CrossSection;
class ProjectDocument;
class QMdiArea;

// Window → Plan view: the project on its map. Every set's stations coloured by their residual
// (measured less modeled, with a scale of its own for each field, right of the map), every cross
// section's line with an arrow in its along-line direction, each body's footprint (a finite strike
// as the ground it covers, an infinite one as its strike line) and the wells. The wheel zooms about
// the pointer, a drag pans, Home shows everything; a click on a section's line brings that section
// forward, and a pointer resting on a station shows its values.
class PlanView : public QWidget {
    Q_OBJECT

public:
    using SectionList = std::function<std::vector<CrossSection*>()>;
    PlanView(ProjectDocument* document, SectionList sections, QWidget* parent = nullptr);

    void showEverything();
    QPointF mapToPixel(QPointF map) const;
    QPointF pixelToMap(QPointF pixel) const;
    double metresPerPixel() const { return scale; }
    // The section whose line passes within reach of `pixel`; none when there is none.
    CrossSection* sectionAt(QPointF pixel) const;
    // The values of the station nearest `pixel` within reach; empty when there is none.
    QString stationText(QPointF pixel) const;
    // The largest residual of a field the colours tell apart (its display unit); beyond it
    // they saturate. Each field has its own: nT and mGal have nothing in common.
    double residualLimit(FieldKind field = FieldKind::gravity) const;
    static constexpr double kReach = 5.0;
    // Where the map is drawn: the widget less the strip of the legends at its right, so that
    // no legend ever hides a station, however small the window.
    QRect mapFrame() const;
    // One colour scale per field that has stations, top to bottom.
    struct Legend {
        FieldKind field = FieldKind::gravity;
        QString title; // the field and its unit
        QRect bar;     // the colour bar; its labels lie right of it, the title above
        QRect frame;   // all of it
    };
    std::vector<Legend> legends() const;
    // Follows the end points of every listed section, so that a moved line shows at once.
    void followSections();

signals:
    void sectionChosen(CrossSection* section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Station {
        QPointF map;
        double residual = 0.0; // display units; NaN without a measured value
        QString set;
        FieldKind field = FieldKind::gravity;
        int index = 0;
        double z = 0.0, measured = 0.0, modeled = 0.0;
    };
    std::vector<Station> stations() const;
    static double limitOf(const std::vector<Station>& list, FieldKind field);
    // The fields of the sets that have stations, in a fixed order.
    std::vector<FieldKind> shownFields() const;
    int legendStripWidth() const;
    void drawStations(QPainter& painter, const std::vector<Station>& list);
    void drawBodies(QPainter& painter);
    void drawSections(QPainter& painter);
    void drawWells(QPainter& painter);
    void drawLegends(QPainter& painter, const std::vector<Station>& list);
    void drawScaleBar(QPainter& painter);

    ProjectDocument* document;
    SectionList sections;
    QPointF centre;      // the map point in the middle of the widget
    double scale = 1.0;  // metres per pixel
    bool fitted = false; // the first paint shows everything
    QPoint pressPixel;
    QPointF pressCentre;
    bool dragging = false;
};

// Window → Plan view: the plan view of the workspace brought forward, or a new one; a section
// chosen in it is brought forward in turn.
PlanView* showPlanView(QMdiArea& workspace, ProjectDocument& document,
                       PlanView::SectionList sections);
