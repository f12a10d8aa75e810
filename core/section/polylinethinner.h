// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Thins a dense polyline while its points are being made: where more than four consecutive
// points fall into the same pixel column, only the first, the lowest, the highest and the last
// of them are kept (in their order). The chain of segments then covers the same pixels of that
// column and joins its neighbours as before. Points that are not finite are dropped.
//
// The kept points go into a vector the caller owns and may keep between uses, so a drag that
// thins ten thousand modeled values at every step allocates nothing.
class PolylineThinner {
public:
    explicit PolylineThinner(std::vector<QPointF>& kept) : out(kept) { out.clear(); }

    void add(QPointF p) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        const double c = std::floor(p.x());
        if (count > 0 && c != column)
            flush();
        if (count == 0) {
            column = c;
            low = high = p;
            lowAt = highAt = 0;
        } else {
            if (p.y() < low.y()) {
                low = p;
                lowAt = count;
            }
            if (p.y() > high.y()) {
                high = p;
                highAt = count;
            }
        }
        if (count < 4)
            run[count] = p;
        last = p;
        ++count;
    }

    // Hands over the last column; call once after the last point.
    void finish() {
        if (count > 0)
            flush();
    }

private:
    void flush();

    std::vector<QPointF>& out;
    // The current column's first four points as they came; beyond four only the first lowest
    // and first highest (with their place in the run) and the last count.
    QPointF run[4];
    std::size_t count = 0;
    double column = 0.0;
    QPointF low, high, last;
    std::size_t lowAt = 0, highAt = 0;
};

// Drops the points of a polyline that lie within `tolerance` pixels of a straight run through
// their neighbours: a smooth curve of thousands of points becomes a few hundred segments that
// the painter strokes in a fraction of the time, none of them farther than `tolerance` from a
// point it replaces. Each kept point is one of `points`; the first and the last are kept. The
// result goes into `kept`, which the caller may keep between uses.
void straightenPolyline(const std::vector<QPointF>& points, double tolerance,
                        std::vector<QPointF>& kept);

// Stations that follow one another in the same pixel column: [begin, end).
struct ColumnRun {
    std::size_t begin = 0, end = 0;
};

// The runs of a polyline's x pixels, for use with thinColumnRuns; empty when an x is not
// finite (such a polyline is thinned point by point).
std::vector<ColumnRun> columnRunsOf(const std::vector<double>& xs);

// What PolylineThinner keeps of the points (xs[i], ys[i]), with the columns' runs known
// beforehand: a curve whose stations stay put is thinned without looking at its x again.
// Every y must be finite and there must be one for each x.
void thinColumnRuns(const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::vector<ColumnRun>& runs, std::vector<QPointF>& kept);

// The stations thinColumnRuns keeps of a curve, chosen on its values alone: in each run the
// first, the first smallest and the first largest (in station order) and the last station, or
// every station of a run of four or fewer. The y mapping of a graph is monotonic, so these are
// the points thinColumnRuns keeps of the mapped curve (up to values a whole pixel apart that
// round to one); found once per change of the values, they let each paint map a few points per
// pixel column instead of every station. False (and `kept` empty) when a value is not finite
// or `missing`, or there is none for a run's station: such a curve is thinned point by point.
bool columnEnvelope(const std::vector<double>& values, const std::vector<ColumnRun>& runs,
                    double missing, std::vector<std::size_t>& kept);
