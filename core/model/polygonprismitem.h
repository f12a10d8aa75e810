// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/massitem.h"
#include "core/model/strikeextent.h"

#include <QString>

#include <cstddef>
#include <vector>

// A horizontal prism with a polygonal cross-section (corners clockwise as seen looking along
// the azimuth). Infinitely long, it is evaluated by the Won & Bevis edge sum; a finite strike
// extent makes it a 2.5-D or 2.75-D body.
class PolygonPrismItem : public MassItem {
public:
    explicit PolygonPrismItem(MassItemObserver* mainWindow);

    PolygonPrismItem* clone() const override;
    double getGravityEffect(double x, double y, double z) const override;
    // The same value without touching the console: criticalTerms receives how many edge
    // terms hit the -999 check, so a batch evaluation can report them on its own thread.
    double gravityEffectAt(double x, double y, double z, int* criticalTerms) const;
    // gravityEffectAt at n stations at once, bit for bit; criticalTerms (optional) gets one
    // count per station. Safe on worker threads.
    void gravityEffects(const Point3D* stations, std::size_t n, double* out,
                        int* criticalTerms) const;
    // gravityEffects() from edge terms kept between calls (KernelLanes::prismKeptTerms and
    // finitePrismKeptTerms), bit for bit; the edges flagged in `recompute` are evaluated anew
    // into `terms` (one per station and edge, two for a prism that ends along its strike).
    void keptTermEffects(const Point3D* stations, std::size_t n, const unsigned char* recompute,
                         double* terms, double* out, int* criticalTerms) const;
    // The console line for one critical edge term of this prism.
    QString criticalTermMessage() const;
    Point3D getPosition() const override { return position; }

    void setPosition(const Point3D& axisPoint);
    double getAzimuth() const { return azimuth; }
    double getAzimuthRadians() const { return azimuthRadians; }
    void setAzimuth(double degrees);
    StrikeExtent getStrikeExtent() const { return strike; }
    void setStrikeExtent(const StrikeExtent& extent);

    std::vector<Point3D> getVertices() const { return vertices; }
    const std::vector<Point3D>& vertexList() const { return vertices; }
    void setVertices(const std::vector<Point3D>& newVertices);
    void setVertex(int i, double x, double z);
    void removeVertex(int i);
    void insertVertexAfter(int i, double x, double z);

    // Whether the corners run counter-clockwise as seen looking along the azimuth (x to the
    // right, z up): the edge sum then gives the effect with the opposite sign. Stored projects
    // rely on that arithmetic, so it is pointed out to the user, never corrected silently.
    // A list without area (fewer than three corners, all on a line) runs neither way.
    static bool runsCounterClockwise(const std::vector<Point3D>& corners);
    bool isCounterClockwise() const { return runsCounterClockwise(vertices); }
    // The same corners in reverse order.
    void reverseVertices();
    // The log line for such a prism as a project is read.
    static QString counterClockwiseWarning(const QString& name);

protected:
    KindState kindState() const override;
    bool setKindState(const KindState& snapshot) override;

private:
    PolygonPrismItem(const PolygonPrismItem&) = default;

    Point3D position;
    double azimuth = 0.0;
    double azimuthRadians = 0.0;
    std::vector<Point3D> vertices;
    StrikeExtent strike;
};
