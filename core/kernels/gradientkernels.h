// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

struct Point3D;

// Second derivatives of the Newtonian potential of unit density, W(r) = Integral dV / |r - r'|
// over the body, taken at the station. Both the vertical gravity gradient and the magnetic
// field come from this one tensor:
//   Tzz = G rho W_zz (s^-2, z up; positive over a denser body, the rate at which the downward
//         attraction grows downward, as GMT's talwani2d -Fv has it),
//   B   = mu0 / (4 pi) W'' M for a uniform magnetisation M (Poisson's relation, Blakely 1995,
//         eq. 5.4), so the total-field anomaly is mu0 / (4 pi) f^T W'' M.
// Outside the body W is harmonic and the trace vanishes; inside it is -4 pi, and B there is
// mu0 H, the field of the body's poles without mu0 M itself (a magnetometer never sits in
// the rock). Lengths in metres, W'' in units of 1 (the tensor is dimensionless).

// A symmetric tensor in a right-handed frame (1, 2, 3): east, north, up for bodies placed
// freely, or across strike, along strike, up for horizontal bodies.
struct PotentialHessian {
    double t11 = 0.0, t12 = 0.0, t13 = 0.0;
    double t22 = 0.0, t23 = 0.0;
    double t33 = 0.0;
};

// f^T T m for direction vectors given as (1, 2, 3) components.
double contract(const PotentialHessian& t, const double f[3], const double m[3]);

// What turns a body's tensor into the value of a field, in the tensor's frame:
// outer * (scale * t33) for the vertical gradient, outer * (scale * f^T T m) for the total
// field. The scalar evaluation and the lanes (kernellanes.h) both project through it, so both
// round alike.
struct TensorProjection {
    bool verticalOnly = false;
    double scale = 0.0;
    double outer = 1.0; // a cloud's volume per point, after the scaled contraction
    double f[3] = {0.0, 0.0, 0.0};
    double m[3] = {0.0, 0.0, 0.0};
};

double project(const PotentialHessian& t, const TensorProjection& projection);

// Homogeneous sphere, dx, dy, dz = station - centre. Outside (|d|^3 >= r^3) a point source of
// the sphere's volume v: W'' = v (3 d d^T - |d|^2 I) / |d|^5 (the dipole field, Blakely 1995,
// eq. 4.13). Inside: W'' = -(4/3) pi I. East, north, up frame.
PotentialHessian sphereHessian(double dx, double dy, double dz, double radius, double volume,
                               double pi);

// Unit points of a cloud at offsets p_k from the centre, dx, dy, dz = station - centre:
// sum_k (3 e e^T - |e|^2 I) / |e|^5 with e = d - p_k, in list order; a point that coincides
// with the station is skipped. The caller scales by the mass or volume per point.
PotentialHessian pointCloudHessian(double dx, double dy, double dz, const Point3D* points,
                                   std::size_t count);

// Infinite horizontal cylinder of radius R; s, h = station's offset from the axis across the
// strike and up. Outside: the line source of pi R^2 per metre with the 2-D potential
// 2 pi R^2 ln(1/r), W''_ss = -W''_hh = 2 pi R^2 (s^2 - h^2) / r^4, W''_sh = 4 pi R^2 s h / r^4;
// inside: W''_ss = W''_hh = -2 pi. Nothing along the strike: a magnetisation along an infinite
// body makes no field. Across, along, up frame.
PotentialHessian cylinderHessian(double s, double h, double radius, double pi);

// Horizontal cylinder ending along its strike, as finiteCylinderGravity() takes it: the line
// source of pi R^2 per metre on its axis from strike offset y1 = -lengthBehind - along to
// y2 = lengthAhead - along (relative to the station; +-infinity for a side that never ends),
//   W'' = pi R^2 Integral (3 e e^T - |e|^2 I) / |e|^5 dy,  e = (s, y, h) with y along,
// closed forms: Integral dy / e^3 = y / (r^2 e), Integral dy / e^5 = y (2 e^2 + r^2) / (3 r^4 e^3),
// Integral y dy / e^5 = -1 / (3 e^3), Integral y^2 dy / e^5 = y^3 / (3 r^2 e^3), r^2 = s^2 + h^2.
// Inside (r < R) only the coaxial core counts, as for gravity: W''_ss = W''_hh = -pi [y / e],
// nothing along. Across, along, up frame.
PotentialHessian finiteCylinderHessian(double s, double h, double along, double radius,
                                       double lengthAhead, double lengthBehind, double pi);

// Sums of the two-dimensional polygonal prism, for the section coordinates of polygonEdgeSum()
// (vertices clockwise looking along the strike give the positive, gravity's, sign). With
// p_k = vertex k - station in the section (across, up) read as complex numbers and
// e_k = p_(k+1) - p_k, the area integral of 1 / (station - source)^2 over the section is, by
// Green's theorem in complex form, (1 / 2i) sum_k conj(e_k) / e_k ln(p_(k+1) / p_k) (the
// terms in 1 / p cancel around a closed polygon; cf. Won & Bevis 1987, Talwani & Heirtzler
// 1964). With c_k = conj(e_k) / e_k and L_k = ln|p_(k+1) / p_k| + i angle(p_(k+1) / p_k):
//   P = sum Re(c_k) Im(L_k) + Im(c_k) Re(L_k),  Q = sum Re(c_k) Re(L_k) - Im(c_k) Im(L_k),
//   Theta = sum Im(L_k), W''_ss = Theta - P, W''_sh = -Q, W''_hh = Theta + P.
// Theta, the angle the section subtends, is 0 outside and -2 pi inside (clockwise corners):
// there the area integral is a principal value and the diagonal takes the -2 pi of Poisson's
// equation. Each angle is the one its edge subtends, atan2(cross, dot) of its corners: no
// branch cut to mend. A corner on the station drops its two edges and an edge through it
// counts its mean of both sides (angle 0), as polygonEdgeSum() drops them. Returns
// alpha P + beta Q + gamma Theta, whatever the caller needs; logarithms and arctangents are
// SLEEF's portable ones, without fused multiply-adds, which the lanes repeat to the bit.
double polygonSectionSum(double s, double h, const Point3D* vertices, std::size_t count,
                         double alpha, double beta, double gamma);

// The 2-D polygonal prism's tensor (across, along, up frame) from polygonSectionSum().
PotentialHessian polygonHessian(double s, double h, const Point3D* vertices, std::size_t count);

// Polygonal prism between strike offsets y1 = -lengthBehind - along and y2 = lengthAhead - along
// (relative to the station; a side may be infinite; both infinite is polygonHessian()). By the
// divergence theorem W''_ij = -sum over the faces of n_i Integral e_j / |e|^3 dS; each side face
// (edge k extruded along the strike: normal n, tangent t, distance d of the station's line,
// position l along the edge) gives, over its corners (l, y),
//   Integral d / e^3 = [[atan(l y / (d e))]],  Integral l / e^3 = -[[asinh(y / rho_l)]],
//   Integral y / e^3 = -[[asinh(l / rho_y)]],  rho_l^2 = d^2 + l^2, rho_y^2 = d^2 + y^2,
// and the end faces give W''_yy = sum_k [[atan(l y / (d e))]] - (sgn y2 - sgn y1) Theta, Theta
// the angle the section subtends (2 pi inside, 0 outside): the trace is -4 pi inside the body
// and 0 outside. The face integrals are the usual right-prism ones (Plouff 1976, Geophysics
// 41; Rasmussen & Pedersen 1979), worked in the strike frame. An infinite side takes the
// limits atan -> sgn(y) atan(l / d), asinh(y / rho) -> -sgn(y) ln rho, asinh(l / rho_y) -> 0.
// A station on a face's plane (d = 0) or on a body edge drops the singular terms, the mean of
// both sides. Vertices as for polygonEdgeSum(); across, along, up frame.
PotentialHessian finitePrismHessian(double s, double h, double along, const Point3D* vertices,
                                    std::size_t count, double lengthAhead, double lengthBehind);
