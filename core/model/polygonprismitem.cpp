// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/polygonprismitem.h"

#include "core/kernels/kernellanes.h"
#include "core/support/console.h"

#include <algorithm>
#include <cmath>

PolygonPrismItem::PolygonPrismItem(MassItemObserver* mainWindow) : MassItem(mainWindow) {
    typeName = QStringLiteral("PolygonPrismItem");
}

PolygonPrismItem* PolygonPrismItem::clone() const {
    return new PolygonPrismItem(*this);
}

// It evaluates through gravityEffectAt, which counts critical edge terms without logging them.
// Only afterwards does it write one console line per counted term, so the console is touched only
// here on the calling thread.
double PolygonPrismItem::getGravityEffect(double x, double y, double z) const {
    int criticalTerms = 0;
    const double g = gravityEffectAt(x, y, z, &criticalTerms);
    for (int i = 0; i < criticalTerms; ++i)
        logToConsole(criticalTermMessage());
    return g;
}

// A single station goes through the lanes too, so that one station and a whole set agree to
// the last bit (the lanes' arctangent and logarithm are not the C library's).
double PolygonPrismItem::gravityEffectAt(double x, double y, double z, int* criticalTerms) const {
    const Point3D station(x, y, z);
    double g = 0.0;
    gravityEffects(&station, 1, &g, criticalTerms);
    return g;
}

void PolygonPrismItem::gravityEffects(const Point3D* stations, std::size_t n, double* out,
                                      int* criticalTerms) const {
    // The sine and cosine come from the stored radians and are computed once for the whole batch.
    // The infinite prism gets the edge sum's factor 2 * G * density folded into one number, while
    // the finite prism receives density and G separately together with both strike lengths.
    const double sinA = std::sin(azimuthRadians), cosA = std::cos(azimuthRadians);
    if (strike.isInfinite())
        kernelLanes().prism(stations, n, position, sinA, cosA, vertices.data(), vertices.size(), pi,
                            2 * G * density, out, criticalTerms);
    else
        kernelLanes().finitePrism(stations, n, position, sinA, cosA, vertices.data(),
                                  vertices.size(), strike.ahead, strike.behind, density, G, pi, out,
                                  criticalTerms);
}

void PolygonPrismItem::keptTermEffects(const Point3D* stations, std::size_t n,
                                       const unsigned char* recompute, double* terms, double* out,
                                       int* criticalTerms) const {
    // This is the same infinite/finite dispatch as gravityEffects, but through the kept-term
    // lanes. `recompute` and `terms` are passed straight through, so their layout is whatever the
    // chosen lane expects.
    const double sinA = std::sin(azimuthRadians), cosA = std::cos(azimuthRadians);
    if (strike.isInfinite())
        kernelLanes().prismKeptTerms(stations, n, position, sinA, cosA, vertices.data(),
                                     vertices.size(), recompute, pi, 2 * G * density, terms, out,
                                     criticalTerms);
    else
        kernelLanes().finitePrismKeptTerms(stations, n, position, sinA, cosA, vertices.data(),
                                           vertices.size(), strike.ahead, strike.behind, recompute,
                                           density, G, pi, terms, out, criticalTerms);
}

QString PolygonPrismItem::criticalTermMessage() const {
    return QStringLiteral("PolygonPrism line sum, critical error. %1").arg(name);
}

void PolygonPrismItem::setPosition(const Point3D& axisPoint) {
    position = axisPoint;
    notifyChanged();
}

void PolygonPrismItem::setAzimuth(double degrees) {
    azimuth = degrees;
    // Both forms are kept, so kernels read the radians without converting each time. For example,
    // 90 degrees gives 90 / 180 * pi = pi/2.
    azimuthRadians = degrees / 180 * pi;
    notifyChanged();
}

void PolygonPrismItem::setStrikeExtent(const StrikeExtent& extent) {
    strike = extent;
    notifyChanged();
}

void PolygonPrismItem::setVertices(const std::vector<Point3D>& newVertices) {
    vertices = newVertices;
    notifyChanged();
}

// The single-corner edits ignore an index outside the list but still notify, so the owner
// always recomputes after a drag step.
void PolygonPrismItem::setVertex(int i, double x, double z) {
    // A corner is stored as (x, z, 0), with its height in y. This is the layout
    // runsCounterClockwise reads as (x, z).
    if (i >= 0 && i < static_cast<int>(vertices.size()))
        vertices[i] = Point3D(x, z, 0.0);
    notifyChanged();
}

void PolygonPrismItem::removeVertex(int i) {
    if (i >= 0 && i < static_cast<int>(vertices.size()))
        vertices.erase(vertices.begin() + i);
    notifyChanged();
}

// The new corner goes to position i + 1, so i = size - 1 appends it at the end. No index puts a
// corner before the first one, since i = -1 is rejected.
void PolygonPrismItem::insertVertexAfter(int i, double x, double z) {
    if (i >= 0 && i < static_cast<int>(vertices.size()))
        vertices.insert(vertices.begin() + i + 1, Point3D(x, z, 0.0));
    notifyChanged();
}

// Example: the corners (0,0), (1,0), (1,1) give the terms 0, 1 and 0, so twiceArea is 1 and the
// corners run counter-clockwise. An empty list never enters the loop, so the modulo never divides
// by zero, and it returns false.
bool PolygonPrismItem::runsCounterClockwise(const std::vector<Point3D>& corners) {
    // Twice the signed area by the shoelace formula over (x, z), z stored in y.
    double twiceArea = 0.0;
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3D& a = corners[i];
        const Point3D& b = corners[(i + 1) % n];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    return twiceArea > 0.0;
}

void PolygonPrismItem::reverseVertices() {
    // Reversing the order negates the shoelace sum, which turns a counter-clockwise list clockwise
    // and flips the sign of the prism's effect.
    std::reverse(vertices.begin(), vertices.end());
    notifyChanged();
}

QString PolygonPrismItem::counterClockwiseWarning(const QString& name) {
    return QStringLiteral("\tPolygonPrismItem %1: Warning: the vertices run counter-clockwise, so "
                          "the prism's effect has the opposite sign. Reverse the order in its "
                          "editor if that is not intended.")
        .arg(name);
}

// Every kind parameter is copied, including azimuthRadians as it is stored, so that setKindState
// can restore it without recomputing.
MassItem::KindState PolygonPrismItem::kindState() const {
    PolygonPrismState s;
    s.position = position;
    s.azimuth = azimuth;
    s.azimuthRadians = azimuthRadians;
    s.vertices = vertices;
    s.strike = strike;
    return s;
}

// A snapshot of another kind returns false and leaves the item unchanged. Unlike the setters, this
// does not call notifyChanged, because the single notification comes from MassItem::setState.
bool PolygonPrismItem::setKindState(const KindState& snapshot) {
    const auto* s = std::get_if<PolygonPrismState>(&snapshot);
    if (!s)
        return false;
    position = s->position;
    azimuth = s->azimuth;
    azimuthRadians = s->azimuthRadians;
    vertices = s->vertices;
    strike = s->strike;
    return true;
}
