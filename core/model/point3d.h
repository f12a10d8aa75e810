// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A position or offset in metres; for prism corners x is across the strike and y is height.
struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Point3D() = default;
    Point3D(double x, double y, double z) : x(x), y(y), z(z) {}

    friend bool operator==(const Point3D& a, const Point3D& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    friend bool operator!=(const Point3D& a, const Point3D& b) { return !(a == b); }
};
