// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

struct Point3D;

// Vertical gravity of simple bodies. Every kernel works in SI units (metres, kg/m^3,
// m^3 kg^-1 s^-2) and returns m/s^2, positive downward attraction: z grows upward, so a
// body of positive density below the station (dz > 0) gives a positive value.

// x^1.5 correctly rounded (round to nearest, ties to even) for 2^-640 < x < 2^680, the
// squared distances of any survey; std::pow(x, 1.5) misrounds about one input in 1200.
// s = sqrt(x) and p = x * s are each correctly rounded; the exact rounding errors of the
// product (x s - p) and of the root (x - s^2, exactly representable since s is the rounded
// root) come from fused multiply-adds, and x (sqrt(x) - s) ~ (x - s^2) s / 2 to a relative
// 2^-52 puts the sum within 2^-50 ulp of the true value, closer than any rounding boundary
// a non-square x gets (for a square x the sum is exact). Overflow gives +inf, 0 gives 0.
double powThreeHalves(double x);

// Homogeneous sphere of radius r, volume v and density rho; dx, dy, dz = station - centre.
// Outside (|d|^3 >= r^3): g = G * dz * v * rho / |d|^3, a point mass (Blakely 1995, eq. 3.13).
// Inside: g = G * dz * (4/3) * pi * rho, the field grows linearly from the centre.
// The distance cube is formed as powThreeHalves(|d|^2) and compared against r*r*r.
double sphereGravity(double dx, double dy, double dz, double radius, double volume, double density,
                     double G, double pi);

// Infinite horizontal cylinder of radius R along the unit vector (sin theta, cos theta).
// With a = dx sin theta + dy cos theta, r^2 = dz^2 + (dx^2 + dy^2 - a^2) is the squared
// distance from the axis. Outside (r^2 >= R^2): g = 2 G pi R^2 dz rho / r^2 (line mass
// 2 pi R^2 rho per metre, Telford et al. 1990, eq. 2.32); inside: g = 2 G pi dz rho.
// A station on the axis of a cylinder of radius 0 gets 0 rather than 0/0.
double cylinderGravity(double dx, double dy, double dz, double azimuthRadians, double radius,
                       double density, double G, double pi);

// Sum over the closed polygon's edges of the Won & Bevis (1987) line integral for a 2-D
// prism; the caller multiplies by 2 G rho. s and h are the station's section coordinates
// (across strike to the right, up); vertices are (x across strike, y up), clockwise as seen
// looking along the strike. Edge corners are taken relative to the station with depth
// counted downward; a station on a corner or on an edge contributes 0 for that edge, and
// the 2 pi branch corrections keep theta1 - theta2 continuous across the station's level.
// criticalTerms (optional) receives how many edge terms came out exactly -999, which the
// caller reports.
double polygonEdgeSum(double s, double h, const Point3D* vertices, std::size_t count, double pi,
                      int* criticalTerms);

// Point masses of mass m at offsets p_k from the centre; dx, dy, dz = station - centre.
// g = sum_k (dz - p_k.z) G m / |d - p_k|^3 in list order, each cube formed as
// powThreeHalves(|d - p_k|^2); a point that coincides with the station is skipped.
double pointCloudGravity(double dx, double dy, double dz, const Point3D* points, std::size_t count,
                         double pointMass, double G);
