/*
 * Wraps a mass item's geometry in a FitBody that can evaluate the body's effect at stations for
 * any value. It also holds the helpers that read and write an item's fitted quantity and write a
 * body's geometry back. fromItem copies shape data by the item's concrete type, and effects
 * dispatches on that kind to the shared kernel lanes. applyGeometry compares a body with the
 * item's present state and sets only what changed. For a cloud the fitted value is the point mass;
 * for every other body it is the density.
 */
#include "fitting/fitbody.h"

#include "model/clouditem.h"
#include "model/cylinderitem.h"
#include "model/kernellanes.h"
#include "model/polygonprismitem.h"
#include "model/sphereitem.h"

#include <cmath>

namespace {
// The constants every body's kernels are called with.
constexpr double kGravitationalConstant = 6.67408e-11;
constexpr double kPi = 3.141592653589793;
} // namespace

FitBody FitBody::fromItem(const MassItem& item) {
    FitBody body;
    body.name = item.getName();
    body.position = item.getPosition();
    body.value = fittedValue(item);
    body.G = kGravitationalConstant;
    body.pi = kPi;
    // The type checks are tried in order. An item of none of these four types keeps the kind
    // FitBody starts with and gets no shape data.
    if (auto* sphere = dynamic_cast<const SphereItem*>(&item)) {
        body.kind = Kind::Sphere;
        body.radius = sphere->getRadius();
    } else if (auto* cylinder = dynamic_cast<const CylinderItem*>(&item)) {
        body.kind = Kind::Cylinder;
        body.radius = cylinder->getRadius();
        body.azimuthRadians = cylinder->getAzimuthRadians();
    } else if (auto* prism = dynamic_cast<const PolygonPrismItem*>(&item)) {
        body.kind = Kind::Prism;
        body.azimuthRadians = prism->getAzimuthRadians();
        body.vertices = prism->vertexList();
    } else if (auto* cloud = dynamic_cast<const CloudItem*>(&item)) {
        body.kind = Kind::Cloud;
        body.points = cloud->pointList();
    }
    return body;
}

// The same lanes and arguments as the items' own evaluations, so a copy evaluates to the bit.
void FitBody::effects(const Point3D* stations, std::size_t n, double withValue, double* out) const {
    const KernelLanes& lanes = kernelLanes();
    switch (kind) {
    case Kind::Sphere: {
        // A negative radius is turned into its magnitude before the volume 4/3·pi·r³ is formed,
        // e.g. r = 2 gives about 33.51.
        const double r = std::fabs(radius);
        const double volume = ((1.3333333333333333 * pi) * r) * r * r;
        lanes.sphere(stations, n, position, r, volume, withValue, G, pi, out);
        break;
    }
    case Kind::Cylinder:
        lanes.cylinder(stations, n, position, std::sin(azimuthRadians), std::cos(azimuthRadians),
                       radius, withValue, G, pi, out);
        break;
    case Kind::Prism:
        lanes.prism(stations, n, position, std::sin(azimuthRadians), std::cos(azimuthRadians),
                    vertices.data(), vertices.size(), pi, 2 * G * withValue, out, nullptr);
        break;
    case Kind::Cloud:
        lanes.cloud(stations, n, position, points.data(), points.size(), withValue, G, out);
        break;
    }
}

// Evaluates effects for a single station. With withValue 1 it gives the unit effect the setup uses
// when a body's value is 0.
double FitBody::effect(const Point3D& station, double withValue) const {
    double g = 0.0;
    effects(&station, 1, withValue, &g);
    return g;
}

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

void applyGeometry(MassItem& item, const FitBody& body) {
    // Reads the item's present geometry the same way, so only fields that differ are set and
    // unchanged ones call no setter.
    const FitBody now = FitBody::fromItem(item);
    const bool moved = now.position.x != body.position.x || now.position.y != body.position.y ||
                       now.position.z != body.position.z;
    if (auto* sphere = dynamic_cast<SphereItem*>(&item)) {
        if (moved)
            sphere->setPosition(body.position);
        if (now.radius != body.radius)
            sphere->setRadius(body.radius);
    } else if (auto* cylinder = dynamic_cast<CylinderItem*>(&item)) {
        if (moved)
            cylinder->setPosition(body.position);
        if (now.radius != body.radius)
            cylinder->setRadius(body.radius);
    } else if (auto* cloud = dynamic_cast<CloudItem*>(&item)) {
        if (moved)
            cloud->setPosition(body.position);
    } else if (auto* prism = dynamic_cast<PolygonPrismItem*>(&item)) {
        if (moved)
            prism->setPosition(body.position);
        // The vertex lists count as different if their sizes differ or if any vertex differs in x
        // or y.
        bool reshaped = now.vertices.size() != body.vertices.size();
        for (size_t k = 0; !reshaped && k < body.vertices.size(); ++k)
            reshaped =
                now.vertices[k].x != body.vertices[k].x || now.vertices[k].y != body.vertices[k].y;
        if (reshaped)
            prism->setVertices(body.vertices);
    }
}
