// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/magnetickernels.h"

#include "core/model/magnetization.h"

#include <cmath>

namespace {
// mu0 = 4 pi 1e-7 T m/A, so mu0 / (4 pi) comes out equal to magneticConstantOver4Pi.
constexpr double pi = 3.141592653589793;
constexpr double degree = pi / 180;
constexpr double mu0 = 4 * pi * 1e-7;
} // namespace

// Converts both angles to radians and then builds the unit vector with z up. Inclination 90
// (straight down) gives (0, 0, -1). Inclination 0 with declination 90 gives (1, 0, 0), pointing
// east.
void fieldDirection(double inclinationDegrees, double declinationDegrees, double out[3]) {
    const double inc = inclinationDegrees * degree, dec = declinationDegrees * degree;
    out[0] = std::cos(inc) * std::sin(dec);
    out[1] = std::cos(inc) * std::cos(dec);
    out[2] = -std::sin(inc);
}

void magnetizationVector(const Magnetization& magnetization, const EarthField& earth,
                         double out[3]) {
    double induced[3], remanent[3];
    fieldDirection(earth.inclination, earth.declination, induced);
    fieldDirection(magnetization.remanentInclination, magnetization.remanentDeclination, remanent);
    // Multiplying by 1e-9 turns nT into tesla, and dividing by mu0 gives A/m. For example, chi
    // 0.01 in a 50000 nT field gives 0.01 * 5e-5 / 1.2566e-6, about 0.398 A/m.
    const double inducedIntensity = magnetization.susceptibility * earth.intensity * 1e-9 / mu0;
    for (int i = 0; i < 3; ++i)
        out[i] = inducedIntensity * induced[i] + magnetization.remanentIntensity * remanent[i];
}

// Rotates about the vertical axis by the azimuth. Azimuth 0 (sin 0, cos 1) returns v unchanged.
void toStrikeFrame(const double v[3], double sinAzimuth, double cosAzimuth, double out[3]) {
    out[0] = cosAzimuth * v[0] - sinAzimuth * v[1];
    out[1] = sinAzimuth * v[0] + cosAzimuth * v[1];
    out[2] = v[2];
}

// Scales the contraction of t with f and m by mu0 / (4 pi).
double totalFieldAnomaly(const PotentialHessian& t, const double f[3], const double m[3]) {
    return magneticConstantOver4Pi * contract(t, f, m);
}

// The along-strike components f[1] and m[1] never enter any weight.
void polygonMagneticWeights(const double f[3], const double m[3], double* alpha, double* beta,
                            double* gamma) {
    *alpha = magneticConstantOver4Pi * (f[2] * m[2] - f[0] * m[0]);
    *beta = -magneticConstantOver4Pi * (f[0] * m[2] + f[2] * m[0]);
    *gamma = magneticConstantOver4Pi * (f[0] * m[0] + f[2] * m[2]);
}
