// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/kernels/keptprismterms.h"

#include "core/kernels/effectevaluation.h"
#include "core/kernels/kernellanes.h"
#include "core/model/polygonprismitem.h"

#include <algorithm>
#include <cstring>

namespace {
// A shared-corner drag moves two prisms at every step; a few more leave room for the
// neighbours of a larger snap.
constexpr std::size_t maximumEntries = 4;
// 512 MB per prism: a million stations under a 64-corner prism.
constexpr std::size_t maximumTerms = std::size_t(64) << 20;

// Bitwise, as the kernel sees them: -0 and +0 give different angles at a station on the axis.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameCorner(const Point3D& a, const Point3D& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

std::size_t termCount(std::size_t stations, std::size_t edges) {
    const std::size_t blocks = (stations + kernelLaneBlock - 1) / kernelLaneBlock;
    return blocks * kernelLaneBlock * edges;
}
} // namespace

bool KeptPrismTerms::Frame::operator==(const Frame& other) const {
    return stations == other.stations && n == other.n && revision == other.revision &&
           sameBits(position.x, other.position.x) && sameBits(position.y, other.position.y) &&
           sameBits(position.z, other.position.z) &&
           sameBits(azimuthRadians, other.azimuthRadians) &&
           sameBits(strike.ahead, other.strike.ahead) &&
           sameBits(strike.behind, other.strike.behind);
}

KeptPrismTerms::Entry& KeptPrismTerms::entryFor(const PolygonPrismItem& prism) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&prism](const Entry& e) { return e.prism == &prism; });
    if (it == entries.end()) {
        if (entries.size() >= maximumEntries)
            entries.erase(entries.begin());
        entries.emplace_back();
        entries.back().prism = &prism;
        return entries.back();
    }
    // The most recent last, so that the one evicted is the one dragged longest ago.
    std::rotate(it, it + 1, entries.end());
    return entries.back();
}

// An edge whose two corners are as kept keeps its terms; without kept terms or in another frame
// every edge is evaluated.
std::vector<unsigned char>
KeptPrismTerms::edgesToEvaluate(const Entry& entry, const Frame& frame,
                                const std::vector<Point3D>& corners) const {
    const std::size_t count = corners.size();
    std::vector<unsigned char> evaluate(count, 1);
    if (entry.terms.empty() || !(entry.frame == frame) || entry.corners.size() != count)
        return evaluate;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t next = k + 1 < count ? k + 1 : 0;
        evaluate[k] = !sameCorner(entry.corners[k], corners[k]) ||
                      !sameCorner(entry.corners[next], corners[next]);
    }
    return evaluate;
}

bool KeptPrismTerms::evaluate(const PolygonPrismItem& prism, const Point3D* stations, std::size_t n,
                              unsigned stationsRevision, double* out, int threadCount) {
    const std::vector<Point3D>& corners = prism.vertexList();
    const std::size_t edgeTerms = corners.size() * (prism.getStrikeExtent().isInfinite() ? 1 : 2);
    if (corners.empty() || termCount(n, edgeTerms) > maximumTerms)
        return false;
    const Frame frame{stations,
                      n,
                      stationsRevision,
                      prism.getPosition(),
                      prism.getAzimuthRadians(),
                      prism.getStrikeExtent()};
    Entry& entry = entryFor(prism);
    const bool seenBefore = entry.frame.stations != nullptr;
    const std::vector<unsigned char> evaluateEdge = edgesToEvaluate(entry, frame, corners);
    if (!seenBefore) {
        // The first change of this prism: remember it, keep nothing yet.
        entry.frame = frame;
        entry.corners = corners;
        evaluatedEdges = corners.size();
        const std::vector<double> g = evaluateGravityEffectsAt(prism, stations, n, threadCount);
        std::copy(g.begin(), g.end(), out);
        return true;
    }
    if (entry.terms.size() != termCount(n, edgeTerms))
        entry.terms.assign(termCount(n, edgeTerms), 0.0);
    entry.frame = frame;
    entry.corners = corners;
    evaluatedEdges = static_cast<std::size_t>(
        std::count(evaluateEdge.begin(), evaluateEdge.end(), static_cast<unsigned char>(1)));

    std::vector<int> criticalTerms(n, 0);
    // An evaluated edge costs about four steps of the full kernel's estimate, a kept one a
    // fraction of one: reading it back and adding it.
    const double perEdge = prism.getStrikeExtent().isInfinite() ? 4.0 : 16.0;
    const double work =
        perEdge * static_cast<double>(evaluatedEdges) + 0.25 * static_cast<double>(edgeTerms) + 1.0;
    double* terms = entry.terms.data();
    evaluateInShares(n, work, threadCount, [&](std::size_t begin, std::size_t end) {
        prism.keptTermEffects(stations + begin, end - begin, evaluateEdge.data(),
                              terms + begin * edgeTerms, out + begin, criticalTerms.data() + begin);
    });
    reportCriticalTerms(prism, criticalTerms);
    return true;
}

void KeptPrismTerms::clear() {
    entries.clear();
    entries.shrink_to_fit();
}

std::size_t KeptPrismTerms::keptBytes() const {
    std::size_t bytes = 0;
    for (const Entry& e : entries)
        bytes += e.terms.size() * sizeof(double);
    return bytes;
}
