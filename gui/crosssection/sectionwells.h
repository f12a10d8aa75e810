// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/observations/wells.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class CrossSection;
class QPainter;

// The project's wells near one cross section's line, drawn in its section as vertical lines
// from the collar down to the deepest top, with a tick and the formation's name at each top;
// a pointer resting on a top shows the well, the formation, the depth and the distance from the
// line.
class SectionWells : public QObject {
    Q_OBJECT

public:
    explicit SectionWells(CrossSection* section);

    // The wells the section shows now, projected onto its line.
    std::vector<WellInSection> shown(const SectionGeometry& geometry) const;
    void draw(QPainter& painter, const SectionGeometry& geometry, const QRectF& view) const;
    // What the pointer at `pixel` rests on: the text of the nearest top within reach, or the
    // well's line; empty for nothing.
    QString hoverText(QPointF pixel, const SectionGeometry& geometry) const;
    static constexpr double kReach = 5.0;
    // Changes whenever the drawn wells would; the drawing's kept layers compare it.
    unsigned revision() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CrossSection* section;
};
