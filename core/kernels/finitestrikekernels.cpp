// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/finitestrikekernels.h"

#include "core/kernels/gravitykernels.h"
#include "core/model/point3d.h"

#include <sleef.h>

#include <cmath>

namespace {
// SLEEF's portable inverse hyperbolic sine and arctangent (within 1 ulp, like the C library's)
// rather than the C library's own: the lanes in kernellanes_impl.h call SLEEF's vector forms of
// the very same algorithm, so one station and a whole set agree to the bit. The edge terms
// cancel heavily for distant stations, which would magnify any difference in the last bit.
double arcsinh(double x) {
    return Sleef_asinhd1_u10purec(x);
}
double arctan(double x) {
    return Sleef_atand1_u10purec(x);
}

// The closed-form line integral K(u) of one edge at one strike limit y (see the header). Each
// term vanishes with its factor, which also removes the 0 * infinity of a station on a corner
// or on the edge's line.
double edgePrimitive(double u, double d, double y) {
    const double rho2 = u * u + d * d;
    double k = 0.0;
    if (u != 0.0)
        k -= u * arcsinh(y / std::sqrt(rho2));
    k -= y * arcsinh(u / std::sqrt(d * d + y * y));
    if (d != 0.0)
        k += d * arctan((u / d) * (y / std::sqrt(rho2 + y * y)));
    return k;
}

// One strike end: the 2-D edge sum stands for an infinite side, since y / R is then +-1 over
// the whole section.
double strikeEnd(double s, double h, double y, const Point3D* vertices, std::size_t count,
                 double pi, int* criticalTerms) {
    if (std::isinf(y)) {
        const double t = polygonEdgeSum(s, h, vertices, count, pi, criticalTerms);
        return y > 0 ? t : -t;
    }
    return strikeLimitEdgeSum(s, h, y, vertices, count);
}

// y / sqrt(r^2 + y^2), the share of an infinite line mass that lies before strike offset y.
double lineMassEnd(double r2, double y) {
    if (std::isinf(y))
        return y > 0 ? 1.0 : -1.0;
    if (y == 0.0)
        return 0.0;
    return y / std::sqrt(r2 + y * y);
}
} // namespace

double strikeLimitEdgeSum(double s, double h, double y, const Point3D* vertices,
                          std::size_t count) {
    if (y == 0.0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3D& a = vertices[k];
        const Point3D& b = vertices[k + 1 < count ? k + 1 : 0];
        const double x1 = a.x - s, z1 = h - a.y;
        const double x2 = b.x - s, z2 = h - b.y;
        const double ex = x2 - x1, ez = z2 - z1;
        const double length = std::sqrt(ex * ex + ez * ez);
        // A vertical edge has dx = 0 along it and adds nothing to the integral of Q dx.
        if (length == 0.0 || ex == 0.0)
            continue;
        const double cx = ex / length, cz = ez / length;
        const double u1 = x1 * cx + z1 * cz;
        const double u2 = x2 * cx + z2 * cz;
        const double d = x1 * cz - z1 * cx;
        sum -= cx * (edgePrimitive(u2, d, y) - edgePrimitive(u1, d, y));
    }
    return sum;
}

double finitePrismGravity(double s, double h, double along, const Point3D* vertices,
                          std::size_t count, double lengthAhead, double lengthBehind,
                          double density, double G, double pi, int* criticalTerms) {
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind))
        return 2 * G * density * polygonEdgeSum(s, h, vertices, count, pi, criticalTerms);
    int criticalAhead = 0, criticalBehind = 0;
    const double ahead = strikeEnd(s, h, lengthAhead - along, vertices, count, pi, &criticalAhead);
    const double behind =
        strikeEnd(s, h, -lengthBehind - along, vertices, count, pi, &criticalBehind);
    if (criticalTerms)
        *criticalTerms = criticalAhead + criticalBehind;
    return G * density * (ahead - behind);
}

double finiteCylinderGravity(double dx, double dy, double dz, double azimuthRadians, double radius,
                             double lengthAhead, double lengthBehind, double density, double G,
                             double pi) {
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind))
        return cylinderGravity(dx, dy, dz, azimuthRadians, radius, density, G, pi);
    const double along = dx * std::sin(azimuthRadians) + dy * std::cos(azimuthRadians);
    const double r2 = dz * dz + ((dx * dx + dy * dy) - along * along);
    if (r2 <= 0.0)
        return 0.0;
    const double ends =
        lineMassEnd(r2, lengthAhead - along) - lineMassEnd(r2, -lengthBehind - along);
    if (r2 >= radius * radius)
        return G * pi * radius * radius * dz * density * ends / r2;
    return G * pi * dz * density * ends;
}
