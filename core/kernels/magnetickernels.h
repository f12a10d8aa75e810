// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/kernels/gradientkernels.h"

struct EarthField;
struct Magnetization;

// The magnetic side of the field kernels: directions, the magnetisation a body carries in a
// given Earth's field, and the total-field anomaly from the potential's tensor of
// gradientkernels.h. Frame x east, y north, z up; inclination positive downward, declination
// clockwise from north, both in degrees.

// mu0 / (4 pi) in T m / A, the classical value 4 pi 1e-7 / (4 pi).
constexpr double magneticConstantOver4Pi = 1e-7;

// The unit vector of inclination I and declination D: (cos I sin D, cos I cos D, -sin I).
void fieldDirection(double inclinationDegrees, double declinationDegrees, double out[3]);

// The body's magnetisation in A/m: M = chi F / mu0 along the Earth's field (F in tesla, the
// intensity in nT times 1e-9) plus the remanent vector. Demagnetisation is neglected (valid for
// chi below about 0.1 SI), and so is the anomaly's own field acting on the susceptibility.
void magnetizationVector(const Magnetization& magnetization, const EarthField& earth,
                         double out[3]);

// (east, north, up) components of v in the frame of a horizontal body of strike azimuth az:
// across (cos az, -sin az, 0), along (sin az, cos az, 0), up.
void toStrikeFrame(const double v[3], double sinAzimuth, double cosAzimuth, double out[3]);

// The total-field anomaly in tesla, mu0 / (4 pi) f^T W'' M (Blakely 1995, eqs. 5.4 and 12.3):
// f the unit vector of the Earth's field, M in A/m, W'' the tensor of the body's unit-density
// potential at the station (gradientkernels.h), all in one frame. Positive where the anomalous
// field adds to the Earth's field.
double totalFieldAnomaly(const PotentialHessian& t, const double f[3], const double m[3]);

// alpha, beta and gamma for polygonSectionSum() that make it the 2-D prism's total-field
// anomaly in tesla, mu0/(4 pi) (P (fh Mh - fs Ms) - Q (fs Mh + fh Ms) + Theta (fs Ms + fh Mh)),
// with f and M in the strike frame; their components along the strike make no field for an
// infinite body.
void polygonMagneticWeights(const double f[3], const double m[3], double* alpha, double* beta,
                            double* gamma);
