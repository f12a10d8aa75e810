// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/sphereitem.h"

#include "core/kernels/gravitykernels.h"
#include "core/kernels/kernellanes.h"

#include <cmath>

SphereItem::SphereItem(MassItemObserver* mainWindow) : MassItem(mainWindow) {
    typeName = QStringLiteral("SphereItem");
}

SphereItem* SphereItem::clone() const {
    return new SphereItem(*this);
}

// The station is first made relative to the centre, and the stored volume is passed on rather than
// recomputed from the radius.
double SphereItem::getGravityEffect(double x, double y, double z) const {
    return sphereGravity(x - position.x, y - position.y, z - position.z, radius, volume, density, G,
                         pi);
}

void SphereItem::gravityEffects(const Point3D* stations, std::size_t n, double* out) const {
    kernelLanes().sphere(stations, n, position, radius, volume, density, G, pi, out);
}

void SphereItem::setPosition(const Point3D& centre) {
    position = centre;
    notifyChanged();
}

void SphereItem::setRadius(double r) {
    radius = std::fabs(r);
    // The volume is 4/3 * pi * r^3, multiplied in this fixed order. For example, r = 2 (or r = -2,
    // which is stored as 2) gives about 33.51. Recomputing it here keeps radius and volume
    // consistent after each edit.
    volume = ((1.3333333333333333 * pi) * radius) * radius * radius;
    notifyChanged();
}

MassItem::KindState SphereItem::kindState() const {
    SphereState s;
    s.position = position;
    s.radius = radius;
    s.volume = volume;
    return s;
}

// A snapshot of another kind returns false and changes nothing. The volume is copied as it was
// stored, not derived from the radius, so restoring is exact.
bool SphereItem::setKindState(const KindState& snapshot) {
    const auto* s = std::get_if<SphereState>(&snapshot);
    if (!s)
        return false;
    position = s->position;
    radius = s->radius;
    volume = s->volume;
    return true;
}
