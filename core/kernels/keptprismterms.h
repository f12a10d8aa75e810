// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"
#include "core/model/strikeextent.h"

#include <cstddef>
#include <vector>

class PolygonPrismItem;

// The edge terms of polygon prisms kept per station while a drag goes on. A corner drag moves
// one corner and so changes two edges, yet a full evaluation computes every edge at every
// station again; with the terms kept, a step evaluates the edges that changed and sums each
// station's terms again in edge order, which gives the full evaluation's bits. A prism's terms
// are kept from its second evaluation on (a single edit never pays for them), 8 bytes per
// station and edge (twice that for a prism that ends along its strike).
class KeptPrismTerms {
public:
    // evaluateGravityEffectsAt(prism, stations, n, threadCount) into out, console messages
    // included; false, with nothing done, for a prism with more terms than are kept.
    // `stationsRevision` names the station list: what was kept for another revision or another list
    // is evaluated anew.
    bool evaluate(const PolygonPrismItem& prism, const Point3D* stations, std::size_t n,
                  unsigned stationsRevision, double* out, int threadCount = 0);
    // Frees everything kept (the drag has ended).
    void clear();
    // The edges the last evaluate() evaluated per station (all of them without kept terms).
    std::size_t lastEvaluatedEdges() const { return evaluatedEdges; }
    std::size_t keptBytes() const;

private:
    // What the terms depend on besides the corners: density and the constants only scale.
    struct Frame {
        const Point3D* stations = nullptr;
        std::size_t n = 0;
        unsigned revision = 0;
        Point3D position;
        double azimuthRadians = 0.0;
        StrikeExtent strike;
        bool operator==(const Frame& other) const;
    };
    struct Entry {
        const PolygonPrismItem* prism = nullptr;
        Frame frame;
        std::vector<Point3D> corners;
        // Empty until the prism is evaluated a second time.
        std::vector<double> terms;
    };
    Entry& entryFor(const PolygonPrismItem& prism);
    std::vector<unsigned char> edgesToEvaluate(const Entry& entry, const Frame& frame,
                                               const std::vector<Point3D>& corners) const;

    std::vector<Entry> entries;
    std::size_t evaluatedEdges = 0;
};
