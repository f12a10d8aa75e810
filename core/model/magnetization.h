// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The fields a survey measures, and what a body needs to produce the magnetic one.
// Conventions: x east, y north, z up; inclination positive downward, declination clockwise
// from north, both in degrees.

// Which quantity an observation set holds: vertical gravity gz (m/s^2), the vertical gravity
// gradient Tzz (s^-2, shown in Eötvös) or the total-field magnetic anomaly (T, shown in nT).
enum class FieldKind { gravity, gradient, magnetic };

// The Earth's main field at a magnetic survey: intensity in nT, direction in degrees.
struct EarthField {
    double intensity = 0.0;
    double inclination = 0.0;
    double declination = 0.0;
    bool operator==(const EarthField& o) const {
        return intensity == o.intensity && inclination == o.inclination &&
               declination == o.declination;
    }
    bool operator!=(const EarthField& o) const { return !(*this == o); }
};

// A body's magnetic properties: induced by the Earth's field through the susceptibility (SI),
// plus a remanent magnetisation (A/m, degrees). Demagnetisation is neglected, valid for a
// susceptibility below about 0.1 SI. A point cloud also needs the volume each point stands for
// (m^3); other kinds ignore it.
struct Magnetization {
    double susceptibility = 0.0;
    double remanentIntensity = 0.0;
    double remanentInclination = 0.0;
    double remanentDeclination = 0.0;
    double volumePerPoint = 0.0;

    bool isZero() const { return susceptibility == 0.0 && remanentIntensity == 0.0; }
    bool operator==(const Magnetization& o) const {
        return susceptibility == o.susceptibility && remanentIntensity == o.remanentIntensity &&
               remanentInclination == o.remanentInclination &&
               remanentDeclination == o.remanentDeclination && volumePerPoint == o.volumePerPoint;
    }
    bool operator!=(const Magnetization& o) const { return !(*this == o); }
};
