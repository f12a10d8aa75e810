// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/section/polylinethinner.h"

void PolylineThinner::flush() {
    if (count <= 4) {
        out.insert(out.end(), run, run + count);
    } else {
        out.push_back(run[0]);
        if (lowAt < highAt) {
            out.push_back(low);
            out.push_back(high);
        } else {
            out.push_back(high);
            out.push_back(low);
        }
        out.push_back(last);
    }
    count = 0;
}

std::vector<ColumnRun> columnRunsOf(const std::vector<double>& xs) {
    std::vector<ColumnRun> runs;
    for (size_t i = 0; i < xs.size();) {
        if (!std::isfinite(xs[i]))
            return {};
        const double column = std::floor(xs[i]);
        size_t end = i + 1;
        while (end < xs.size() && std::isfinite(xs[end]) && std::floor(xs[end]) == column)
            ++end;
        runs.push_back({i, end});
        i = end;
    }
    return runs;
}

void thinColumnRuns(const std::vector<double>& xs, const std::vector<double>& ys,
                    const std::vector<ColumnRun>& runs, std::vector<QPointF>& kept) {
    kept.clear();
    for (const ColumnRun& run : runs) {
        if (run.end - run.begin <= 4) {
            for (size_t i = run.begin; i < run.end; ++i)
                kept.emplace_back(xs[i], ys[i]);
            continue;
        }
        size_t low = run.begin, high = run.begin;
        for (size_t i = run.begin + 1; i < run.end; ++i) {
            low = ys[i] < ys[low] ? i : low;
            high = ys[i] > ys[high] ? i : high;
        }
        kept.emplace_back(xs[run.begin], ys[run.begin]);
        const size_t a = low < high ? low : high;
        const size_t b = low < high ? high : low;
        kept.emplace_back(xs[a], ys[a]);
        kept.emplace_back(xs[b], ys[b]);
        kept.emplace_back(xs[run.end - 1], ys[run.end - 1]);
    }
}

bool columnEnvelope(const std::vector<double>& values, const std::vector<ColumnRun>& runs,
                    double missing, std::vector<std::size_t>& kept) {
    kept.clear();
    if (runs.empty() || runs.back().end > values.size())
        return false;
    // The extremes first without a branch, then where they first stand: a drag runs this over
    // every station of every curve at each step.
    bool usable = true;
    for (const ColumnRun& run : runs) {
        double lowest = values[run.begin], highest = lowest;
        for (size_t i = run.begin; i < run.end; ++i) {
            const double v = values[i];
            // v - v is 0 for a finite v only.
            usable &= (v - v == 0.0) & (v != missing);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        size_t low = run.begin, high = run.begin;
        while (values[low] != lowest && low + 1 < run.end)
            ++low;
        while (values[high] != highest && high + 1 < run.end)
            ++high;
        if (run.end - run.begin <= 4) {
            for (size_t i = run.begin; i < run.end; ++i)
                kept.push_back(i);
            continue;
        }
        kept.push_back(run.begin);
        kept.push_back(std::min(low, high));
        kept.push_back(std::max(low, high));
        kept.push_back(run.end - 1);
    }
    if (!usable)
        kept.clear();
    return usable;
}

namespace {

double cross(QPointF a, QPointF b) {
    return a.x() * b.y() - a.y() * b.x();
}

} // namespace

// Sleeve fitting: from the start of the current run, every passed point allows the directions
// whose ray passes within `tolerance` of it; the run may end at a later point while that point's
// direction lies in all of them and it reaches at least as far as each of them.
void straightenPolyline(const std::vector<QPointF>& points, double tolerance,
                        std::vector<QPointF>& kept) {
    kept.clear();
    if (points.empty())
        return;
    const double tolerance2 = tolerance * tolerance;
    QPointF start = points.front();
    kept.push_back(start);
    bool haveEnd = false;
    QPointF end;
    QPointF lower, upper; // the allowed directions, from lower counter-clockwise to upper
    double reach2 = 0.0;
    for (size_t k = 1; k < points.size(); ++k) {
        const QPointF p = points[k];
        const QPointF v = p - start;
        const double d2 = QPointF::dotProduct(v, v);
        if (d2 <= tolerance2)
            continue;
        if (haveEnd && (cross(lower, v) < 0.0 || cross(v, upper) < 0.0 || d2 < reach2)) {
            kept.push_back(end);
            start = end;
            haveEnd = false;
            reach2 = 0.0;
            --k;
            continue;
        }
        // The two tangents from the start to the circle of `tolerance` around p.
        const double s = std::sqrt(d2 - tolerance2);
        const QPointF below(v.x() * s + v.y() * tolerance, v.y() * s - v.x() * tolerance);
        const QPointF above(v.x() * s - v.y() * tolerance, v.y() * s + v.x() * tolerance);
        if (!haveEnd) {
            lower = below;
            upper = above;
        } else {
            if (cross(lower, below) > 0.0)
                lower = below;
            if (cross(upper, above) < 0.0)
                upper = above;
        }
        end = p;
        haveEnd = true;
        reach2 = std::max(reach2, d2);
    }
    if (haveEnd)
        kept.push_back(end);
    const QPointF last = points.back();
    if (points.size() > 1 && (kept.back().x() != last.x() || kept.back().y() != last.y()))
        kept.push_back(last);
}
