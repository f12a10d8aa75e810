// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/effectevaluation.h"

#include "core/kernels/kernellanes.h"
#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/massitem.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/support/console.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>

namespace {
// Below this many edge or point evaluations handing work to the pool costs more than it saves.
constexpr double minimumWorkForThreads = 20000.0;

int chooseThreadCount(double workPerStation, std::size_t stationCount, int requested) {
    if (stationCount < 2 || workPerStation <= 0.0)
        return 1;
    int threads = requested;
    if (threads <= 0) {
        if (workPerStation * static_cast<double>(stationCount) < minimumWorkForThreads)
            return 1;
        threads = std::max(1, tbb::this_task_arena::max_concurrency());
    }
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), stationCount));
}

// Evaluates stations [begin, end); prisms count their critical edge terms per station
// instead of logging, since a worker must not write to the GUI's console.
void evaluateRange(const MassItem& item, const Point3D* stations, std::size_t begin,
                   std::size_t end, std::vector<double>& effects, std::vector<int>& criticalTerms) {
    const Point3D* at = stations + begin;
    double* out = effects.data() + begin;
    const std::size_t n = end - begin;
    if (auto cloud = dynamic_cast<const CloudItem*>(&item))
        cloud->gravityEffects(at, n, out);
    else if (auto prism = dynamic_cast<const PolygonPrismItem*>(&item))
        prism->gravityEffects(at, n, out, criticalTerms.data() + begin);
    else if (auto sphere = dynamic_cast<const SphereItem*>(&item))
        sphere->gravityEffects(at, n, out);
    else if (auto cylinder = dynamic_cast<const CylinderItem*>(&item))
        cylinder->gravityEffects(at, n, out);
    else
        for (std::size_t i = begin; i < end; ++i)
            effects[i] = item.getGravityEffect(stations[i].x, stations[i].y, stations[i].z);
}

// Station i of `parts` equal shares, rounded to whole lane blocks so no block is split.
std::size_t partBoundary(std::size_t n, std::size_t part, std::size_t parts) {
    const std::size_t blocks = (n + kernelLaneBlock - 1) / kernelLaneBlock;
    return std::min(n, blocks * part / parts * kernelLaneBlock);
}
} // namespace

// Only kinds known not to log from inside their evaluation may run on worker threads.
double kernelWorkPerStation(const MassItem& item) {
    if (auto cloud = dynamic_cast<const CloudItem*>(&item))
        return static_cast<double>(cloud->pointList().size()) + 1.0;
    if (auto prism = dynamic_cast<const PolygonPrismItem*>(&item)) {
        // A finite end costs about four times an infinite side per edge.
        const double perEdge = prism->getStrikeExtent().isInfinite() ? 4.0 : 16.0;
        return perEdge * static_cast<double>(prism->vertexList().size()) + 1.0;
    }
    if (dynamic_cast<const SphereItem*>(&item) || dynamic_cast<const CylinderItem*>(&item))
        return 1.0;
    return 0.0;
}

void evaluateInShares(std::size_t n, double workPerStation, int threadCount,
                      const std::function<void(std::size_t begin, std::size_t end)>& evaluate) {
    const int threads = chooseThreadCount(workPerStation, n, threadCount);
    if (threads <= 1) {
        evaluate(0, n);
        return;
    }
    // One fixed share per thread of oneTBB's persistent pool.
    const auto parts = static_cast<std::size_t>(threads);
    const auto body = [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t part = range.begin(); part != range.end(); ++part)
            evaluate(partBoundary(n, part, parts), partBoundary(n, part + 1, parts));
    };
    const auto run = [&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, parts, 1), body,
                          tbb::static_partitioner());
    };
    if (threadCount > 0)
        tbb::task_arena(threads).execute(run);
    else
        run();
}

std::vector<double> evaluateGravityEffects(const MassItem& item,
                                           const std::vector<Point3D>& stations, int threadCount) {
    return evaluateGravityEffectsAt(item, stations.data(), stations.size(), threadCount);
}

std::vector<double> evaluateGravityEffectsAt(const MassItem& item, const Point3D* stations,
                                             std::size_t n, int threadCount) {
    std::vector<double> effects(n);
    const auto* prism = dynamic_cast<const PolygonPrismItem*>(&item);
    std::vector<int> criticalTerms(prism ? n : 0, 0);

    evaluateInShares(n, kernelWorkPerStation(item), threadCount,
                     [&](std::size_t begin, std::size_t end) {
                         evaluateRange(item, stations, begin, end, effects, criticalTerms);
                     });

    if (prism)
        reportCriticalTerms(*prism, criticalTerms);
    return effects;
}

void reportCriticalTerms(const PolygonPrismItem& prism, const std::vector<int>& criticalTerms) {
    for (int count : criticalTerms)
        for (int k = 0; k < count; ++k)
            logToConsole(prism.criticalTermMessage());
}
