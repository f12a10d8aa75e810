// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <cmath>
#include <limits>

// How far a horizontal body (cylinder, polygon prism) reaches along its strike from its axis
// point, in metres: ahead in the azimuth's direction, behind the opposite way. An infinite
// side never ends; infinite on both sides is the two-dimensional body.
struct StrikeExtent {
    static constexpr double infinite = std::numeric_limits<double>::infinity();
    // Far longer than any body on Earth, and short enough that squared offsets in the
    // kernels stay far from overflow.
    static constexpr double maximumLength = 1e12;

    double ahead = infinite;
    double behind = infinite;

    bool isInfinite() const { return std::isinf(ahead) && std::isinf(behind); }
    // 0 up to maximumLength metres, or infinite.
    static bool isValidLength(double metres) {
        return metres == infinite || (metres >= 0.0 && metres <= maximumLength);
    }

    friend bool operator==(const StrikeExtent& a, const StrikeExtent& b) {
        return a.ahead == b.ahead && a.behind == b.behind;
    }
    friend bool operator!=(const StrikeExtent& a, const StrikeExtent& b) { return !(a == b); }
};

// What the section drawing shows beside a finite body's name, in display units:
// "2.5-D, ±1 500 m" for equal sides, "2.75-D, +1 200 / −400 m" (ahead / behind) otherwise; an
// infinite side is "∞". Empty for a two-dimensional body.
QString strikeExtentLabel(const StrikeExtent& extent);

// One length for reading on a drawing: display units, whole units from 100 up, three
// significant digits below, thousands set apart by a blank.
QString strikeLengthText(double metres);
