// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

struct Point3D;

// Vertical gravity of horizontal bodies that end along their strike (2.5-D when both ends are
// equally far from the section, 2.75-D otherwise). SI units and the sign convention of
// gravitykernels.h: m/s^2, positive downward attraction. The strike runs along the unit
// vector (sin theta, cos theta); lengthAhead reaches from the axis point in that direction,
// lengthBehind the opposite way. A length may be +infinity; both infinite gives exactly the
// two-dimensional kernel's value.

// One strike limit of a polygonal prism's strike integral. With the station at the origin,
// x across strike, z depth (down) and y the strike limit's offset from the station:
//   S(y) = Integral over the section of z / (x^2 + z^2) * y / sqrt(x^2 + y^2 + z^2) dx dz,
// so that the prism between limits y1 < y2 attracts with G rho (S(y2) - S(y1)) and
// S(+inf) = -S(-inf) is the two-dimensional edge sum. By Green's theorem the area integral
// becomes, edge by edge, the integral of 1/2 ln((R - y)/(R + y)) dx, which has the closed form
//   K(u) = -u asinh(y/rho) - y asinh(u / sqrt(d^2 + y^2)) + d atan(u y / (d R))
// along an edge at perpendicular distance d, with u the position along it, rho^2 = u^2 + d^2
// and R^2 = rho^2 + y^2 (the edge reduction of Rasmussen & Pedersen 1979, Geophysics 44,
// and Cady 1980, Geophysics 45, worked in the section plane). s, h and the vertices are as
// for polygonEdgeSum, clockwise giving positive values; returns metres.
double strikeLimitEdgeSum(double s, double h, double y, const Point3D* vertices, std::size_t count);

// Prism of polygonal section between the strike limits; along = station's position along the
// strike from the axis point, (s, h) its section coordinates. A side of infinite length uses
// the two-dimensional edge sum for that end, whose -999 terms are counted in criticalTerms as
// polygonEdgeSum counts them (0 when both ends are finite).
double finitePrismGravity(double s, double h, double along, const Point3D* vertices,
                          std::size_t count, double lengthAhead, double lengthBehind,
                          double density, double G, double pi, int* criticalTerms);

// Horizontal cylinder of radius R ending along its strike, taken as a finite line mass of
// pi R^2 rho per metre on its axis: with r the distance from the axis and y1, y2 the strike
// ends relative to the station,
//   g = G pi R^2 rho dz / r^2 * [y / sqrt(r^2 + y^2)] from y1 to y2    (r >= R)
// (Telford et al. 1990, the line mass integrated between finite limits). Inside (r < R) only
// the coaxial core of radius r counts, g = G pi rho dz [y / sqrt(r^2 + y^2)], the same split
// the infinite cylinder makes. A real finite cylinder differs from this near its ends by a
// few parts in R^2 / (distance to the end face)^2; far from both ends it is exact.
double finiteCylinderGravity(double dx, double dy, double dz, double azimuthRadians, double radius,
                             double lengthAhead, double lengthBehind, double density, double G,
                             double pi);
