// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/fieldevaluation.h"

#include "core/kernels/effectevaluation.h"
#include "core/kernels/gradientkernels.h"
#include "core/kernels/kernellanes.h"
#include "core/kernels/magnetickernels.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Passed into the kernels as an argument instead of being taken from a library constant.
constexpr double pi = 3.141592653589793;

// What turns a body's unit tensor into the field: Tzz = G rho W''_zz, or the projection of
// mu0/(4 pi) W'' M on the Earth's field. Vectors are east, north, up.
struct FieldWeights {
    // Gravity is the default, but only gradient and magnetic weights are ever built, because
    // fieldEffect and fieldEffectColumn take gravity elsewhere before reaching weightsFor.
    FieldKind field = FieldKind::gravity;
    double gradientScale = 0.0; // G rho (G m for a cloud)
    double direction[3] = {0.0, 0.0, 0.0};
    double magnetization[3] = {0.0, 0.0, 0.0};

    // For a gradient, a zero density or point mass gives zero everywhere; otherwise a zero
    // magnetisation does. Either way, callers skip the kernels and write 0.
    bool vanishes() const {
        if (field == FieldKind::gradient)
            return gradientScale == 0.0;
        return magnetization[0] == 0.0 && magnetization[1] == 0.0 && magnetization[2] == 0.0;
    }
    // The projection of a tensor in the frame the vectors f and m are given in.
    TensorProjection projection(const double f[3], const double m[3]) const {
        // The vectors are copied into the projection, so it can be handed by value to lane
        // kernels. A gradient uses only the vertical component scaled by G rho; magnetic fields
        // scale by mu0/(4 pi).
        TensorProjection p;
        p.verticalOnly = field == FieldKind::gradient;
        p.scale = p.verticalOnly ? gradientScale : magneticConstantOver4Pi;
        std::copy(f, f + 3, p.f);
        std::copy(m, m + 3, p.m);
        return p;
    }
    // The projection with the vectors in the map frame, as needed for sphere and cloud fields.
    TensorProjection projection() const { return projection(direction, magnetization); }
};

// gradientScale is always filled in, but only gradient projections use it; for a gradient,
// direction and magnetisation stay zero.
FieldWeights weightsFor(const MassItem& body, FieldKind field, const EarthField& earth,
                        double gradientMass) {
    FieldWeights w;
    w.field = field;
    w.gradientScale = body.gravitationalConstant() * gradientMass;
    if (field == FieldKind::magnetic) {
        fieldDirection(earth.inclination, earth.declination, w.direction);
        magnetizationVector(body.getMagnetization(), earth, w.magnetization);
    }
    return w;
}

// The same vectors in a horizontal body's strike frame.
struct StrikeFrame {
    // Sine and cosine are computed once per body rather than per station.
    double sinAzimuth, cosAzimuth;
    double direction[3], magnetization[3];
    TensorProjection projection;
    StrikeFrame(const FieldWeights& w, double azimuthRadians)
        : sinAzimuth(std::sin(azimuthRadians)), cosAzimuth(std::cos(azimuthRadians)) {
        toStrikeFrame(w.direction, sinAzimuth, cosAzimuth, direction);
        toStrikeFrame(w.magnetization, sinAzimuth, cosAzimuth, magnetization);
        // The projection is built from the rotated vectors, so a tensor computed in the strike
        // frame is projected in that same frame.
        projection = w.projection(direction, magnetization);
    }
    // Rotates a map offset into the strike frame. With azimuth 0, across is dx and along is dy;
    // with azimuth 90 degrees, across is -dy and along is dx.
    double across(double dx, double dy) const { return cosAzimuth * dx - dy * sinAzimuth; }
    double along(double dx, double dy) const { return sinAzimuth * dx + cosAzimuth * dy; }
};

double sphereField(const SphereItem& sphere, const FieldWeights& w, double x, double y, double z) {
    const Point3D c = sphere.getPosition();
    const PotentialHessian t =
        sphereHessian(x - c.x, y - c.y, z - c.z, sphere.getRadius(), sphere.getVolume(), pi);
    return project(t, w.projection());
}

// A cloud's magnetic field counts each point as the volume it stands for.
TensorProjection cloudProjection(const CloudItem& cloud, const FieldWeights& w) {
    // The gradient needs no outer factor because gradientMassOf already put the point mass into
    // the scale.
    TensorProjection p = w.projection();
    if (w.field == FieldKind::magnetic)
        p.outer = cloud.getMagnetization().volumePerPoint;
    return p;
}

double cloudField(const CloudItem& cloud, const FieldWeights& w, double x, double y, double z) {
    const Point3D c = cloud.getPosition();
    const std::vector<Point3D>& points = cloud.pointList();
    const PotentialHessian t =
        pointCloudHessian(x - c.x, y - c.y, z - c.z, points.data(), points.size());
    return project(t, cloudProjection(cloud, w));
}

double cylinderField(const CylinderItem& cylinder, const FieldWeights& w, double x, double y,
                     double z) {
    // The frame, and its sine and cosine, is rebuilt for every station on this scalar path.
    const StrikeFrame frame(w, cylinder.getAzimuthRadians());
    const Point3D c = cylinder.getPosition();
    const double dx = x - c.x, dy = y - c.y;
    const StrikeExtent strike = cylinder.getStrikeExtent();
    // The kernel takes the offset as across, vertical, along, with the strike bounded by `ahead`
    // and `behind` along the axis.
    const PotentialHessian t =
        finiteCylinderHessian(frame.across(dx, dy), z - c.z, frame.along(dx, dy),
                              cylinder.getRadius(), strike.ahead, strike.behind, pi);
    return project(t, frame.projection);
}

// The weights of polygonSectionSum() that make it the 2-D prism's field.
struct SectionWeights {
    double alpha = 0.0, beta = 0.0, gamma = 0.0;
};

SectionWeights prismSectionWeights(const FieldWeights& w, const StrikeFrame& frame) {
    // A gradient uses alpha = gamma = G rho and leaves beta at 0; magnetic weights come from the
    // strike-frame vectors.
    SectionWeights s;
    if (w.field == FieldKind::gradient) {
        s.alpha = s.gamma = w.gradientScale;
        return s;
    }
    polygonMagneticWeights(frame.direction, frame.magnetization, &s.alpha, &s.beta, &s.gamma);
    return s;
}

double prismField(const PolygonPrismItem& prism, const FieldWeights& w, double x, double y,
                  double z) {
    const StrikeFrame frame(w, prism.getAzimuthRadians());
    const Point3D c = prism.getPosition();
    const double dx = x - c.x, dy = y - c.y;
    const std::vector<Point3D>& corners = prism.vertexList();
    const StrikeExtent strike = prism.getStrikeExtent();
    // An infinite strike is summed directly as a 2-D section, with no tensor; a finite one builds
    // the full tensor and projects it.
    if (strike.isInfinite()) {
        const SectionWeights sw = prismSectionWeights(w, frame);
        return polygonSectionSum(frame.across(dx, dy), z - c.z, corners.data(), corners.size(),
                                 sw.alpha, sw.beta, sw.gamma);
    }
    const PotentialHessian t =
        finitePrismHessian(frame.across(dx, dy), z - c.z, frame.along(dx, dy), corners.data(),
                           corners.size(), strike.ahead, strike.behind);
    return project(t, frame.projection);
}

// This makes the gradient scale G m for a cloud and G rho for every other body.
double gradientMassOf(const MassItem& body) {
    if (auto cloud = dynamic_cast<const CloudItem*>(&body))
        return cloud->getPointMass();
    return body.getDensity();
}

// A vanishing field returns 0 before any kernel runs; a kind that none of the casts matches also
// gives 0.
double evaluate(const MassItem& body, const FieldWeights& w, double x, double y, double z) {
    if (w.vanishes())
        return 0.0;
    if (auto sphere = dynamic_cast<const SphereItem*>(&body))
        return sphereField(*sphere, w, x, y, z);
    if (auto cloud = dynamic_cast<const CloudItem*>(&body))
        return cloudField(*cloud, w, x, y, z);
    if (auto cylinder = dynamic_cast<const CylinderItem*>(&body))
        return cylinderField(*cylinder, w, x, y, z);
    if (auto prism = dynamic_cast<const PolygonPrismItem*>(&body))
        return prismField(*prism, w, x, y, z);
    return 0.0;
}

// Copies three parallel arrays into the Point3D layout the lane kernels read.
std::vector<Point3D> stationsOf(const double* x, const double* y, const double* z, std::size_t n) {
    std::vector<Point3D> stations(n);
    for (std::size_t i = 0; i < n; ++i)
        stations[i] = Point3D(x[i], y[i], z[i]);
    return stations;
}

// The prism's stations [begin, end) in lanes.
void prismRange(const PolygonPrismItem& prism, const FieldWeights& w, const Point3D* stations,
                std::size_t n, double* out) {
    // Follows the same two branches as prismField, but over the n stations from `stations` onward,
    // in lanes.
    const StrikeFrame frame(w, prism.getAzimuthRadians());
    const std::vector<Point3D>& corners = prism.vertexList();
    const StrikeExtent strike = prism.getStrikeExtent();
    if (strike.isInfinite()) {
        const SectionWeights sw = prismSectionWeights(w, frame);
        kernelLanes().prismSection(stations, n, prism.getPosition(), frame.sinAzimuth,
                                   frame.cosAzimuth, corners.data(), corners.size(), sw.alpha,
                                   sw.beta, sw.gamma, out);
        return;
    }
    kernelLanes().finitePrismField(stations, n, prism.getPosition(), frame.sinAzimuth,
                                   frame.cosAzimuth, corners.data(), corners.size(), strike.ahead,
                                   strike.behind, frame.projection, out);
}

// Evaluates the stations of one kind in lanes; false for a kind without them.
bool evaluateInLanes(const MassItem& body, const FieldWeights& w, const Point3D* stations,
                     std::size_t n, double* out) {
    // The casts are tried in a different order here than in evaluate, which does not matter
    // because each body matches at most one kind.
    const KernelLanes& lanes = kernelLanes();
    if (auto prism = dynamic_cast<const PolygonPrismItem*>(&body)) {
        prismRange(*prism, w, stations, n, out);
    } else if (auto sphere = dynamic_cast<const SphereItem*>(&body)) {
        lanes.sphereField(stations, n, sphere->getPosition(), sphere->getRadius(),
                          sphere->getVolume(), pi, w.projection(), out);
    } else if (auto cloud = dynamic_cast<const CloudItem*>(&body)) {
        const std::vector<Point3D>& points = cloud->pointList();
        lanes.cloudField(stations, n, cloud->getPosition(), points.data(), points.size(),
                         cloudProjection(*cloud, w), out);
    } else if (auto cylinder = dynamic_cast<const CylinderItem*>(&body)) {
        const StrikeFrame frame(w, cylinder->getAzimuthRadians());
        const StrikeExtent strike = cylinder->getStrikeExtent();
        lanes.finiteCylinderField(stations, n, cylinder->getPosition(), frame.sinAzimuth,
                                  frame.cosAzimuth, cylinder->getRadius(), strike.ahead,
                                  strike.behind, pi, frame.projection, out);
    } else {
        return false;
    }
    return true;
}

// Stations [begin, end) of a gradient or magnetic column.
void evaluateRange(const MassItem& body, const FieldWeights& w, const double* x, const double* y,
                   const double* z, std::size_t begin, std::size_t end, double* out) {
    // Only this share's stations are copied, so each thread copies its own range; a vanishing
    // field skips the copy and writes 0 through the scalar loop.
    if (!w.vanishes()) {
        const std::vector<Point3D> stations =
            stationsOf(x + begin, y + begin, z + begin, end - begin);
        // Lane results are written at out + begin, so shares running in parallel never write the
        // same element.
        if (evaluateInLanes(body, w, stations.data(), stations.size(), out + begin))
            return;
    }
    for (std::size_t i = begin; i < end; ++i)
        out[i] = evaluate(body, w, x[i], y[i], z[i]);
}
} // namespace

// Gravity goes to the body's own getGravityEffect; every other field goes through weights built
// for this single call.
double fieldEffect(const MassItem& body, FieldKind field, const EarthField& earth, double x,
                   double y, double z) {
    if (field == FieldKind::gravity)
        return body.getGravityEffect(x, y, z);
    return evaluate(body, weightsFor(body, field, earth, gradientMassOf(body)), x, y, z);
}

void fieldEffectColumn(const MassItem& body, FieldKind field, const EarthField& earth,
                       const double* x, const double* y, const double* z, std::size_t n,
                       double* out, int threadCount) {
    // Gravity goes through evaluateGravityEffects, which also writes any prism critical-term
    // messages from this thread; the result is then copied into `out`, which must hold n values.
    if (field == FieldKind::gravity) {
        const std::vector<double> g =
            evaluateGravityEffects(body, stationsOf(x, y, z, n), threadCount);
        std::copy(g.begin(), g.end(), out);
        return;
    }
    // The weights are computed once and only read by every share. A kind whose
    // kernelWorkPerStation is 0 makes evaluateInShares run a single share when threadCount is 0.
    const FieldWeights w = weightsFor(body, field, earth, gradientMassOf(body));
    evaluateInShares(n, kernelWorkPerStation(body), threadCount,
                     [&](std::size_t begin, std::size_t end) {
                         evaluateRange(body, w, x, y, z, begin, end, out);
                     });
}
