// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRectF>
#include <QStringList>

#include <vector>

class QPainter;
struct FigureContent;

// Where the parts of a report figure went, in the painter's device units, and the numbers a
// reader takes off it: kept so that a figure can be checked without looking at it.
struct FigureLayout {
    QRectF profile, residual, section;
    // The second set's profile and residuals above the first's; empty without a second set.
    QRectF secondProfile, secondResidual;
    double exaggeration = 1.0;
    // Elevations shown at the top and the foot of the section, in metres.
    double zTop = 0.0, zBottom = 0.0;
    // Tick values in display units, as labelled.
    std::vector<double> distanceTicks, elevationTicks, fieldTicks, residualTicks;
    std::vector<double> secondFieldTicks, secondResidualTicks;
    // The scale bar's length in display units.
    double scaleBar = 0.0;
    QStringList bodyLabels;
};

// Paints the figure of `content` onto `page`, a rectangle of the painter's device, whose
// resolution is `dpi` dots per inch: the profile, the residuals and the section stacked on
// one distance axis (a second set's profile and residuals above them when there is one), with a
// header (title, set, line, misfit, date) and a legend. Fonts are set in points and lines in
// millimetres, so a figure keeps its look at any resolution. `exaggeration` 0 chooses a round
// vertical exaggeration that shows every body and station.
FigureLayout paintSectionFigure(QPainter& painter, const FigureContent& content, const QRectF& page,
                                double dpi, double exaggeration = 0.0);

// The round exaggeration (1, 1.5, 2, 2.5, 3, 4, 5 times a power of ten) at or below `fit`,
// kept between 0.1 and 100.
double roundExaggeration(double fit);
