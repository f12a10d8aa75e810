#pragma once

// Vertical gravity of simple bodies. Every kernel works in SI units (metres, kg/m^3,
// m^3 kg^-1 s^-2) and returns m/s^2, positive downward attraction: z grows upward, so a
// body of positive density below the station (dz > 0) gives a positive value.

// Homogeneous sphere of radius r, volume v and density rho; dx, dy, dz = station - centre.
// Outside (|d|^3 >= r^3): g = G * dz * v * rho / |d|^3, a point mass (Blakely 1995, eq. 3.13).
// Inside: g = G * dz * (4/3) * pi * rho, the field grows linearly from the centre.
// The distance cube is formed as pow(|d|^2, 1.5) and compared against r*r*r.
double sphereGravity(double dx, double dy, double dz, double radius, double volume,
                     double density, double G, double pi);

// Infinite horizontal cylinder of radius r along the unit vector (sin theta, cos theta).
// With a = dx sin theta + dy cos theta, r^2 = dz^2 + (dx^2 + dy^2 - a^2) is the squared
// distance from the axis. Outside: g = 2 G pi R^2 rho dz / r^2 (line mass 2 pi R^2 rho per
// metre, Telford et al. 1990, eq. 2.32); inside: g = 2 G pi rho dz.
double cylinderGravity(double dx, double dy, double dz, double azimuthRadians, double radius,
                       double density, double G, double pi);

// Sum over the polygon edges of the Won & Bevis (1987) line integral for a 2-D prism;
// the caller multiplies by 2 G rho. s and h are the station's section coordinates (across
// strike, up); vertices are (x across strike, y up). Sets *critical when an edge term equals
// -999 exactly, which the caller reports.
struct Point3D;
double polygonEdgeSum(double s, double h, const Point3D* vertices, int count, bool* critical);

// Point masses of mass m at offsets p_k from the centre; dx, dy, dz = station - centre.
// g = sum_k G m (dz - p_k.z) / |d - p_k|^3, each cube formed as pow(|.|^2, 1.5); a point
// that coincides with the station is skipped.
double pointCloudGravity(double dx, double dy, double dz, const Point3D* points, int count,
                         double pointMass, double G);
