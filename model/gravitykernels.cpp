#include "model/gravitykernels.h"

#include <cmath>

double sphereGravity(double dx, double dy, double dz, double radius, double volume,
                     double density, double G, double pi) {
    const double p = std::pow(dx * dx + dy * dy + dz * dz, 1.5);
    // At the centre of a sphere of radius 0 the outside formula would divide 0 by 0; the
    // inside formula's limit there is 0.
    if (p == 0.0)
        return 0.0;
    const double r3 = radius * radius * radius;
    if (p >= r3)
        return G * dz * volume * density / p;
    return G * dz * 4 / 3 * pi * density;
}

// TODO(kernels): the three kernels below are placeholders until the formulas land.
double cylinderGravity(double, double, double, double, double, double, double, double) {
    return 0.0;
}

double polygonEdgeSum(double, double, const Point3D*, int, bool* critical) {
    if (critical)
        *critical = false;
    return 0.0;
}

double pointCloudGravity(double, double, double, const Point3D*, int, double, double) {
    return 0.0;
}
