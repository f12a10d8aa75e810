// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/massitem.h"
#include "core/model/strikeextent.h"

#include <cstddef>

// A horizontal cylinder. Infinitely long, its effect depends only on the distance from the
// axis; a finite strike extent makes it a finite line mass (2.5-D or 2.75-D).
class CylinderItem : public MassItem {
public:
    explicit CylinderItem(MassItemObserver* mainWindow);

    CylinderItem* clone() const override;
    double getGravityEffect(double x, double y, double z) const override;
    Point3D getPosition() const override { return position; }
    // getGravityEffect at n stations at once, bit for bit; safe on worker threads.
    void gravityEffects(const Point3D* stations, std::size_t n, double* out) const;

    void setPosition(const Point3D& axisPoint);
    double getAzimuth() const { return azimuth; }
    double getAzimuthRadians() const { return azimuthRadians; }
    void setAzimuth(double degrees);
    double getRadius() const { return radius; }
    void setRadius(double r);
    StrikeExtent getStrikeExtent() const { return strike; }
    void setStrikeExtent(const StrikeExtent& extent);

protected:
    KindState kindState() const override;
    bool setKindState(const KindState& snapshot) override;

private:
    CylinderItem(const CylinderItem&) = default;

    Point3D position;
    double azimuth = 0.0;
    double azimuthRadians = 0.0;
    double radius = 0.0;
    StrikeExtent strike;
};
