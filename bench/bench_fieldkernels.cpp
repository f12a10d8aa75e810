// SPDX-License-Identifier: GPL-3.0-or-later

// The magnetic kernels over many stations, each SIMD lane kernel beside the scalar form it equals
// to the bit, station by station: the two-dimensional prism's section sum (and a plain reference
// loop of the same arithmetic with the C library's logarithm and arctangent), the finite prism's
// tensor and a large point cloud's. Also whole columns of a finite prism's vertical gradient and
// anomaly. One thread; read the ratios within one run.
#include "bench/benchstations.h"
#include "core/kernels/fieldevaluation.h"
#include "core/kernels/gradientkernels.h"
#include "core/kernels/kernellanes.h"
#include "core/kernels/magnetickernels.h"
#include "core/model/polygonprismitem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {
constexpr double PI = 3.141592653589793;
constexpr int prismVertices = 20;
// Every per-station benchmark writes this many outputs per iteration and reports them as items
// processed, so rates compare directly across kernels.
constexpr int stationCount = 10000;

// Built on the first call and reused by every benchmark, so all kernels see the same stations.
const std::vector<Point3D>& stations() {
    static const std::vector<Point3D> s = scatteredStations(stationCount);
    return s;
}

// Filled only while empty, so later calls return the same vector, and its data pointer and size
// stay fixed across benchmarks.
const std::vector<Point3D>& corners() {
    static std::vector<Point3D> v;
    if (v.empty())
        for (int k = 0; k < prismVertices; ++k) {
            // The negative angle walks the vertices clockwise. k = 0 gives (400, -800), and k = 5
            // gives a = -π/2 and (0, -1100). The result is an ellipse with half-axes 400 and 300
            // about (0, -800) in the section plane.
            const double a = -2 * PI * k / prismVertices;
            v.emplace_back(400 * std::cos(a), -800 + 300 * std::sin(a), 0.0);
        }
    return v;
}

// A strike azimuth of 30 degrees gives sinA = 0.5 and cosA ≈ 0.866, matching the finite prism's
// setAzimuth(30).
const double sinA = std::sin(30 * PI / 180), cosA = std::cos(30 * PI / 180);
const Point3D centre(0, 0, 0);
// Weights of a remanent and induced body in a mid-latitude field, as the evaluation forms them.
const double alpha = 3.1e-7, beta = -1.7e-7, gamma = 0.9e-7;

void BM_MagneticPrismLanes(benchmark::State& state) {
    std::vector<double> out(stationCount);
    for (auto _ : state) {
        kernelLanes().prismSection(stations().data(), stationCount, centre, sinA, cosA,
                                   corners().data(), corners().size(), alpha, beta, gamma,
                                   out.data());
        // Keeps the compiler from dropping the writes to out as unused.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * stationCount);
    // The label names the lane set that kernelLanes chose, so a report shows which SIMD path was
    // timed.
    state.SetLabel(std::string("kernel lanes: ") + kernelLanes().name);
}

void BM_MagneticPrismScalar(benchmark::State& state) {
    std::vector<double> out(stationCount);
    for (auto _ : state) {
        for (int i = 0; i < stationCount; ++i) {
            const Point3D& st = stations()[i];
            // Across-strike coordinate of the station: station (100, 0, 0) gives s ≈ 86.6.
            const double s = cosA * st.x - st.y * sinA;
            out[i] =
                polygonSectionSum(s, st.z, corners().data(), corners().size(), alpha, beta, gamma);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * stationCount);
}

// The same sums written the plain way, with std::log and std::atan2 and no special cases.
void BM_MagneticPrismReferenceLoop(benchmark::State& state) {
    std::vector<double> out(stationCount);
    const std::vector<Point3D>& v = corners();
    for (auto _ : state) {
        for (int i = 0; i < stationCount; ++i) {
            const Point3D& st = stations()[i];
            const double s = cosA * st.x - st.y * sinA, h = st.z;
            double p = 0, q = 0, theta = 0;
            for (std::size_t k = 0; k < v.size(); ++k) {
                const Point3D& a = v[k];
                // The modulo wraps the last vertex back to the first, closing the polygon.
                const Point3D& b = v[(k + 1) % v.size()];
                const double x1 = a.x - s, y1 = a.y - h, x2 = b.x - s, y2 = b.y - h;
                const double ex = x2 - x1, ey = y2 - y1, e2 = ex * ex + ey * ey;
                // cr + i·ci is the conjugate of the edge direction, squared and divided by its
                // squared length. That makes it a unit complex number fixed by the edge's angle.
                const double cr = (ex * ex - ey * ey) / e2, ci = -2 * ex * ey / e2;
                // lr + i·li is the complex log of z2/z1, with z = x + iy. lr is half the log of
                // the squared-radius ratio, and li is the angle from the first vertex to the
                // second as seen from the station.
                const double lr = 0.5 * std::log((x2 * x2 + y2 * y2) / (x1 * x1 + y1 * y1));
                const double li = std::atan2(x1 * y2 - y1 * x2, x1 * x2 + y1 * y2);
                // p and q take the imaginary and real parts of c times that logarithm, (cr·lr −
                // ci·li) + i(cr·li + ci·lr).
                p += cr * li + ci * lr;
                q += cr * lr - ci * li;
                // Summed round the closed polygon, these angles give 2π for a station inside the
                // section and 0 for one outside.
                theta += li;
            }
            // Combines the three sums with the same weights that the scalar and lane forms
            // receive.
            out[i] = alpha * p + beta * q + gamma * theta;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * stationCount);
}

// Built once on first use, with an empty vertex list marking it as unset. Its azimuth and strike
// extent match the sinA, cosA, lengthAhead and lengthBehind given to the direct kernel calls. Only
// the column benchmarks use it.
PolygonPrismItem& finitePrism() {
    static PolygonPrismItem item(nullptr);
    if (item.vertexList().empty()) {
        item.setVertices(corners());
        item.setAzimuth(30);
        item.setDensity(300);
        item.setStrikeExtent({1500, 800});
        Magnetization m;
        m.susceptibility = 0.02;
        m.remanentIntensity = 0.5;
        m.remanentInclination = 30;
        item.setMagnetization(m);
    }
    return item;
}

// The anomaly's projection of a remanent and induced body, in the strike frame.
TensorProjection anomalyProjection() {
    TensorProjection p;
    p.scale = magneticConstantOver4Pi;
    const double f[3] = {0.42, 0.25, -0.87}, m[3] = {0.8, -0.3, -1.9};
    std::copy(f, f + 3, p.f);
    std::copy(m, m + 3, p.m);
    return p;
}

// Prism lengths along strike ahead of and behind the section, the same pair given to
// setStrikeExtent.
constexpr double lengthAhead = 1500, lengthBehind = 800;

void BM_FinitePrismAnomalyLanes(benchmark::State& state) {
    std::vector<double> out(stationCount);
    const TensorProjection projection = anomalyProjection();
    for (auto _ : state) {
        kernelLanes().finitePrismField(stations().data(), stationCount, centre, sinA, cosA,
                                       corners().data(), corners().size(), lengthAhead,
                                       lengthBehind, projection, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * stationCount);
    state.SetLabel(std::string("kernel lanes: ") + kernelLanes().name);
}

void BM_FinitePrismAnomalyScalar(benchmark::State& state) {
    std::vector<double> out(stationCount);
    const TensorProjection projection = anomalyProjection();
    for (auto _ : state) {
        for (int i = 0; i < stationCount; ++i) {
            const Point3D& st = stations()[i];
            // The arguments are the across-strike, vertical and along-strike coordinates. Station
            // (100, 0, 0) gives 86.6, 0 and 50.
            const PotentialHessian t =
                finitePrismHessian(cosA * st.x - st.y * sinA, st.z, sinA * st.x + cosA * st.y,
                                   corners().data(), corners().size(), lengthAhead, lengthBehind);
            out[i] = project(t, projection);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * stationCount);
}

// A magnetic cloud of 10^5 or 10^6 points (the benchmark's argument), as a voxelised or sampled
// body gives, over a short line.
constexpr int cloudStationCount = 64;

// Regenerated only when the requested count differs from the one held, so the lanes and scalar
// runs at the same argument reuse it. It is called before the timed loop, so generation is not
// timed.
const std::vector<Point3D>& cloudPoints(std::size_t count) {
    static std::vector<Point3D> points;
    if (points.size() != count) {
        points.clear();
        // The fixed seed makes each count yield identical points in every run. x and y fall in
        // [-300, 300) and z in [-900, -300), a cube of side 600 centred at depth -600.
        std::mt19937 random(11);
        std::uniform_real_distribution<double> offset(-300, 300);
        for (std::size_t k = 0; k < count; ++k)
            points.emplace_back(offset(random), offset(random), offset(random) - 600);
    }
    return points;
}

void BM_CloudAnomalyLanes(benchmark::State& state) {
    std::vector<double> out(cloudStationCount);
    TensorProjection projection = anomalyProjection();
    projection.outer = 8e3; // volume per point
    // state.range(0) is the point count taken from the Arg list at registration.
    const std::vector<Point3D>& points = cloudPoints(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        kernelLanes().cloudField(stations().data(), cloudStationCount, centre, points.data(),
                                 points.size(), projection, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Items are station-point pairs: 64 × 100000 gives 6.4 million per iteration for the smaller
    // argument.
    state.SetItemsProcessed(state.iterations() * cloudStationCount * state.range(0));
    state.SetLabel(std::string("kernel lanes: ") + kernelLanes().name);
}

void BM_CloudAnomalyScalar(benchmark::State& state) {
    std::vector<double> out(cloudStationCount);
    TensorProjection projection = anomalyProjection();
    projection.outer = 8e3;
    const std::vector<Point3D>& points = cloudPoints(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < cloudStationCount; ++i) {
            // Uses only the first cloudStationCount of the shared stations.
            const Point3D& st = stations()[i];
            out[i] = project(pointCloudHessian(st.x, st.y, st.z, points.data(), points.size()),
                             projection);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * cloudStationCount * state.range(0));
}

// Splits the stations into separate x, y and z arrays before timing, as fieldEffectColumn takes
// them, so only the column evaluation is measured.
void fieldColumn(benchmark::State& state, FieldKind field) {
    std::vector<double> x, y, z, out(stationCount);
    for (const Point3D& st : stations()) {
        x.push_back(st.x);
        y.push_back(st.y);
        z.push_back(st.z);
    }
    const EarthField earth{50000, 60, 5};
    for (auto _ : state) {
        fieldEffectColumn(finitePrism(), field, earth, x.data(), y.data(), z.data(), stationCount,
                          out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * stationCount);
}

// Whole columns through fieldEffectColumn, which runs the finite prism's lanes.
void BM_FinitePrismAnomalyColumn(benchmark::State& state) {
    fieldColumn(state, FieldKind::magnetic);
}
void BM_FinitePrismGradientColumn(benchmark::State& state) {
    fieldColumn(state, FieldKind::gradient);
}
} // namespace

BENCHMARK(BM_MagneticPrismLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagneticPrismScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagneticPrismReferenceLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinitePrismAnomalyLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinitePrismAnomalyScalar)->Unit(benchmark::kMillisecond);
// Each Arg runs the benchmark once with that cloud size.
BENCHMARK(BM_CloudAnomalyLanes)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudAnomalyScalar)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinitePrismAnomalyColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinitePrismGradientColumn)->Unit(benchmark::kMillisecond);

// Supplies main, which reads the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
