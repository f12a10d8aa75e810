// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/gradientkernels.h"

#include "core/kernels/gravitykernels.h"
#include "core/model/point3d.h"

#include <sleef.h>

#include <cmath>

namespace {
// SLEEF's portable functions, without fused multiply-adds: the lanes call the vector forms of
// the very same algorithms, so a whole set and one station agree to the bit.
double arctan2(double y, double x) {
    // Each wrapper calls SLEEF's portable scalar form so that one station reproduces the vector
    // lanes to the bit; none of them uses fused multiply-adds.
    return Sleef_atan2d1_u10purec(y, x);
}
double logarithm(double x) {
    return Sleef_logd1_u10purec(x);
}
double arcsinh(double x) {
    return Sleef_asinhd1_u10purec(x);
}
double arctan(double x) {
    return Sleef_atand1_u10purec(x);
}

// Zero maps to 0. A strike limit exactly at the station then counts as half a sign step in
// finitePrismHessian(), and an infinite limit still gets its direction.
double signOf(double y) {
    return y > 0.0 ? 1.0 : (y < 0.0 ? -1.0 : 0.0);
}

// (3 e e^T - |e|^2 I) / |e|^5 added to t, scaled by `weight`; nothing for e = 0.
void addPointSource(PotentialHessian& t, double ex, double ey, double ez, double weight) {
    const double r2 = ex * ex + ey * ey + ez * ez;
    // A source on the station adds nothing, so pointCloudHessian() can skip a coincident point
    // without testing for it itself.
    if (r2 == 0.0)
        return;
    // |e|^5 is built from r2 and one square root rather than a general power.
    const double r5 = r2 * r2 * std::sqrt(r2);
    const double w = weight / r5;
    t.t11 += w * (3 * ex * ex - r2);
    t.t12 += w * (3 * ex * ey);
    t.t13 += w * (3 * ex * ez);
    t.t22 += w * (3 * ey * ey - r2);
    t.t23 += w * (3 * ey * ez);
    t.t33 += w * (3 * ez * ez - r2);
}

// The angle the edge from p to q subtends at the origin, in (-pi, pi); an edge through the
// origin gets 0, the mean of its two sides.
double subtendedAngle(double px, double py, double qx, double qy) {
    const double cross = px * qy - py * qx;
    const double dot = px * qx + py * qy;
    // A zero cross product with a negative dot product means the station lies on the edge between
    // p and q. There atan2 would return +pi or -pi depending on the sign of zero, so 0 is used as
    // the mean of the two sides.
    if (cross == 0.0 && dot < 0.0)
        return 0.0;
    return arctan2(cross, dot);
}

// One corner (l, y) of a side face; see finitePrismHessian() in the header.
double faceAngle(double d, double l, double y) {
    // A station in the face's plane drops the term rather than dividing by zero.
    if (d == 0.0)
        return 0.0;
    // As y grows without bound, l y / (d e) tends to sgn(y) l / d.
    if (std::isinf(y))
        return signOf(y) * arctan(l / d);
    return arctan(l * y / (d * std::sqrt(d * d + l * l + y * y)));
}

double faceLogAlongEdge(double d, double l, double y) {
    const double rho = std::sqrt(d * d + l * l);
    if (rho == 0.0)
        return 0.0;
    // For large |y|, asinh(y / rho) is about sgn(y) (ln 2|y| - ln rho). The ln 2|y| part is the
    // same for both edge corners at one limit and cancels in their difference, so only the -sgn(y)
    // ln rho part is kept.
    if (std::isinf(y))
        return -signOf(y) * logarithm(rho);
    return arcsinh(y / rho);
}

double faceLogAlongStrike(double d, double l, double y) {
    // asinh(l / rho_y) tends to 0 as rho_y grows with |y|.
    if (std::isinf(y))
        return 0.0;
    const double rho = std::sqrt(d * d + y * y);
    if (rho == 0.0)
        return 0.0;
    return arcsinh(l / rho);
}
} // namespace

double contract(const PotentialHessian& t, const double f[3], const double m[3]) {
    // T m is formed first and then dotted with f. The tensor is symmetric, so t12, t13 and t23
    // serve both triangles.
    const double b1 = t.t11 * m[0] + t.t12 * m[1] + t.t13 * m[2];
    const double b2 = t.t12 * m[0] + t.t22 * m[1] + t.t23 * m[2];
    const double b3 = t.t13 * m[0] + t.t23 * m[1] + t.t33 * m[2];
    return f[0] * b1 + f[1] * b2 + f[2] * b3;
}

double project(const PotentialHessian& t, const TensorProjection& projection) {
    const double value = projection.verticalOnly ? t.t33 : contract(t, projection.f, projection.m);
    // The product (scale * value) is formed first and then multiplied by outer, the order the
    // lanes repeat so that both round alike.
    return projection.outer * (projection.scale * value);
}

PotentialHessian sphereHessian(double dx, double dy, double dz, double radius, double volume,
                               double pi) {
    PotentialHessian t;
    // |d|^3 is compared with r^3, which needs no square root. For radius 2 and a station at
    // distance 2, p = 8 >= 8, so the surface takes the point-source form.
    const double p = powThreeHalves(dx * dx + dy * dy + dz * dz);
    // A zero radius with the station at the centre yields the zero tensor rather than the interior
    // value.
    if (p == 0.0 && radius == 0.0)
        return t;
    if (p >= radius * radius * radius) {
        addPointSource(t, dx, dy, dz, volume);
        return t;
    }
    const double inside = -4.0 / 3.0 * pi;
    t.t11 = t.t22 = t.t33 = inside;
    return t;
}

PotentialHessian pointCloudHessian(double dx, double dy, double dz, const Point3D* points,
                                   std::size_t count) {
    PotentialHessian t;
    // Points are summed in list order, which fixes the rounding.
    for (std::size_t k = 0; k < count; ++k)
        addPointSource(t, dx - points[k].x, dy - points[k].y, dz - points[k].z, 1.0);
    return t;
}

PotentialHessian cylinderHessian(double s, double h, double radius, double pi) {
    PotentialHessian t;
    const double r2 = s * s + h * h;
    if (r2 == 0.0 && radius == 0.0)
        return t;
    if (r2 >= radius * radius) {
        // w = 2 pi R^2 / r^4. For s = 0, h = 10, R = 1 this gives t11 = -2 pi / 100 and t33 = +2
        // pi / 100, a positive vertical gradient above the axis.
        const double w = 2 * pi * radius * radius / (r2 * r2);
        t.t11 = w * (s * s - h * h);
        t.t13 = w * (2 * s * h);
        t.t33 = -t.t11;
        return t;
    }
    // Inside, only the coaxial core acts, with a constant diagonal whose trace is -4 pi.
    t.t11 = t.t33 = -2 * pi;
    return t;
}

namespace {
// The bracketed line integrals of finiteCylinderHessian() at one strike offset y.
struct LineEnd {
    double j3 = 0.0; // y / (r^2 e)
    double j5 = 0.0; // y (2 e^2 + r^2) / (3 r^4 e^3)
    double k5 = 0.0; // -1 / (3 e^3)
    double yy = 0.0; // -y / e^3 = 3 Integral y^2 / e^5 - Integral 1 / e^3, without the cancellation
    double end = 0.0; // y / e
};

LineEnd lineEnd(double r2, double y) {
    LineEnd v;
    // At an infinite offset, y / e tends to sgn(y), j3 and j5 tend to their limits, and k5 and yy
    // fall to 0 with 1 / e^3.
    if (std::isinf(y)) {
        const double sign = signOf(y);
        v.j3 = sign / r2;
        v.j5 = sign * 2 / (3 * r2 * r2);
        v.end = sign;
        return v;
    }
    // A station on the axis at the end point leaves every term 0 rather than dividing by zero.
    if (y == 0.0 && r2 == 0.0)
        return v;
    const double e2 = r2 + y * y;
    const double e = std::sqrt(e2);
    const double e3 = e2 * e;
    v.j3 = y / (r2 * e);
    v.j5 = y * (2 * e2 + r2) / (3 * r2 * r2 * e3);
    v.k5 = -1 / (3 * e3);
    v.yy = -y / e3;
    v.end = y / e;
    return v;
}
} // namespace

PotentialHessian finiteCylinderHessian(double s, double h, double along, double radius,
                                       double lengthAhead, double lengthBehind, double pi) {
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind))
        return cylinderHessian(s, h, radius, pi);
    PotentialHessian t;
    const double r2 = s * s + h * h;
    // A station on the axis gets the zero tensor; the line integrals diverge there.
    if (r2 == 0.0)
        return t;
    const LineEnd ahead = lineEnd(r2, lengthAhead - along);
    const LineEnd behind = lineEnd(r2, -lengthBehind - along);
    if (r2 < radius * radius) {
        t.t11 = t.t33 = -pi * (ahead.end - behind.end);
        return t;
    }
    // e = source - station = (-s, y, -h).
    const double a = -s, b = -h;
    const double j3 = ahead.j3 - behind.j3, j5 = ahead.j5 - behind.j5;
    const double k5 = ahead.k5 - behind.k5;
    const double line = pi * radius * radius;
    t.t11 = line * (3 * a * a * j5 - j3);
    t.t12 = line * (3 * a * k5);
    t.t13 = line * (3 * a * b * j5);
    // yy already holds 3 Integral y^2 / e^5 - Integral 1 / e^3 in one term, so t22 avoids
    // subtracting two large numbers.
    t.t22 = line * (ahead.yy - behind.yy);
    t.t23 = line * (3 * b * k5);
    t.t33 = line * (3 * b * b * j5 - j3);
    return t;
}

double polygonSectionSum(double s, double h, const Point3D* vertices, std::size_t count,
                         double alpha, double beta, double gamma) {
    double p = 0.0, q = 0.0, theta = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3D& va = vertices[k];
        const Point3D& vb = vertices[k + 1 < count ? k + 1 : 0];
        const double x1 = va.x - s, y1 = va.y - h;
        const double x2 = vb.x - s, y2 = vb.y - h;
        const double r1 = x1 * x1 + y1 * y1, r2 = x2 * x2 + y2 * y2;
        const double ex = x2 - x1, ey = y2 - y1;
        const double e2 = ex * ex + ey * ey;
        // A corner on the station, or a zero-length edge, drops that edge because its logarithm or
        // direction is undefined.
        if (r1 == 0.0 || r2 == 0.0 || e2 == 0.0)
            continue;
        // c = conj(e) / e, which equals (ex - i ey)^2 / |e|^2, split into its real and imaginary
        // parts.
        const double cr = (ex * ex - ey * ey) / e2;
        const double ci = -2 * ex * ey / e2;
        // Re(L) = ln(|q| / |p|), taken from the squared radii as half the logarithm of their
        // ratio.
        const double lr = 0.5 * logarithm(r2 / r1);
        const double li = subtendedAngle(x1, y1, x2, y2);
        p = p + (cr * li + ci * lr);
        q = q + (cr * lr - ci * li);
        theta = theta + li;
    }
    return alpha * p + beta * q + gamma * theta;
}

PotentialHessian polygonHessian(double s, double h, const Point3D* vertices, std::size_t count) {
    PotentialHessian t;
    // Three separate passes, each with a single unit weight, pick out P, Q and Theta.
    const double p = polygonSectionSum(s, h, vertices, count, 1.0, 0.0, 0.0);
    const double q = polygonSectionSum(s, h, vertices, count, 0.0, 1.0, 0.0);
    const double theta = polygonSectionSum(s, h, vertices, count, 0.0, 0.0, 1.0);
    t.t11 = theta - p;
    t.t13 = -q;
    t.t33 = theta + p;
    return t;
}

PotentialHessian finitePrismHessian(double s, double h, double along, const Point3D* vertices,
                                    std::size_t count, double lengthAhead, double lengthBehind) {
    if (std::isinf(lengthAhead) && std::isinf(lengthBehind))
        return polygonHessian(s, h, vertices, count);
    // y[0] is the lower strike limit and y[1] the upper, both relative to the station.
    const double y[2] = {-lengthBehind - along, lengthAhead - along};
    // Worked for corners running counter-clockwise in the section's (across, up) plane with
    // a = across, b = up, c = along, then negated: clockwise corners give gravity's sign.
    double aa = 0.0, ab = 0.0, bb = 0.0, ac = 0.0, bc = 0.0, cc = 0.0, theta = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const Point3D& va = vertices[k];
        const Point3D& vb = vertices[k + 1 < count ? k + 1 : 0];
        const double px = va.x - s, py = va.y - h;
        const double qx = vb.x - s, qy = vb.y - h;
        const double ex = qx - px, ey = qy - py;
        const double length = std::sqrt(ex * ex + ey * ey);
        if (length == 0.0)
            continue;
        const double tx = ex / length, ty = ey / length;
        const double nx = ty, ny = -tx; // outward for counter-clockwise corners
        const double d = px * nx + py * ny;
        const double l[2] = {px * tx + py * ty, qx * tx + qy * ty};
        double phi = 0.0, logEdge = 0.0, logStrike = 0.0;
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                // The corners (l0, y0) and (l1, y1) add and the other two subtract, giving the
                // double difference [[ ]] over each side face.
                const double sign = (i == j) ? 1.0 : -1.0;
                phi += sign * faceAngle(d, l[i], y[j]);
                logEdge -= sign * faceLogAlongEdge(d, l[i], y[j]);
                logStrike -= sign * faceLogAlongStrike(d, l[i], y[j]);
            }
        }
        // Each face adds -n_i times the integral of e_j / |e|^3. The d component of e contributes
        // phi along n, and the l component contributes the logarithm along t.
        aa -= nx * nx * phi + nx * tx * logEdge;
        ab -= nx * ny * phi + nx * ty * logEdge;
        bb -= ny * ny * phi + ny * ty * logEdge;
        ac -= nx * logStrike;
        bc -= ny * logStrike;
        cc += phi;
        theta += subtendedAngle(px, py, qx, qy);
    }
    // The end faces contribute Theta only when the station lies between the limits. Limits 5 and
    // 10 add nothing, while -5 and 10 subtract 2 Theta.
    if (signOf(y[1]) != signOf(y[0]))
        cc -= (signOf(y[1]) - signOf(y[0])) * theta;
    PotentialHessian t;
    // The counter-clockwise sums are negated into gravity's clockwise sign and mapped to the
    // across, along, up frame as a -> 1, c -> 2, b -> 3.
    t.t11 = -aa;
    t.t12 = -ac;
    t.t13 = -ab;
    t.t22 = -cc;
    t.t23 = -bc;
    t.t33 = -bb;
    return t;
}
