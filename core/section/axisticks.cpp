// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/section/axisticks.h"

#include "core/model/displayunits.h"

#include <algorithm>
#include <cmath>

namespace {

// An interval is usable when it is positive and finite and the span holds no more than
// maxAxisTicks of it; a NaN span fails the isfinite test.
bool isUsableInterval(double span, double interval) {
    if (!(std::isfinite(interval) && interval > 0.0))
        return false;
    const double count = span / interval;
    return std::isfinite(count) && count <= maxAxisTicks;
}

} // namespace

// Takes the power of ten just below span*factor, rounded up to a whole decade. For example, a span
// of 1000 with factor 0.55 gives 550, log10 2.74, ceil 3, and so an interval of 100.
double decadeTickInterval(double span, double factor) {
    return std::pow(10.0, std::ceil(std::log10(span * factor)) - 1.0);
}

double xTickIntervalFor(double xmin, double xmax) {
    double low = xmin;
    double high = xmax;
    // A non-finite start becomes 0, and an end that is not finite or not above the start gives a
    // span of 1.
    if (!std::isfinite(low))
        low = 0.0;
    if (!(std::isfinite(high) && high > low))
        high = low + 1.0;
    // The step is chosen as a round number in display units and then converted back, so ticks are
    // round in whatever unit the axis shows.
    const double a = distanceToDisplay(low);
    const double b = distanceToDisplay(high);
    const double decade = decadeTickInterval(b - a, 0.55);
    const double interval = distanceFromDisplay(readableTickInterval(a, b, decade));
    // Falls back to the whole span, which puts ticks only at the two ends.
    return isUsableInterval(high - low, interval) ? interval : (high - low);
}

std::vector<double> xTickValues(double xmin, double xmax, double interval) {
    std::vector<double> ticks;
    // A reversed range, a NaN, or a zero interval (an infinite count) gives no ticks.
    const double count = (xmax - xmin) / interval;
    if (!(count >= 0.0) || !std::isfinite(count))
        return ticks;
    // Round distances from the line's start, also where the axis begins a little before it.
    const double first = std::ceil(xmin / interval - 1e-9);
    if (!std::isfinite(first))
        return ticks;
    // Never more than maxAxisTicks + 1 ticks, whatever the range.
    for (int k = 0; k <= maxAxisTicks; ++k) {
        const double x = (first + k) * interval;
        if (x > xmax + interval * 1e-9)
            break;
        ticks.push_back(x);
    }
    return ticks;
}

YRange shownYRange(double ylow, double yhigh) {
    // With no finite edge at all, a range of ±1e-5 (a milligal either side of zero) is shown.
    if (!std::isfinite(ylow) && !std::isfinite(yhigh))
        return {-1e-5, 1e-5};
    if (!std::isfinite(ylow))
        ylow = yhigh;
    if (!std::isfinite(yhigh))
        yhigh = ylow;
    if (yhigh < ylow)
        std::swap(ylow, yhigh);
    const double scale = std::max(std::fabs(ylow), std::fabs(yhigh));
    // Ranges wider than about 1e-12 of their magnitude are kept; narrower ones would give no
    // readable ticks.
    if (yhigh - ylow > scale * 1e-12)
        return {ylow, yhigh};
    // Widen by a milligal at least, and by far more than the rounding of large values.
    const double centre = 0.5 * (ylow + yhigh);
    // For example, 9.81 to 9.81 gives a half-width of max(1e-5, 9.81e-6) = 1e-5, while 100 to 100
    // gives 1e-4.
    const double half = std::max(1e-5, std::fabs(centre) * 1e-6);
    return {centre - half, centre + half};
}

// Keeps the given interval when it is usable, otherwise takes the decade rule, and otherwise the
// span itself.
double usableYTickInterval(double ylow, double yhigh, double interval) {
    const double span = yhigh - ylow;
    if (isUsableInterval(span, interval))
        return interval;
    const double rule = decadeTickInterval(span, 0.55);
    return isUsableInterval(span, rule) ? rule : span;
}

std::vector<double> yTickValues(double ylow, double yhigh, double anchor, double interval) {
    std::vector<double> ticks;
    if (!(yhigh > ylow) || !std::isfinite(anchor) || !isUsableInterval(yhigh - ylow, interval))
        return ticks;
    // Candidates are anchor + n * interval from just below ylow upward, each computed from
    // the anchor rather than accumulated: exact multiples stay exact, and a step below the
    // rounding of the values still ends the walk.
    const double first = std::floor((ylow - anchor) / interval) - 1.0;
    // A tick that should sit on an edge of the range may come out a rounding error beyond it.
    const double slack = interval * 1e-9;
    // The bound leaves room for the candidates below ylow as well as the ticks at both edges.
    for (int k = 0; k <= maxAxisTicks + 3; ++k) {
        const double value = anchor + (first + k) * interval;
        if (value > yhigh + slack)
            break;
        if (value >= ylow - slack)
            ticks.push_back(value);
    }
    return ticks;
}

double automaticYTickInterval(double ylow, double yhigh) {
    // For example, a span of 1.7e-4 gives 1.02e-4 and an interval of 1e-4, where the 0.55 rule
    // would give 1e-5.
    return decadeTickInterval(yhigh - ylow, 0.6);
}

YAxisValues applyManualYAxis(const YAxisValues& current, double low, double high, double tick0,
                             double step) {
    YAxisValues result = current;
    // Each entry changes only when it is valid: the range only as a pair with high above low, and
    // the anchor only above 0; anything else keeps the current value.
    if (high > low) {
        result.ylow = low;
        result.yhigh = high;
    }
    if (tick0 > 0.0)
        result.ytick0 = tick0;
    const double span = result.yhigh - result.ylow;
    // A step is accepted when it gives fewer than maxAxisTicks intervals; otherwise the decade
    // rule is used, and if that is not finite, the current interval stays.
    if (step > 0.0 && std::isfinite(step) && span / step < maxAxisTicks) {
        result.ytickinterval = step;
    } else {
        const double rule = decadeTickInterval(span, 0.55);
        if (std::isfinite(rule) && rule > 0.0)
            result.ytickinterval = rule;
    }
    return result;
}

int tickCount(double low, double high, double interval) {
    if (!(high >= low) || !isUsableInterval(high - low, interval))
        return 0;
    // Counts multiples of the interval in [low, high], anchored at 0 and not at a tick anchor. For
    // example, 0.3 to 1.0 with 0.25 gives first 2 and last 4, so 3 ticks.
    const double first = std::ceil(low / interval - 1e-9);
    const double last = std::floor(high / interval + 1e-9);
    const double count = last - first + 1.0;
    return count > 0.0 && std::isfinite(count) ? static_cast<int>(count) : 0;
}

namespace {

// A tick step m x 10^e with m one of 1, 2, 5.
struct NiceStep {
    int mantissa = 1;
    int exponent = 0;

    static NiceStep near(double interval) {
        NiceStep step;
        // The 1e-9 keeps an exact power of ten whose log10 rounds just below a whole number in its
        // own decade.
        step.exponent = static_cast<int>(std::floor(std::log10(interval) + 1e-9));
        const double ratio = interval / std::pow(10.0, step.exponent);
        // A ratio of 1 to 10 rounds to 1, 2 or 5. For example, 0.03 has exponent -2 and ratio 3,
        // so 2e-2; a ratio of 8 becomes 5, not the next decade.
        step.mantissa = ratio >= 4.5 ? 5 : (ratio >= 1.5 ? 2 : 1);
        return step;
    }
    // Dividing by an exact power of ten gives the double nearest to 5e-5, which multiplying
    // by 1e-5 does not.
    double value() const {
        return exponent >= 0 ? mantissa * std::pow(10.0, exponent)
                             : mantissa / std::pow(10.0, -exponent);
    }
    // The steps go 5, 2, 1 and then 5 of the decade below; larger walks 1, 2, 5 and then 1 of the
    // decade above.
    NiceStep smaller() const {
        if (mantissa == 1)
            return {5, exponent - 1};
        return {mantissa == 5 ? 2 : 1, exponent};
    }
    NiceStep larger() const {
        if (mantissa == 5)
            return {1, exponent + 1};
        return {mantissa == 1 ? 2 : 5, exponent};
    }
};

} // namespace

// Shrinks the interval through 1-2-5 steps until at least minTicks ticks fall in the range, at
// most 30 times, and stops before a step that would exceed maxAxisTicks. For example, 0 to 1500
// with 1000 has 2 ticks; with minTicks 3, 500 gives 4.
double readableTickInterval(double low, double high, double interval, int minTicks) {
    if (!(high > low) || !isUsableInterval(high - low, interval))
        return interval;
    NiceStep step = NiceStep::near(interval);
    double result = interval;
    for (int i = 0; i < 30 && tickCount(low, high, result) < minTicks; ++i) {
        step = step.smaller();
        if (!isUsableInterval(high - low, step.value()))
            break;
        result = step.value();
    }
    return result;
}

// The reverse of readableTickInterval: widens the step while neighbouring ticks are fewer than
// minPixels apart, and stops before the count would fall below minTicks. For example, 0 to 1000
// across 200 px with 10 gives 2 px; going through 20, 50 and 100 reaches 20 px.
double spacedTickInterval(double low, double high, double interval, double pixels, double minPixels,
                          int minTicks) {
    if (!(high > low) || !isUsableInterval(high - low, interval) || !(pixels > 0.0))
        return interval;
    NiceStep step = NiceStep::near(interval);
    double result = interval;
    for (int i = 0; i < 30 && result / (high - low) * pixels < minPixels; ++i) {
        const NiceStep next = step.larger();
        if (tickCount(low, high, next.value()) < minTicks)
            break;
        step = next;
        result = step.value();
    }
    return result;
}

namespace {

// Each value is printed and read back; a NaN never compares within the tolerance, so it fails.
bool showsAll(const std::vector<double>& values, double tolerance, char format, int precision) {
    for (double v : values) {
        const double shown = QString::number(v, format, precision).toDouble();
        if (!(std::fabs(shown - v) <= tolerance))
            return false;
    }
    return true;
}

} // namespace

AxisLabelFormat axisLabelFormat(const std::vector<double>& values, double interval) {
    double largest = 0.0;
    for (double v : values)
        if (std::isfinite(v))
            largest = std::max(largest, std::fabs(v));
    // The tolerance is a millionth of the interval. The fewest fixed decimals (up to 6) that
    // reproduce every value win, but only below 1e7; otherwise the fewest exponent digits. For
    // example, 0, 0.5 and 1.0 with interval 0.5 fail at 0 decimals and pass at 1, giving {'f', 1}.
    const double tolerance = std::isfinite(interval) && interval > 0.0 ? interval * 1e-6 : 0.0;
    constexpr int maxFixedDecimals = 6;
    if (largest < 1e7) {
        for (int d = 0; d <= maxFixedDecimals; ++d)
            if (showsAll(values, tolerance, 'f', d))
                return {'f', d};
    }
    for (int p = 0; p <= 12; ++p)
        if (showsAll(values, tolerance, 'e', p))
            return {'e', p};
    return {'e', 12};
}

QString axisLabel(double value, const AxisLabelFormat& format) {
    QString text = QString::number(value, format.format, format.precision);
    // Rounding may leave "-0" or "-0.00" on the zero tick.
    if (text.startsWith(QLatin1Char('-')) &&
        QString(text).remove(QLatin1Char('-')).toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

YRange paddedYRange(double low, double high, double fraction) {
    const YRange shown = shownYRange(low, high);
    // The padding is taken after shownYRange, so a flat range is padded too. For example, 0 to 10
    // with 0.05 gives -0.5 to 10.5.
    const double pad = (shown.high - shown.low) * fraction;
    return {shown.low - pad, shown.high + pad};
}

// The largest 1, 2 or 5 times a power of ten not above `wanted`; 0 when nothing fits. For example,
// 730 gives 500, and 95 gives 50.
double roundScaleLength(double wanted) {
    if (!(wanted > 0.0) || !std::isfinite(wanted))
        return 0.0;
    double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    // log10 rounds up to the next whole number just below a power of ten.
    if (decade > wanted)
        decade /= 10.0;
    double length = decade;
    for (double m : {2.0, 5.0})
        if (m * decade <= wanted)
            length = m * decade;
    return length;
}
