// Each kernel evaluated over many stations through the observation-set entry point, beside a
// plain loop doing the same number of the kernel's dominant library calls. The ratio of the
// two shows what the loop around the formula costs; the thread-count variants show the split.
#include "model/clouditem.h"
#include "model/cylinderitem.h"
#include "model/effectevaluation.h"
#include "model/polygonprismitem.h"
#include "model/sphereitem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {
constexpr double PI = 3.141592653589793;
constexpr int cloudPoints = 20000;
constexpr int cloudStations = 1000;
constexpr int prismVertices = 64;
constexpr int manyStations = 200000;

std::vector<Point3D> stations(int count) {
    std::vector<Point3D> s;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> across(-5000, 5000), up(0, 50);
    for (int i = 0; i < count; ++i)
        s.emplace_back(across(random), across(random), up(random));
    return s;
}

const CloudItem& cloudItem() {
    static CloudItem cloud(nullptr);
    if (!cloud.pointList().empty())
        return cloud;
    std::vector<Point3D> points;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> offset(-300, 300);
    for (int k = 0; k < cloudPoints; ++k)
        points.emplace_back(offset(random), offset(random), offset(random));
    cloud.setPoints(points);
    cloud.setPosition(Point3D(0, 0, -800));
    cloud.setPointMass(1e7);
    return cloud;
}

void evaluate(benchmark::State& state, const MassItem& item, const std::vector<Point3D>& at,
              double callsPerStation) {
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<double> g = evaluateGravityEffects(item, at, threads);
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["calls"] =
        benchmark::Counter(callsPerStation * static_cast<double>(at.size()) * state.iterations(),
                           benchmark::Counter::kIsRate);
}

// pow(x, 1.5) over the same count as the cloud kernel, on values of the same magnitude.
void BM_ReferencePow(benchmark::State& state, long long count) {
    for (auto _ : state) {
        double sum = 0.0;
        double x = 1e4;
        for (long long i = 0; i < count; ++i) {
            sum += std::pow(x, 1.5);
            x += 37.25;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CloudKernel(benchmark::State& state) {
    const CloudItem& cloud = cloudItem();
    static const std::vector<Point3D> at = stations(cloudStations);
    evaluate(state, cloud, at, cloudPoints);
}

// Per general edge the prism does two square roots, two arctangents and one logarithm.
void BM_ReferencePrismEdges(benchmark::State& state) {
    const long long edges = static_cast<long long>(prismVertices) * manyStations;
    for (auto _ : state) {
        double sum = 0.0;
        double a = 1.0, b = 2.0;
        for (long long i = 0; i < edges; ++i) {
            sum += std::sqrt(a * a + b * b) + std::sqrt(b * b + a) + std::atan2(b, a) -
                   std::atan2(a, b) + std::log(b / a);
            a += 0.5;
            b += 0.25;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PrismKernel(benchmark::State& state) {
    static const std::vector<Point3D> at = stations(manyStations);
    static PolygonPrismItem prism(nullptr);
    if (prism.vertexList().empty()) {
        std::vector<Point3D> v;
        for (int k = 0; k < prismVertices; ++k)
            v.emplace_back(400 * std::cos(-2 * PI * k / prismVertices),
                           -900 + 200 * std::sin(-2 * PI * k / prismVertices), 0);
        prism.setVertices(v);
        prism.setDensity(300);
        prism.setAzimuth(25);
    }
    evaluate(state, prism, at, prismVertices);
}

// One station of a cylinder: a sine, a cosine and a division.
void BM_ReferenceCylinder(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0.0;
        double t = 0.1;
        for (int i = 0; i < manyStations; ++i) {
            sum += (std::sin(t) + std::cos(t)) / (t + 1.0);
            t += 1e-5;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CylinderKernel(benchmark::State& state) {
    static const std::vector<Point3D> at = stations(manyStations);
    CylinderItem cylinder(nullptr);
    cylinder.setRadius(100);
    cylinder.setDensity(500);
    cylinder.setAzimuth(30);
    cylinder.setPosition(Point3D(0, 0, -500));
    evaluate(state, cylinder, at, 1);
}

void BM_SphereKernel(benchmark::State& state) {
    static const std::vector<Point3D> at = stations(manyStations);
    SphereItem sphere(nullptr);
    sphere.setRadius(100);
    sphere.setDensity(500);
    sphere.setPosition(Point3D(0, 0, -500));
    evaluate(state, sphere, at, 1);
}
} // namespace

BENCHMARK_CAPTURE(BM_ReferencePow, cloud_size, 1LL * cloudPoints * cloudStations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferencePrismEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrismKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReferencePow, sphere_size, manyStations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceCylinder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CylinderKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
