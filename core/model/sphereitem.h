// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/massitem.h"

#include <cstddef>

// A homogeneous sphere: a point mass outside, a linearly growing field inside.
class SphereItem : public MassItem {
public:
    explicit SphereItem(MassItemObserver* mainWindow);

    SphereItem* clone() const override;
    double getGravityEffect(double x, double y, double z) const override;
    Point3D getPosition() const override { return position; }
    // getGravityEffect at n stations at once, bit for bit; safe on worker threads.
    void gravityEffects(const Point3D* stations, std::size_t n, double* out) const;

    void setPosition(const Point3D& centre);
    double getRadius() const { return radius; }
    // Stores |r| and keeps the volume in step.
    void setRadius(double r);
    double getVolume() const { return volume; }

protected:
    KindState kindState() const override;
    bool setKindState(const KindState& snapshot) override;

private:
    SphereItem(const SphereItem&) = default;

    Point3D position;
    double radius = 0.0;
    double volume = 0.0;
};
