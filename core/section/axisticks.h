// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <vector>

// Tick spacing and tick positions of the profile graph's axes, bounded for every input.

// Never more ticks than this on one axis; an interval that would give more is replaced.
constexpr int maxAxisTicks = 1000;

// 10^(ceil(log10(span * factor)) - 1): the power of ten that gives between 1/factor and
// 10/factor ticks over `span`. Not positive or not finite for an empty or undefined span.
double decadeTickInterval(double span, double factor);

// The x interval in metres for a graph from xmin to xmax (metres): a power of ten in the
// current display distance unit, stepped down to 5, 2 or 1 x 10^k where that gives too few
// labelled ticks. An empty or undefined range is treated as one metre.
double xTickIntervalFor(double xmin, double xmax);

// The multiples of interval from xmin up to xmax; none for a useless interval.
std::vector<double> xTickValues(double xmin, double xmax, double interval);

// A y range that can be mapped: a reversed range is turned round, an empty one (all values
// equal) is widened around its value, an undefined one becomes a small range around zero.
struct YRange {
    double low = 0.0;
    double high = 0.0;
};
YRange shownYRange(double ylow, double yhigh);

// `interval` if it gives at most maxAxisTicks ticks over a non-empty range, otherwise the
// decade rule over the range (factor 0.55).
double usableYTickInterval(double ylow, double yhigh, double interval);

// Values anchor + n * interval inside [ylow, yhigh], ascending, for a non-empty range.
std::vector<double> yTickValues(double ylow, double yhigh, double anchor, double interval);

// The automatic y tick interval of a cross section (decade rule with factor 0.6).
double automaticYTickInterval(double ylow, double yhigh);

// The y axis values of a cross section, in m/s^2.
struct YAxisValues {
    double ylow = 0.0;
    double yhigh = 1.0;
    double ytick0 = 0.0;
    double ytickinterval = 0.001;
    bool operator==(const YAxisValues& o) const {
        return ylow == o.ylow && yhigh == o.yhigh && ytick0 == o.ytick0 &&
               ytickinterval == o.ytickinterval;
    }
};

// Applies a manual y axis typed by the user (already in m/s^2) to the current values:
// a reversed or empty range keeps the old range, a tick value at or below zero keeps the old
// one, and a step that is not positive or would give maxAxisTicks ticks or more is replaced
// by the decade rule over the range.
YAxisValues applyManualYAxis(const YAxisValues& current, double low, double high, double tick0,
                             double step);

// Fewest labelled ticks an automatic axis may show.
constexpr int minReadableTicks = 4;

// How many multiples of `interval` lie in [low, high] (a rounding error at an edge counts as
// inside); 0 for an empty range or a useless interval.
int tickCount(double low, double high, double interval);

// `interval` (from a decade rule) stepped down through 5, 2, 1 x 10^k until at least
// `minTicks` of its multiples lie in [low, high]. Values in display units, so the steps are
// round numbers there. A useless interval or range comes back unchanged.
double readableTickInterval(double low, double high, double interval,
                            int minTicks = minReadableTicks);

// `interval` stepped up through 1, 2, 5 x 10^k while neighbouring ticks would stand closer
// than `minPixels` on an axis `pixels` long, as long as `minTicks` ticks remain: a short axis
// is not crowded with labels that overlap. Values in display units.
double spacedTickInterval(double low, double high, double interval, double pixels, double minPixels,
                          int minTicks = minReadableTicks);

// The length of a scale bar: the largest 1, 2 or 5 x 10^k not above `wanted`, so that the bar
// reads as a round number. 0 for a wanted length that is not positive or not finite.
double roundScaleLength(double wanted);

// One number format for every label of an axis, so that 0.00013 never stands beside 9e-05.
struct AxisLabelFormat {
    char format = 'f'; // 'f' fixed or 'e' scientific
    int precision = 0;
};

// The shortest fixed format that shows each value to a millionth of the tick interval;
// scientific with a common precision when fixed would need very many digits.
AxisLabelFormat axisLabelFormat(const std::vector<double>& values, double interval);
QString axisLabel(double value, const AxisLabelFormat& format);

// [low, high] widened by `fraction` of its span on both sides, so that no value of an
// automatic range sits on the frame. An empty range is widened by the substitute rule first.
YRange paddedYRange(double low, double high, double fraction = 0.05);
