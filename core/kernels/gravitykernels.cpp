// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/gravitykernels.h"

#include "core/model/point3d.h"

#include <cmath>

double powThreeHalves(double x) {
    const double s = std::sqrt(x);
    const double p = x * s;
    if (p == HUGE_VAL)
        return p;
    const double productLow = std::fma(x, s, -p);
    const double square = s * s;
    const double rootResidual = (x - square) - std::fma(s, s, -square);
    return p + (0.5 * rootResidual * s + productLow);
}

double sphereGravity(double dx, double dy, double dz, double radius, double volume, double density,
                     double G, double pi) {
    const double p = powThreeHalves(dx * dx + dy * dy + dz * dz);
    // At the centre of a sphere of radius 0 the outside formula would divide 0 by 0; the
    // inside formula's limit there is 0.
    if (p == 0.0)
        return 0.0;
    const double r3 = radius * radius * radius;
    if (p >= r3)
        return G * dz * volume * density / p;
    return G * dz * 4 / 3 * pi * density;
}

double cylinderGravity(double dx, double dy, double dz, double azimuthRadians, double radius,
                       double density, double G, double pi) {
    const double along = dx * std::sin(azimuthRadians) + dy * std::cos(azimuthRadians);
    const double r2 = dz * dz + ((dx * dx + dy * dy) - along * along);
    // On the axis dz is 0, so both formulas tend to 0; for radius 0 the outside one would
    // divide 0 by 0.
    if (r2 == 0.0)
        return 0.0;
    if (r2 >= radius * radius)
        return 2 * G * pi * radius * radius * dz * density / r2;
    return 2 * G * pi * dz * density;
}

namespace {
// One edge's line-integral term; false when the edge is skipped without the -999 check
// (the station lies on the edge between its corners).
inline bool edgeTerm(double x1, double z1, double x2, double z2, double pi, double* term) {
    if ((x1 == 0.0 && z1 == 0.0) || (x2 == 0.0 && z2 == 0.0)) {
        *term = 0.0; // station on a corner
        return true;
    }
    const double r1 = std::sqrt(x1 * x1 + z1 * z1);
    const double r2 = std::sqrt(x2 * x2 + z2 * z2);
    if (x1 == x2) {
        *term = x1 * std::log(r2 / r1);
        return true;
    }
    double theta1 = std::atan2(z1, x1);
    double theta2 = std::atan2(z2, x2);
    // atan2 jumps by 2 pi across the negative x axis; an edge crossing the station's level
    // on that side must see a continuous angle.
    if ((z1 < 0.0) != (z2 < 0.0)) {
        const double cross1 = x1 * z2;
        const double cross2 = x2 * z1;
        if (cross1 < cross2 && z2 >= 0.0)
            theta1 += 2 * pi;
        if (cross1 > cross2 && z1 >= 0.0)
            theta2 += 2 * pi;
        if (cross1 == cross2) {
            *term = 0.0;
            return false;
        }
    }
    const double dxe = x2 - x1;
    const double dze = z2 - z1;
    const double f = (x1 * z2 - x2 * z1) * dxe / (dze * dze + dxe * dxe);
    const double m = dze / dxe;
    *term = f * ((theta1 - theta2) + m * std::log(r2 / r1));
    return true;
}
} // namespace

double polygonEdgeSum(double s, double h, const Point3D* vertices, std::size_t count, double pi,
                      int* criticalTerms) {
    int critical = 0;
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3D& a = vertices[k];
        const Point3D& b = vertices[k + 1 < count ? k + 1 : 0];
        double term = 0.0;
        if (!edgeTerm(a.x - s, h - a.y, b.x - s, h - b.y, pi, &term))
            continue;
        if (term == -999.0)
            ++critical;
        sum += term;
    }
    if (criticalTerms)
        *criticalTerms = critical;
    return sum;
}

double pointCloudGravity(double dx, double dy, double dz, const Point3D* points, std::size_t count,
                         double pointMass, double G) {
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double ex = dx - points[k].x;
        const double ey = dy - points[k].y;
        const double ez = dz - points[k].z;
        const double p = powThreeHalves(ex * ex + ey * ey + ez * ez);
        if (p == 0.0)
            continue;
        sum = sum + ez * G * pointMass / p;
    }
    return sum;
}
