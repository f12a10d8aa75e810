// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/fitting/fitbody.h"

#include "core/kernels/fieldevaluation.h"
#include "core/kernels/kernellanes.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {
// The constants every body's kernels are called with.
constexpr double kGravitationalConstant = 6.67408e-11;
constexpr double kPi = 3.141592653589793;
} // namespace

// Copies the shared fields first, then picks the kind by the item's dynamic type. An item of none
// of the four types keeps the default Kind::Sphere with radius 0. The value comes from
// fittedValue, so a cloud carries its mass per point and every other body its density.
FitBody FitBody::fromItem(const MassItem& item) {
    FitBody body;
    body.source = item.state();
    body.name = item.getName();
    body.position = item.getPosition();
    body.value = fittedValue(item);
    body.G = kGravitationalConstant;
    body.pi = kPi;
    if (auto* sphere = dynamic_cast<const SphereItem*>(&item)) {
        body.kind = Kind::Sphere;
        body.radius = sphere->getRadius();
    } else if (auto* cylinder = dynamic_cast<const CylinderItem*>(&item)) {
        body.kind = Kind::Cylinder;
        body.radius = cylinder->getRadius();
        body.azimuthRadians = cylinder->getAzimuthRadians();
        body.strike = cylinder->getStrikeExtent();
    } else if (auto* prism = dynamic_cast<const PolygonPrismItem*>(&item)) {
        body.kind = Kind::Prism;
        body.azimuthRadians = prism->getAzimuthRadians();
        body.strike = prism->getStrikeExtent();
        body.vertices = prism->vertexList();
    } else if (auto* cloud = dynamic_cast<const CloudItem*>(&item)) {
        body.kind = Kind::Cloud;
        body.points = cloud->pointList();
    }
    return body;
}

// The same kernels and arguments as the items' own evaluations, so a copy evaluates to the bit.
void FitBody::effects(const Point3D* stations, std::size_t n, double withValue, double* out) const {
    const KernelLanes& lanes = kernelLanes();
    switch (kind) {
    case Kind::Sphere: {
        const double r = std::fabs(radius);
        // Grouped as (4/3·pi·r)·r·r·r, the same order withGeometry uses for a sphere's stored
        // volume, so the copy and the item round alike; r = 10 m gives about 4188.79 m^3.
        const double volume = ((1.3333333333333333 * pi) * r) * r * r;
        lanes.sphere(stations, n, position, r, volume, withValue, G, pi, out);
        break;
    }
    case Kind::Cylinder:
        // An infinite strike takes the two-dimensional kernel; a finite one also passes how far
        // the body reaches ahead and behind along its strike.
        if (strike.isInfinite())
            lanes.cylinder(stations, n, position, std::sin(azimuthRadians),
                           std::cos(azimuthRadians), radius, withValue, G, pi, out);
        else
            lanes.finiteCylinder(stations, n, position, std::sin(azimuthRadians),
                                 std::cos(azimuthRadians), radius, strike.ahead, strike.behind,
                                 withValue, G, pi, out);
        break;
    case Kind::Prism:
        if (strike.isInfinite())
            lanes.prism(stations, n, position, std::sin(azimuthRadians), std::cos(azimuthRadians),
                        vertices.data(), vertices.size(), pi, 2 * G * withValue, out, nullptr);
        else
            lanes.finitePrism(stations, n, position, std::sin(azimuthRadians),
                              std::cos(azimuthRadians), vertices.data(), vertices.size(),
                              strike.ahead, strike.behind, withValue, G, pi, out, nullptr);
        break;
    case Kind::Cloud:
        lanes.cloud(stations, n, position, points.data(), points.size(), withValue, G, out);
        break;
    }
}

namespace {
// An item of the snapshot's kind that tells no one of its changes: evaluated on any thread.
std::unique_ptr<MassItem> detachedItem(const MassItemState& state) {
    // Any snapshot that is not a sphere, cylinder or prism becomes a cloud item; setState then
    // gives it every parameter of the snapshot.
    std::unique_ptr<MassItem> item;
    if (std::holds_alternative<SphereState>(state.kind))
        item = std::make_unique<SphereItem>(nullptr);
    else if (std::holds_alternative<CylinderState>(state.kind))
        item = std::make_unique<CylinderItem>(nullptr);
    else if (std::holds_alternative<PolygonPrismState>(state.kind))
        item = std::make_unique<PolygonPrismItem>(nullptr);
    else
        item = std::make_unique<CloudItem>(nullptr);
    item->setState(state);
    return item;
}

// Declared ahead of fieldEffects, which uses it; it is defined further down in this unnamed
// namespace.
MassItemState withGeometry(MassItemState s, const FitBody& body);
} // namespace

void FitBody::fieldEffects(FieldKind field, const EarthField& earth, const Point3D* stations,
                           std::size_t n, double* out) const {
    // Gravity goes straight to the kernels at the copy's own value. Other fields build an item
    // from source with only the copy's geometry laid over it, so its density and magnetisation are
    // the snapshot's, not `value`.
    if (field == FieldKind::gravity) {
        effects(stations, n, value, out);
        return;
    }
    const std::unique_ptr<MassItem> item = detachedItem(withGeometry(source, *this));
    // fieldEffectColumn takes the coordinates as three separate arrays.
    std::vector<double> x(n), y(n), z(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = stations[i].x;
        y[i] = stations[i].y;
        z[i] = stations[i].z;
    }
    fieldEffectColumn(*item, field, earth, x.data(), y.data(), z.data(), n, out);
}

double FitBody::effect(const Point3D& station, double withValue) const {
    double g = 0.0;
    effects(&station, 1, withValue, &g);
    return g;
}

// Only cloud items fit a mass per point; fittedValue, setFittedValue and stateWithFittedValue
// switch on the same test.
bool fitsMassPerPoint(const MassItem& item) {
    return dynamic_cast<const CloudItem*>(&item) != nullptr;
}

double fittedValue(const MassItem& item) {
    if (auto* cloud = dynamic_cast<const CloudItem*>(&item))
        return cloud->getPointMass();
    return item.getDensity();
}

void setFittedValue(MassItem& item, double value) {
    if (auto* cloud = dynamic_cast<CloudItem*>(&item))
        cloud->setPointMass(value);
    else
        item.setDensity(value);
}

// Works on a copy of the state snapshot, so the item is left as it is and the caller applies the
// returned state as one step.
MassItemState stateWithFittedValue(const MassItem& item, double value) {
    MassItemState s = item.state();
    if (auto* cloud = std::get_if<CloudState>(&s.kind))
        cloud->pointMass = value;
    else
        s.density = value;
    return s;
}

// Derived values (a sphere's volume) are worked out as the items' setters work them out, so the
// state equals what the setters would have left.
MassItemState stateWithGeometry(const MassItem& item, const FitBody& body) {
    return withGeometry(item.state(), body);
}

namespace {
MassItemState withGeometry(MassItemState s, const FitBody& body) {
    if (auto* sphere = std::get_if<SphereState>(&s.kind)) {
        sphere->position = body.position;
        // Only a changed radius rewrites the volume, so a sphere whose radius the fit left alone
        // keeps its stored volume exactly; a negative copy radius is stored as its magnitude.
        if (sphere->radius != body.radius) {
            sphere->radius = std::fabs(body.radius);
            sphere->volume =
                ((1.3333333333333333 * body.pi) * sphere->radius) * sphere->radius * sphere->radius;
        }
    } else if (auto* cylinder = std::get_if<CylinderState>(&s.kind)) {
        cylinder->position = body.position;
        cylinder->radius = body.radius;
    } else if (auto* prism = std::get_if<PolygonPrismState>(&s.kind)) {
        prism->position = body.position;
        prism->vertices = body.vertices;
    } else if (auto* cloud = std::get_if<CloudState>(&s.kind)) {
        cloud->position = body.position;
    }
    return s;
}
} // namespace

double cloudVolumePerPoint(const CloudItem& cloud) {
    if (cloud.getMagnetization().volumePerPoint > 0.0)
        return cloud.getMagnetization().volumePerPoint;
    const std::vector<Point3D>& points = cloud.pointList();
    // A single point, or none, has no box to share, so 0, which defaultDensityBounds reads as no
    // bound.
    if (points.size() < 2)
        return 0.0;
    Point3D low = points.front(), high = points.front();
    for (const Point3D& p : points) {
        low = Point3D(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Point3D(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // A flat or straight cloud spans no volume: its missing extents take the spacing of the
    // points along the others.
    const double extents[3] = {high.x - low.x, high.y - low.y, high.z - low.z};
    const auto count = static_cast<double>(points.size());
    double spanned = 1.0;
    int dimensions = 0;
    for (double e : extents) {
        if (e > 0.0) {
            spanned *= e;
            ++dimensions;
        }
    }
    // Every point at one place: no extent gives a spacing, so no volume.
    if (dimensions == 0)
        return 0.0;
    // Worked through: 100 points on a flat 90 m by 90 m grid give spanned 8100 and two dimensions,
    // spacing sqrt(8100/100) = 9 m and volume 8100·9/100 = 729 m^3; 10 points along a 90 m line
    // give spacing 9 m and 90·81/10 = 729 m^3 alike.
    const double spacing = std::pow(spanned / count, 1.0 / dimensions);
    return spanned * std::pow(spacing, 3 - dimensions) / count;
}

DensityBounds defaultDensityBounds(const MassItem& item) {
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    if (const auto* cloud = dynamic_cast<const CloudItem*>(&item)) {
        const double volume = cloudVolumePerPoint(*cloud);
        if (volume <= 0.0)
            return {-unbounded, unbounded};
        // A cloud's value is a mass per point, so the density bound is scaled by the volume each
        // point stands for: 729 m^3 per point allows ±2,187,000 kg.
        return {-kDensityContrastBound * volume, kDensityContrastBound * volume};
    }
    return {-kDensityContrastBound, kDensityContrastBound};
}
