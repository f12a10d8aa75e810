#include "model/effectevaluation.h"

#include "app/console.h"
#include "model/clouditem.h"
#include "model/cylinderitem.h"
#include "model/massitem.h"
#include "model/polygonprismitem.h"
#include "model/sphereitem.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace {
// Below this many edge or point evaluations a thread start costs more than it saves.
constexpr double minimumWorkForThreads = 20000.0;

// Work per station in units of one kernel step, and whether the kind can run on worker
// threads at all (only kinds known not to log from inside their evaluation).
struct Workload {
    double perStation = 1.0;
    bool threadSafe = false;
};

Workload workloadOf(const MassItem& item) {
    if (auto cloud = dynamic_cast<const CloudItem*>(&item))
        return {static_cast<double>(cloud->pointList().size()) + 1.0, true};
    if (auto prism = dynamic_cast<const PolygonPrismItem*>(&item))
        return {4.0 * static_cast<double>(prism->vertexList().size()) + 1.0, true};
    if (dynamic_cast<const SphereItem*>(&item) || dynamic_cast<const CylinderItem*>(&item))
        return {1.0, true};
    return {};
}

int chooseThreadCount(const Workload& load, std::size_t stationCount, int requested) {
    if (stationCount < 2 || !load.threadSafe)
        return 1;
    int threads = requested;
    if (threads <= 0) {
        if (load.perStation * static_cast<double>(stationCount) < minimumWorkForThreads)
            return 1;
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), stationCount));
}

// Evaluates stations [begin, end); prisms count their critical edge terms per station
// instead of logging, since a worker must not write to the GUI's console.
void evaluateRange(const MassItem& item, const PolygonPrismItem* prism,
                   const std::vector<Point3D>& stations, std::size_t begin, std::size_t end,
                   std::vector<double>& effects, std::vector<int>& criticalTerms) {
    if (prism) {
        for (std::size_t i = begin; i < end; ++i) {
            const Point3D& st = stations[i];
            effects[i] = prism->gravityEffectAt(st.x, st.y, st.z, &criticalTerms[i]);
        }
        return;
    }
    for (std::size_t i = begin; i < end; ++i) {
        const Point3D& st = stations[i];
        effects[i] = item.getGravityEffect(st.x, st.y, st.z);
    }
}
} // namespace

std::vector<double> evaluateGravityEffects(const MassItem& item,
                                           const std::vector<Point3D>& stations, int threadCount) {
    const std::size_t n = stations.size();
    std::vector<double> effects(n);
    const auto* prism = dynamic_cast<const PolygonPrismItem*>(&item);
    std::vector<int> criticalTerms(prism ? n : 0, 0);

    const int threads = chooseThreadCount(workloadOf(item), n, threadCount);
    std::vector<std::thread> workers;
    // The calling thread takes the first chunk itself; the others go to workers. Should a
    // thread fail to start, its chunk is done here instead.
    for (int t = 1; t < threads; ++t) {
        const std::size_t begin = n * t / threads;
        const std::size_t end = n * (t + 1) / threads;
        try {
            workers.emplace_back(evaluateRange, std::cref(item), prism, std::cref(stations), begin,
                                 end, std::ref(effects), std::ref(criticalTerms));
        } catch (const std::system_error&) {
            evaluateRange(item, prism, stations, begin, end, effects, criticalTerms);
        }
    }
    evaluateRange(item, prism, stations, 0, n / threads, effects, criticalTerms);
    for (std::thread& worker : workers)
        worker.join();

    if (prism) {
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < criticalTerms[i]; ++k)
                logToConsole(prism->criticalTermMessage());
    }
    return effects;
}
