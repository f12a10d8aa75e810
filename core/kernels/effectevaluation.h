// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"

#include <cstddef>
#include <functional>
#include <vector>

class MassItem;
class PolygonPrismItem;

// One item's effect at every station, in station order (m/s^2). The observation-set cache
// fills one column from it; the batch tool sums over it.
//
// Every kind evaluates its stations in SIMD lanes (kernellanes.h). Large evaluations are split
// by station over oneTBB's persistent worker pool; each station's value is computed by exactly
// the same code whatever the split, so the result is bit-identical for every thread count. The call
// returns when all stations are done. Console messages of the kernels are written afterwards from
// the calling thread, in station order. threadCount 0 picks the machine's cores for large jobs and
// one thread for small ones; a positive value forces that many threads (tests use it).
std::vector<double> evaluateGravityEffects(const MassItem& item,
                                           const std::vector<Point3D>& stations,
                                           int threadCount = 0);
// The same for the n stations from `stations` on (another name, so that a call with a braced
// empty list and a thread count stays the vector's).
std::vector<double> evaluateGravityEffectsAt(const MassItem& item, const Point3D* stations,
                                             std::size_t n, int threadCount = 0);

// The console line of the prism for every critical edge term counted at its stations, in
// station order.
void reportCriticalTerms(const PolygonPrismItem& prism, const std::vector<int>& criticalTerms);

// Kernel steps per station of the item (edges, points; 1 for a sphere or a cylinder), or 0 for a
// kind not known to be safe on worker threads.
double kernelWorkPerStation(const MassItem& item);

// Calls evaluate(begin, end) over shares of stations [0, n) that never split a lane block: on
// one thread when the work is small (workPerStation 0: always), on oneTBB's persistent pool
// otherwise, or on exactly threadCount threads when it is positive. Returns when all shares are
// done; each station must be computed on its own so that the split never shows in the bits.
void evaluateInShares(std::size_t n, double workPerStation, int threadCount,
                      const std::function<void(std::size_t begin, std::size_t end)>& evaluate);
