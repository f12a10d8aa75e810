// SPDX-License-Identifier: GPL-3.0-or-later

// Needs widgets for the cloud column case; runs offscreen unless told otherwise.
//
// Each kernel over many stations beside a plain reference loop in the same binary, so the
// ratio of the two shows what the program's path costs. The reference loops are compiled for
// the widest instruction set the machine runs, as the lanes are; read the ratios, not the times.
#include "core/kernels/effectevaluation.h"
#include "core/kernels/gravitykernels.h"
#include "core/kernels/kernellanes.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/observations/observationset.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {
// Value of pi used for angles and the sphere's volume.
constexpr double PI = 3.141592653589793;
// Gravitational constant, shared by every reference loop.
constexpr double G = 6.67408e-11;
// With 2000 stations, one evaluation of the cloud covers 100000 × 2000 = 2e8 point–station pairs.
constexpr int cloudPoints = 100000;
constexpr int cloudStations = 2000;
// Corners of the prism outline, and thus the edges summed per station.
constexpr int prismCorners = 20;
// The sphere and cylinder cases use ten times this, 100000 stations.
constexpr int manyStations = 10000;

// The fixed seed gives the same stations for the same count on every call, so a reference loop and
// its kernel case see identical input; scatteredStations uses another seed.
std::vector<Point3D> stations(int count) {
    std::vector<Point3D> s;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> across(-5000, 5000), up(0, 50);
    for (int i = 0; i < count; ++i)
        s.emplace_back(across(random), across(random), up(random));
    return s;
}

// Offsets in a cube of side 600 centred on the origin, relative to the cloud's position; the fixed
// seed keeps them identical across calls.
std::vector<Point3D> cloudOffsets() {
    std::vector<Point3D> points;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> offset(-300, 300);
    for (int k = 0; k < cloudPoints; ++k)
        points.emplace_back(offset(random), offset(random), offset(random));
    return points;
}

// Reported as a rate: pairs per station × stations × iterations, divided by the run's time, giving
// pairs per second.
void countPairs(benchmark::State& state, double perStation, std::size_t stationCount) {
    state.counters["pairs"] =
        benchmark::Counter(perStation * static_cast<double>(stationCount) * state.iterations(),
                           benchmark::Counter::kIsRate);
}

void evaluate(benchmark::State& state, const MassItem& item, const std::vector<Point3D>& at,
              double perStation) {
    // The thread count comes from each case's Arg(1) or Arg(2).
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<double> g = evaluateGravityEffects(item, at, threads);
        benchmark::DoNotOptimize(g.data());
    }
    countPairs(state, perStation, at.size());
}

// The plain loop: blocks of 16 stations against every point, r2 * sqrt(r2), no checks.
__attribute__((target_clones("avx512f", "avx2", "default"))) void
plainCloudBlock(const double* sx, const double* sy, const double* sz, const Point3D* points,
                std::size_t count, double gm, double* out) {
    // Copies the 16 stations into local arrays with zeroed sums, so the inner loop runs over a
    // fixed width the compiler can vectorise; the caller must provide 16 entries from each
    // pointer.
    double x[16], y[16], z[16], sum[16] = {};
    for (int l = 0; l < 16; ++l) {
        x[l] = sx[l];
        y[l] = sy[l];
        z[l] = sz[l];
    }
    for (std::size_t k = 0; k < count; ++k) {
        const double px = points[k].x, py = points[k].y, pz = points[k].z;
        for (int l = 0; l < 16; ++l) {
            const double ex = x[l] - px, ey = y[l] - py, ez = z[l] - pz;
            const double r2 = ex * ex + ey * ey + ez * ez;
            // r2·√r2 is r³, so each point adds gm·ez/r³ to the vertical attraction.
            sum[l] += ez * gm / (r2 * std::sqrt(r2));
        }
    }
    for (int l = 0; l < 16; ++l)
        out[l] = sum[l];
}

// Works in steps of 16, so end − begin must be a multiple of 16 for the last block to stay inside
// the vectors.
void plainCloudRange(const std::vector<double>& sx, const std::vector<double>& sy,
                     const std::vector<double>& sz, const std::vector<Point3D>& points,
                     std::size_t begin, std::size_t end, std::vector<double>& out) {
    // G × 1e7 is the point mass that BM_CloudKernel sets on its cloud.
    for (std::size_t i = begin; i < end; i += 16)
        plainCloudBlock(&sx[i], &sy[i], &sz[i], points.data(), points.size(), G * 1e7, &out[i]);
}

void BM_ReferenceCloudLoop(benchmark::State& state) {
    const std::vector<Point3D> at = stations(cloudStations);
    const std::vector<Point3D> points = cloudOffsets();
    std::vector<double> sx, sy, sz, out(at.size());
    for (const Point3D& p : at) {
        sx.push_back(p.x);
        sy.push_back(p.y);
        // Adding 800 measures heights from the cloud's centre at z = −800, as CloudItem is placed
        // in BM_CloudKernel.
        sz.push_back(p.z + 800);
    }
    // Halving rounds down to a multiple of 16: 2000 / 32 × 16 = 992, leaving 1008 = 63 × 16 for
    // the other thread, so both ranges split into whole blocks.
    const std::size_t half = at.size() / 32 * 16;
    for (auto _ : state) {
        // The thread is started and joined inside each iteration, so its start-up cost counts, as
        // it would for the two-thread kernel case.
        std::thread other(plainCloudRange, std::cref(sx), std::cref(sy), std::cref(sz),
                          std::cref(points), half, at.size(), std::ref(out));
        plainCloudRange(sx, sy, sz, points, 0, half, out);
        other.join();
        benchmark::DoNotOptimize(out.data());
    }
    countPairs(state, cloudPoints, at.size());
}

void BM_CloudKernel(benchmark::State& state) {
    // The cloud and its stations are built once and reused by both the Arg(1) and the Arg(2) run.
    static CloudItem cloud(nullptr);
    if (cloud.pointList().empty()) {
        cloud.setPoints(cloudOffsets());
        cloud.setPosition(Point3D(0, 0, -800));
        cloud.setPointMass(1e7);
    }
    static const std::vector<Point3D> at = stations(cloudStations);
    evaluate(state, cloud, at, cloudPoints);
}

// The whole path of one change of a cloud: the setter, the main window's recalculation of the
// set's effect column and the offset (no window open), as a drag pays for it.
void BM_CloudColumnThroughSetPosition(benchmark::State& state) {
    // The temporary directory is removed when the function ends; each line of the file holds x, y,
    // z and a zero reading, under one title line.
    QTemporaryDir dir;
    QFile file(dir.filePath("survey.txt"));
    file.open(QIODevice::WriteOnly | QIODevice::Text);
    {
        QTextStream out(&file);
        out << "Bench survey\n";
        for (const Point3D& p : stations(cloudStations))
            out << p.x << '\t' << p.y << '\t' << p.z << "\t0\n";
    }
    file.close();
    MainWindow window;
    // The set and the cloud are parented to the window, which deletes them when it goes out of
    // scope.
    window.addObservationSet(new ObservationSet(file.fileName(), 0, 0, &window));
    auto* cloud = new CloudItem(&window);
    cloud->setPoints(cloudOffsets());
    cloud->setPointMass(1e7);
    window.addMassItem(cloud);
    // ++step % 2 is 1, 0, 1, … so x alternates between 5 and 0, and every call gets a position
    // different from the last.
    int step = 0;
    for (auto _ : state)
        cloud->setPosition(Point3D((++step % 2) ? 5 : 0, 0, -800));
    countPairs(state, cloudPoints, cloudStations);
}

// An ellipse with half-axes 400 and 200 around (0, −900), corners in order of decreasing angle.
std::vector<Point3D> prismOutline() {
    std::vector<Point3D> v;
    for (int k = 0; k < prismCorners; ++k)
        v.emplace_back(400 * std::cos(-2 * PI * k / prismCorners),
                       -900 + 200 * std::sin(-2 * PI * k / prismCorners), 0);
    return v;
}

// The scalar edge sum with the C library's functions, station by station, on one thread.
void BM_ReferencePrismScalar(benchmark::State& state) {
    // Built before the timed loop; the same seed gives the stations BM_PrismKernel uses.
    const std::vector<Point3D> at = stations(manyStations);
    const std::vector<Point3D> v = prismOutline();
    // 25° matches the azimuth BM_PrismKernel sets on its prism.
    const double az = 25.0 / 180 * PI;
    for (auto _ : state) {
        std::vector<double> g(at.size());
        for (std::size_t i = 0; i < at.size(); ++i) {
            // Only the across-strike coordinate is needed, since the infinite prism's field
            // depends on it and on height alone.
            const double s = std::cos(az) * at[i].x - at[i].y * std::sin(az);
            // 2·G·density turns the edge sum into an attraction for density 300.
            g[i] = 2 * G * 300 * polygonEdgeSum(s, at[i].z, v.data(), v.size(), PI, nullptr);
        }
        benchmark::DoNotOptimize(g.data());
    }
    // One pair per edge: 20 per station.
    countPairs(state, prismCorners, at.size());
}

void BM_PrismKernel(benchmark::State& state) {
    static const std::vector<Point3D> at = stations(manyStations);
    static PolygonPrismItem prism(nullptr);
    if (prism.vertexList().empty()) {
        prism.setVertices(prismOutline());
        prism.setDensity(300);
        prism.setAzimuth(25);
    }
    evaluate(state, prism, at, prismCorners);
}

// The sphere and the cylinder through the scalar kernels, one station after the other.
void BM_ReferenceSphereScalar(benchmark::State& state) {
    // Volume of a radius-100 sphere, about 4.19e6 m³; z + 500 measures from the centre at −500
    // that BM_SphereKernel sets.
    const std::vector<Point3D> at = stations(manyStations * 10);
    const double volume = 4.0 / 3.0 * PI * 100 * 100 * 100;
    for (auto _ : state) {
        std::vector<double> g(at.size());
        for (std::size_t i = 0; i < at.size(); ++i)
            g[i] = sphereGravity(at[i].x, at[i].y, at[i].z + 500, 100, volume, 500, G, PI);
        benchmark::DoNotOptimize(g.data());
    }
    countPairs(state, 1, at.size());
}

void BM_SphereKernel(benchmark::State& state) {
    static const std::vector<Point3D> at = stations(manyStations * 10);
    // Built anew for each run, outside the timed loop, with the same radius, density and depth as
    // the reference.
    SphereItem sphere(nullptr);
    sphere.setRadius(100);
    sphere.setDensity(500);
    sphere.setPosition(Point3D(0, 0, -500));
    evaluate(state, sphere, at, 1);
}

void BM_ReferenceCylinderScalar(benchmark::State& state) {
    const std::vector<Point3D> at = stations(manyStations * 10);
    // 30° matches the azimuth BM_CylinderKernel sets.
    const double az = 30.0 / 180 * PI;
    for (auto _ : state) {
        std::vector<double> g(at.size());
        for (std::size_t i = 0; i < at.size(); ++i)
            g[i] = cylinderGravity(at[i].x, at[i].y, at[i].z + 500, az, 100, 500, G, PI);
        benchmark::DoNotOptimize(g.data());
    }
    countPairs(state, 1, at.size());
}

void BM_CylinderKernel(benchmark::State& state) {
    static const std::vector<Point3D> at = stations(manyStations * 10);
    CylinderItem cylinder(nullptr);
    cylinder.setRadius(100);
    cylinder.setDensity(500);
    cylinder.setAzimuth(30);
    cylinder.setPosition(Point3D(0, 0, -500));
    evaluate(state, cylinder, at, 1);
}

void reportLanes() {
    benchmark::AddCustomContext("kernel lanes", kernelLanes().name);
}
} // namespace

// Each kernel case runs with one and with two threads, beside its single-threaded reference loop.
BENCHMARK(BM_ReferenceCloudLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloudColumnThroughSetPosition)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloudKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferencePrismScalar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrismKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceSphereScalar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SphereKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceCylinderScalar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CylinderKernel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Chooses the offscreen platform only when none is given, and before QApplication is built,
    // since the platform is fixed at construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before the column benchmark builds its MainWindow.
    QApplication app(argc, argv);
    reportLanes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
