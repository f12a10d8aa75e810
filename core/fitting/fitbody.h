// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"
#include "core/model/massitemstate.h"
#include "core/model/point3d.h"
#include "core/model/strikeextent.h"

#include <QString>

#include <cstddef>
#include <vector>

class CloudItem;
class MassItem;

// A copy of one body's geometry as plain numbers, evaluated with the same kernels and
// constants as the item, so fits can vary it freely (and on another thread) without touching
// the item or notifying anyone.
struct FitBody {
    enum class Kind { Sphere, Cylinder, Prism, Cloud };

    Kind kind = Kind::Sphere;
    QString name;
    Point3D position;
    double radius = 0.0;
    double azimuthRadians = 0.0;
    // A cylinder's or prism's reach along its strike: a finite one uses the finite kernels,
    // as the item does.
    StrikeExtent strike;
    std::vector<Point3D> vertices; // prism corners (x across, y up), relative to position
    std::vector<Point3D> points;   // cloud offsets from position
    // Density in kg/m^3, or a cloud's mass per point in kg: the value the effect is linear in.
    double value = 0.0;
    double G = 0.0;
    double pi = 0.0;
    // Everything else the item had (its magnetisation above all), for the fields other than
    // gravity, which are evaluated on a detached item of the copy's geometry.
    MassItemState source;

    static FitBody fromItem(const MassItem& item);

    // Effect at the station in m/s^2 with the body's value replaced by `withValue`.
    double effect(const Point3D& station, double withValue) const;
    // The same at n stations at once.
    void effects(const Point3D* stations, std::size_t n, double withValue, double* out) const;
    double effect(const Point3D& station) const { return effect(station, value); }
    // The effect at n stations in the SI unit of `field` (gravity: effects() at the value).
    void fieldEffects(FieldKind field, const EarthField& earth, const Point3D* stations,
                      std::size_t n, double* out) const;
};

// The value a density fit changes: the density, or a cloud's mass per point.
double fittedValue(const MassItem& item);
void setFittedValue(MassItem& item, double value);
bool fitsMassPerPoint(const MassItem& item);
// The item's parameters with the value a density fit changes replaced: what an undoable step
// gives it.
MassItemState stateWithFittedValue(const MassItem& item, double value);
// The item's parameters with the copy's position, radius or corners (the value and everything
// else as the item has them).
MassItemState stateWithGeometry(const MassItem& item, const FitBody& body);

// The largest density contrast a fit gives a body unless told otherwise, kg/m^3: beyond any
// rock against any host, so a fit that wants more is trading the body for something else.
constexpr double kDensityContrastBound = 3000.0;

struct DensityBounds {
    double lower = 0.0;
    double upper = 0.0;
};
// The volume one point of a cloud stands for, m^3: its magnetisation's when given, else the
// volume of the points' box shared among them (a flat or straight cloud's missing extent taken
// as the points' spacing); 0 for a single point.
double cloudVolumePerPoint(const CloudItem& cloud);
// +-kDensityContrastBound, for a cloud as mass per point over the volume each stands for (no
// bound for a cloud without a volume).
DensityBounds defaultDensityBounds(const MassItem& item);
