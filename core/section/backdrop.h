// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/section/sectiongeometry.h"

#include <QString>
#include <QStringList>

#include <optional>

// A picture put behind a cross section's bodies (a depth-converted seismic line, a geological
// section) to trace them over. It is placed by the map positions of its left and right edges
// and the elevations of its top and bottom, not by pixels or along-line distances, so it keeps
// its place when the section's end points, bounds or station set change.
struct Backdrop {
    QString path; // as stored: a relative one from the project's folder
    double xLeft = 0.0, yLeft = 0.0, zTop = 0.0;
    double xRight = 0.0, yRight = 0.0, zBottom = 0.0;
    double opacity = 1.0; // 0 to 1

    bool operator==(const Backdrop& o) const {
        return path == o.path && xLeft == o.xLeft && yLeft == o.yLeft && zTop == o.zTop &&
               xRight == o.xRight && yRight == o.yRight && zBottom == o.zBottom &&
               opacity == o.opacity;
    }
    bool operator!=(const Backdrop& o) const { return !(*this == o); }
};

// The project line "backdrop, PATH, X_LEFT, Y_LEFT, Z_TOP, X_RIGHT, Y_RIGHT, Z_BOTTOM, OPACITY"
// that follows a CrossSection line.
namespace backdropline {
QString tag();
// The backdrop the fields name, or none with `problem` saying why.
std::optional<Backdrop> parse(const QStringList& fields, QString& problem);
QString format(const Backdrop& backdrop);
} // namespace backdropline

// A section's backdrop as the project file holds it: the line as it was read is written back
// unchanged while the backdrop is what it said, and so is a line that could not be read.
struct StoredBackdrop {
    std::optional<Backdrop> backdrop;
    QString readLine; // the line of the file, without its end of line

    // The line to write, without an end of line; empty when there is none.
    QString lineText() const;
    bool isEmpty() const { return !backdrop && readLine.isEmpty(); }
};

// The picture's rectangle in the section: along-line distances of its edges and elevations.
// sRight < sLeft when the section runs the other way: the picture is then drawn mirrored, as
// the ground it shows is seen from the other side.
struct BackdropPlacement {
    double sLeft = 0.0, sRight = 0.0, zTop = 0.0, zBottom = 0.0;
    bool mirrored() const { return sRight < sLeft; }
};

BackdropPlacement placeBackdrop(const Backdrop& backdrop, const SectionGeometry& geometry);

// The map point of the section line at along-line distance `s`.
QPointF pointOnSectionLine(const SectionGeometry& geometry, double s);

enum class BackdropCorner { topLeft, topRight, bottomLeft, bottomRight };

// The backdrop with one corner moved to along-line distance `s` and elevation `z`; the edges
// that corner does not touch stay. An edge never passes the opposite one: the picture keeps at
// least a little width and height, and its orientation.
Backdrop withCornerAt(const Backdrop& backdrop, const SectionGeometry& geometry,
                      BackdropCorner corner, double s, double z);

// A new picture filling the along-line range [sLow, sHigh] and elevations [zLow, zHigh].
Backdrop backdropFilling(const QString& path, const SectionGeometry& geometry, double sLow,
                         double sHigh, double zLow, double zHigh);
