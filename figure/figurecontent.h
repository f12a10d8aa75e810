// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"
#include "core/observations/misfit.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ProjectDocument;
class StationSet;

// What a report figure of one cross section shows, taken from the model once and free of any
// window: the profile, the stations and the bodies' outlines in the section plane. Distances
// and elevations in metres (z up), values in the set's field's SI unit, as the model stores them.

// One body as the section shows it.
struct FigureBody {
    QString name;
    QColor color;
    // The density contrast and, where the body has them, its magnetic properties and strike
    // length, in display units: what a reader needs to redo the model. Written in words of one
    // script ("density -300 kg/m³"), so that each stays one run of text in a PDF or SVG and
    // can be searched for.
    QStringList properties;
    // The outline in (along-line distance, elevation); a point cloud has dots instead.
    QPainterPath outline;
    std::vector<QPointF> dots;

    // What the body covers in the section, outline or dots; empty without either.
    QRectF extent() const;
};

// A second set's values along the section, drawn in a profile of their own above the first.
struct FigureProfile {
    QString setName;
    FieldKind field = FieldKind::gravity;
    std::vector<double> distances;
    std::vector<double> measured; // NODATA_VALUE where a station has none
    std::vector<double> modeled;
    // Offset plus regional at each station while the set's field has a regional; else empty.
    std::vector<double> regional;
    std::optional<Misfit> misfit;
    std::vector<QPointF> stations; // (distance, elevation), drawn in the section with the first's
};

// The map line a section runs along.
struct FigureLine {
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 0.0;
};

struct FigureContent {
    QString title;
    QString setName;
    QString date;
    FigureLine line;
    std::vector<double> distances;
    std::vector<double> measured; // NODATA_VALUE where a station has none
    std::vector<double> modeled;
    std::vector<double> regional;   // as a FigureProfile's
    std::vector<QPointF> stations;  // (distance, elevation)
    std::vector<FigureBody> bodies; // drawn in this order, the last on top
    std::optional<Misfit> misfit;
    double sLow = 0.0, sHigh = 1.0; // the along-line range shown
    // What the set measures, and the name its axis gives it before the unit.
    FieldKind field = FieldKind::gravity;
    QString fieldTitle = QStringLiteral("Gravity");
    // A set of another field along the same line, shown above the first; none by default.
    std::optional<FigureProfile> second;
};

// The figure of `set` along `line` over [sLow, sHigh]: visible active bodies of the document
// (the first of its list drawn on top, as in the program), stations, measured and modeled
// values with the document's offset. `set` may be null: a section without a profile.
FigureContent figureContentOf(const ProjectDocument& document, const StationSet* set,
                              const FigureLine& line, double sLow, double sHigh);

// The values of `set` along `line`, with the document's offset, for a second profile.
FigureProfile figureProfileOf(const StationSet& set, const FigureLine& line);

// The name a value axis gives a field before its unit: "Gravity", "Tzz", "\u0394T".
QString figureFieldTitle(FieldKind field);

// The range a section with automatic bounds shows: from the line's start to its farthest
// station, with a little room on both sides so that no station sits on the frame. [0, 1]
// without any finite distance.
std::pair<double, double> automaticFigureRange(const std::vector<double>& distances);

// The line an automatic cross section follows: the set's first station to its last.
FigureLine lineThroughStations(const StationSet& set);

// Today's date as ISO 8601; SOURCE_DATE_EPOCH, when set, fixes it, so that a scripted report
// is the same file when made again.
QString figureDate();

// A number for a label: up to `digits` significant digits, no exponent for ordinary
// magnitudes and "×10ⁿ" for the others.
QString figureNumber(double value, int digits = 4);

// A unit as a figure prints it: "kg/m^3" becomes "kg/m³".
QString figureUnit(const QString& unit);
