// SPDX-License-Identifier: GPL-3.0-or-later

#include "python/kernelfunctions.h"

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/model/strikeextent.h"
#include "python/arrays.h"
#include "python/pythonwarnings.h"

#include <QString>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace py = pybind11;
using namespace pybind11::literals;

namespace {
using Strike = std::pair<double, double>;
// Used for the default strike (inf, inf) of cylinder_gz and prism_gz, which stands for the
// two-dimensional body.
constexpr double infinite = std::numeric_limits<double>::infinity();

// Rejects NaN and both infinities with a ValueError that names the argument as Python sees it.
void requireFinite(double value, const char* what) {
    if (!std::isfinite(value))
        throw py::value_error(std::string(what) + " must be a finite number");
}

// A point fails if any one of its three coordinates is NaN or infinite.
void requireFinite(const Point3D& p, const char* what) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        throw py::value_error(std::string(what) + " must hold finite numbers");
}

// A body's corners or points: only numbers, unlike stations, where NaN gives NaN.
std::vector<Point3D> finiteRows(const InputArray& array, py::ssize_t columns, const char* what) {
    // The shape is checked first, so a wrongly shaped array reports its shape before any NaN in it
    // is reported.
    std::vector<Point3D> rows = rowsFrom(array, columns, what);
    for (const Point3D& row : rows)
        requireFinite(row, what);
    return rows;
}

// A radius of 0 passes; negative, NaN and infinite radii raise ValueError.
void requireRadius(double radius) {
    if (!std::isfinite(radius) || radius < 0.0)
        throw py::value_error("radius must be a finite number of metres, 0 or more");
}

StrikeExtent strikeFrom(const Strike& strike) {
    // Both lengths are checked before either is stored. The first element becomes ahead (along the
    // azimuth) and the second becomes behind.
    if (!StrikeExtent::isValidLength(strike.first) || !StrikeExtent::isValidLength(strike.second))
        throw py::value_error("strike lengths must be inf or 0 to 1e12 metres");
    StrikeExtent extent;
    extent.ahead = strike.first;
    extent.behind = strike.second;
    return extent;
}

std::vector<Point3D> stationsFrom(const InputArray& stations) {
    // Only the shape is checked here; stations get no finiteness test.
    return rowsFrom(stations, 3, "stations");
}

py::array_t<double> sphereGz(const InputArray& stations, const std::array<double, 3>& centre,
                             double radius, double density) {
    // The body is a local item that lives only for this call. The position is stored first and
    // then read back, so the check sees the value the item actually holds. Stations are converted
    // last, as the argument of gravityAt, so a bad body argument is reported before a bad station
    // array.
    SphereItem sphere(nullptr);
    sphere.setPosition(pointFrom(centre));
    requireFinite(sphere.getPosition(), "centre");
    requireRadius(radius);
    requireFinite(density, "density");
    sphere.setRadius(radius);
    sphere.setDensity(density);
    return gravityAt(sphere, stationsFrom(stations));
}

py::array_t<double> cylinderGz(const InputArray& stations, const std::array<double, 3>& axis,
                               double azimuth, double radius, double density,
                               const Strike& strike) {
    CylinderItem cylinder(nullptr);
    cylinder.setPosition(pointFrom(axis));
    requireFinite(cylinder.getPosition(), "axis");
    // The azimuth only has to be finite; any number of degrees is taken as given.
    requireFinite(azimuth, "azimuth_deg");
    requireRadius(radius);
    requireFinite(density, "density");
    cylinder.setAzimuth(azimuth);
    cylinder.setRadius(radius);
    cylinder.setStrikeExtent(strikeFrom(strike));
    cylinder.setDensity(density);
    return gravityAt(cylinder, stationsFrom(stations));
}

py::array_t<double> prismGz(const InputArray& stations, const std::array<double, 3>& axis,
                            double azimuth, const InputArray& vertices, double density,
                            const Strike& strike) {
    // Every body argument is validated before evaluation, as in sphereGz. The vertices must form
    // an (M, 2) array of finite numbers.
    PolygonPrismItem prism(nullptr);
    prism.setPosition(pointFrom(axis));
    requireFinite(prism.getPosition(), "axis");
    requireFinite(azimuth, "azimuth_deg");
    requireFinite(density, "density");
    prism.setAzimuth(azimuth);
    prism.setVertices(finiteRows(vertices, 2, "vertices"));
    prism.setStrikeExtent(strikeFrom(strike));
    prism.setDensity(density);
    // The program evaluates such a prism as it stands and says so; so does the module.
    if (prism.isCounterClockwise())
        issueWarnings({{0, QStringLiteral("prism_gz: the vertices run counter-clockwise, so the "
                                          "effect has the opposite sign")}},
                      "TellurixWarning");
    return gravityAt(prism, stationsFrom(stations));
}

py::array_t<double> cloudGz(const InputArray& stations, const std::array<double, 3>& centre,
                            const InputArray& points, double pointMass) {
    CloudItem cloud(nullptr);
    cloud.setPosition(pointFrom(centre));
    requireFinite(cloud.getPosition(), "centre");
    // A cloud has no density; its point mass only has to be finite, so zero and negative masses
    // are accepted.
    requireFinite(pointMass, "point_mass");
    cloud.setPoints(finiteRows(points, 3, "points"));
    cloud.setPointMass(pointMass);
    return gravityAt(cloud, stationsFrom(stations));
}
} // namespace

void addKernelFunctions(py::module_& m) {
    // The keyword names registered here (centre, axis, azimuth_deg, radius, vertices, strike,
    // points) are the keys that geometryOf in the module builds, so a body's geometry dict can be
    // passed straight back as keywords.
    m.def("sphere_gz", &sphereGz, "stations"_a, "centre"_a, "radius"_a, "density"_a,
          R"(Vertical gravity of a homogeneous sphere, in m/s^2, positive downward.

stations: (N, 3) array of x east, y north, z up (elevation), in metres.
centre: (x, y, z) of the sphere's centre in metres, z up (a buried body has z < 0).
radius: metres, 0 or more. density: density contrast in kg/m^3.
Returns an (N,) float64 array; a denser body below a station gives a positive value.
Exact inside the sphere too (the field grows linearly from its centre).)");
    m.def("cylinder_gz", &cylinderGz, "stations"_a, "axis"_a, "azimuth_deg"_a, "radius"_a,
          "density"_a, "strike"_a = Strike(infinite, infinite),
          R"(Vertical gravity of a horizontal circular cylinder, in m/s^2, positive downward.

stations: (N, 3) array of x east, y north, z up, in metres.
axis: (x, y, z) of a point on the cylinder's axis, metres.
azimuth_deg: direction of the axis (the strike) in degrees clockwise from north (+y) toward
east (+x). radius: metres. density: density contrast in kg/m^3.
strike: (L1, L2), how far the cylinder reaches from the axis point along the azimuth (L1) and
behind it (L2), in metres from 0 to 1e12, inf for a side that never ends; the default
(inf, inf) is the two-dimensional body, equal lengths a 2.5-D and different ones a 2.75-D body.
Returns an (N,) float64 array.)");
    m.def("prism_gz", &prismGz, "stations"_a, "axis"_a, "azimuth_deg"_a, "vertices"_a, "density"_a,
          "strike"_a = Strike(infinite, infinite),
          R"(Vertical gravity of a horizontal prism of polygonal section, in m/s^2, positive
downward.

stations: (N, 3) array of x east, y north, z up, in metres.
axis: (x, y, z) of the axis point the corners are given from, metres.
azimuth_deg: direction of the prism's length (the strike) in degrees clockwise from north
(+y) toward east (+x).
vertices: (M, 2) array of corners (across, up) in metres relative to the axis point, listed
clockwise as seen looking along the azimuth (across positive to the right, up positive), as
the vertex lines of a project file. Corners listed counter-clockwise give the same values with
the opposite sign, as in the program, with a warning.
density: density contrast in kg/m^3.
strike: (L1, L2), the length along the azimuth from the axis point (L1) and behind it (L2)
in metres from 0 to 1e12, inf for a side that never ends, as the strike line of a project
file; the default (inf, inf) is the two-dimensional body.
Returns an (N,) float64 array.)");
    m.def("cloud_gz", &cloudGz, "stations"_a, "centre"_a, "points"_a, "point_mass"_a,
          R"(Vertical gravity of a cloud of equal point masses, in m/s^2, positive downward.

stations: (N, 3) array of x east, y north, z up, in metres.
centre: (x, y, z) the cloud is placed at, metres.
points: (K, 3) array of the points' offsets from the centre in metres, as a point file holds
them. point_mass: the mass contrast of each point in kg.
Returns an (N,) float64 array, summed over the points in the order given.)");
}
