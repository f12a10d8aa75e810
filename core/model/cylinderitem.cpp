// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/cylinderitem.h"

#include "core/kernels/finitestrikekernels.h"
#include "core/kernels/gravitykernels.h"
#include "core/kernels/kernellanes.h"

#include <cmath>

CylinderItem::CylinderItem(MassItemObserver* mainWindow) : MassItem(mainWindow) {
    typeName = QStringLiteral("CylinderItem");
}

CylinderItem* CylinderItem::clone() const {
    return new CylinderItem(*this);
}

double CylinderItem::getGravityEffect(double x, double y, double z) const {
    // A finite strike extent selects the finite kernel with its ahead and behind lengths.
    // Otherwise the infinite 2-D cylinder is used.
    if (!strike.isInfinite())
        return finiteCylinderGravity(x - position.x, y - position.y, z - position.z, azimuthRadians,
                                     radius, strike.ahead, strike.behind, density, G, pi);
    return cylinderGravity(x - position.x, y - position.y, z - position.z, azimuthRadians, radius,
                           density, G, pi);
}

void CylinderItem::gravityEffects(const Point3D* stations, std::size_t n, double* out) const {
    // Sine and cosine are computed once per batch rather than once per station.
    const double sinA = std::sin(azimuthRadians), cosA = std::cos(azimuthRadians);
    // Makes the same kernel choice as getGravityEffect, so single-station and batch results agree.
    if (strike.isInfinite())
        kernelLanes().cylinder(stations, n, position, sinA, cosA, radius, density, G, pi, out);
    else
        kernelLanes().finiteCylinder(stations, n, position, sinA, cosA, radius, strike.ahead,
                                     strike.behind, density, G, pi, out);
}

void CylinderItem::setPosition(const Point3D& axisPoint) {
    position = axisPoint;
    notifyChanged();
}

void CylinderItem::setAzimuth(double degrees) {
    azimuth = degrees;
    // The radians are cached so the kernels never convert, and both fields change together. For
    // example, 90 degrees stores pi / 2.
    azimuthRadians = degrees / 180 * pi;
    notifyChanged();
}

void CylinderItem::setRadius(double r) {
    radius = r;
    notifyChanged();
}

void CylinderItem::setStrikeExtent(const StrikeExtent& extent) {
    strike = extent;
    notifyChanged();
}

MassItem::KindState CylinderItem::kindState() const {
    CylinderState s;
    s.position = position;
    s.azimuth = azimuth;
    // Stores both the degrees and the cached radians, so a restore copies them back unchanged
    // without recomputing.
    s.azimuthRadians = azimuthRadians;
    s.radius = radius;
    s.strike = strike;
    return s;
}

// Leaves notification to MassItem::setState, which calls this first.
bool CylinderItem::setKindState(const KindState& snapshot) {
    const auto* s = std::get_if<CylinderState>(&snapshot);
    if (!s)
        return false;
    position = s->position;
    azimuth = s->azimuth;
    azimuthRadians = s->azimuthRadians;
    radius = s->radius;
    strike = s->strike;
    return true;
}
