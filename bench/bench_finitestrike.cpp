// SPDX-License-Identifier: GPL-3.0-or-later

// Prisms and cylinders of finite strike length over many stations, beside the same bodies
// infinitely long, the scalar finite kernels station by station, and a plain loop doing the
// finite prism's library calls (per edge and strike end: the primitive at both corners, four
// inverse hyperbolic sines, two arctangents and seven square roots in all). The items run in
// SIMD lanes; read the ratios to the scalar kernels in the same run.
#include "bench/benchstations.h"
#include "core/kernels/effectevaluation.h"
#include "core/kernels/finitestrikekernels.h"
#include "core/kernels/kernellanes.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
// Value of pi passed to the kernels and used to turn degrees into radians.
constexpr double PI = 3.141592653589793;
// Corners of the prism outline; the edge loop in BM_ReferenceFiniteEdgeCalls also uses this to
// size its work.
constexpr int prismVertices = 64;
constexpr int stationCount = 20000;

// The function-local static is built on the first call only, so every benchmark here reads the
// same stations.
const std::vector<Point3D>& stations() {
    static const std::vector<Point3D> s = scatteredStations(stationCount);
    return s;
}

// One static item per case; the outline is set only while the vertex list is empty, so later calls
// return the already configured body unchanged.
PolygonPrismItem& prism(bool finite) {
    static PolygonPrismItem infinite(nullptr), ends(nullptr);
    PolygonPrismItem& item = finite ? ends : infinite;
    if (item.vertexList().empty()) {
        std::vector<Point3D> v;
        for (int k = 0; k < prismVertices; ++k) {
            // Angles fall from 0 in 64 equal steps, giving corners of an ellipse with half-axes
            // 400 and 300 around (0, -800) in order of decreasing angle.
            const double a = -2 * PI * k / prismVertices;
            v.emplace_back(400 * std::cos(a), -800 + 300 * std::sin(a), 0.0);
        }
        item.setVertices(v);
        item.setDensity(300);
        item.setAzimuth(30);
        if (finite)
            item.setStrikeExtent({1500, 800});
    }
    return item;
}

// Unlike prism(), every call sets all parameters again; the values are the same each time.
CylinderItem& cylinder(bool finite) {
    static CylinderItem infinite(nullptr), ends(nullptr);
    CylinderItem& item = finite ? ends : infinite;
    item.setPosition({0, 0, -800});
    item.setRadius(300);
    item.setDensity(300);
    item.setAzimuth(30);
    if (finite)
        item.setStrikeExtent({1500, 800});
    return item;
}

// One thread, so the lanes compare directly with the single-threaded scalar loops; the result
// vector is allocated inside the timed loop, as in those loops.
void evaluate(benchmark::State& state, const MassItem& item) {
    for (auto _ : state) {
        std::vector<double> g = evaluateGravityEffects(item, stations(), 1);
        benchmark::DoNotOptimize(g.data());
    }
}

void BM_ReferenceFiniteEdgeCalls(benchmark::State& state) {
    // Two strike ends for each of 64 edges at 20000 stations: 2 × 64 × 20000 = 2,560,000 passes.
    const long long edges = 2LL * prismVertices * stationCount;
    for (auto _ : state) {
        double sum = 0.0, x = 0.25;
        for (long long i = 0; i < edges; ++i) {
            sum += std::asinh(x) + std::asinh(1.5 * x) + std::asinh(2.5 * x) + std::asinh(3.5 * x) +
                   std::atan(x) + std::atan(2 * x) + std::sqrt(x) + std::sqrt(x + 1.0) +
                   std::sqrt(x + 2.0) + std::sqrt(x + 3.0) + std::sqrt(x + 4.0) +
                   std::sqrt(x + 5.0) + std::sqrt(x + 6.0);
            // A new argument on every pass keeps the calls from being folded into one repeated
            // value.
            x += 1e-9;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The scalar closed forms station by station, as the items evaluated finite bodies before.
void BM_ReferencePrismFiniteScalar(benchmark::State& state) {
    // The same finite prism that BM_PrismFinite evaluates.
    const PolygonPrismItem& item = prism(true);
    const std::vector<Point3D>& v = item.vertexList();
    const double az = item.getAzimuthRadians();
    // Rotating by the azimuth turns a station into across-strike and along-strike coordinates: at
    // 30°, station (1000, 0) gives 866.0 across and 500.0 along.
    const double sinA = std::sin(az), cosA = std::cos(az);
    const StrikeExtent strike = item.getStrikeExtent();
    for (auto _ : state) {
        std::vector<double> g(stations().size());
        for (std::size_t i = 0; i < g.size(); ++i) {
            const Point3D& st = stations()[i];
            // Density 300 and the gravitational constant match the item's settings, so both paths
            // compute the same field.
            g[i] = finitePrismGravity(cosA * st.x - st.y * sinA, st.z, sinA * st.x + cosA * st.y,
                                      v.data(), v.size(), strike.ahead, strike.behind, 300,
                                      6.67408e-11, PI, nullptr);
        }
        benchmark::DoNotOptimize(g.data());
    }
}

void BM_ReferenceCylinderFiniteScalar(benchmark::State& state) {
    const CylinderItem& item = cylinder(true);
    // Station offsets are taken from the centre (0, 0, -800); 30° becomes about 0.5236 rad, with
    // radius 300, strike lengths 1500 and 800, and density 300, as cylinder(true) sets.
    const Point3D c = item.getPosition();
    for (auto _ : state) {
        std::vector<double> g(stations().size());
        for (std::size_t i = 0; i < g.size(); ++i) {
            const Point3D& st = stations()[i];
            g[i] = finiteCylinderGravity(st.x - c.x, st.y - c.y, st.z - c.z, 30.0 / 180 * PI, 300,
                                         1500, 800, 300, 6.67408e-11, PI);
        }
        benchmark::DoNotOptimize(g.data());
    }
}

// Each infinite/finite pair evaluates the same outline at the same stations, so the two times
// differ only by the strike ends.
void BM_PrismInfinite(benchmark::State& state) {
    evaluate(state, prism(false));
}
void BM_PrismFinite(benchmark::State& state) {
    evaluate(state, prism(true));
}
void BM_CylinderInfinite(benchmark::State& state) {
    evaluate(state, cylinder(false));
}
void BM_CylinderFinite(benchmark::State& state) {
    evaluate(state, cylinder(true));
}
} // namespace

// Wall-clock time in milliseconds for every case.
BENCHMARK(BM_ReferenceFiniteEdgeCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferencePrismFiniteScalar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceCylinderFiniteScalar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrismInfinite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrismFinite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CylinderInfinite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CylinderFinite)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Puts the name of the active lane set into the run's context, so the ratios can be read
    // against the SIMD width in use.
    benchmark::AddCustomContext("kernel lanes", kernelLanes().name);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
