#include "crosssection/axisticks.h"

#include "model/displayunits.h"

#include <algorithm>
#include <cmath>

namespace {

bool isUsableInterval(double span, double interval) {
    if (!(std::isfinite(interval) && interval > 0.0))
        return false;
    const double count = span / interval;
    return std::isfinite(count) && count <= maxAxisTicks;
}

} // namespace

double decadeTickInterval(double span, double factor) {
    return std::pow(10.0, std::ceil(std::log10(span * factor)) - 1.0);
}

double xTickIntervalFor(double xmin, double xmax) {
    double low = xmin;
    double high = xmax;
    if (!std::isfinite(low))
        low = 0.0;
    if (!(std::isfinite(high) && high > low))
        high = low + 1.0;
    const double a = distanceToDisplay(low);
    const double b = distanceToDisplay(high);
    const double interval = distanceFromDisplay(decadeTickInterval(b - a, 0.55));
    return isUsableInterval(high - low, interval) ? interval : (high - low);
}

std::vector<double> xTickValues(double xmin, double xmax, double interval) {
    std::vector<double> ticks;
    const double count = (xmax - xmin) / interval;
    if (!(count >= 0.0) || !std::isfinite(count))
        return ticks;
    for (int k = 0; k <= count && k <= maxAxisTicks; ++k)
        ticks.push_back(xmin + k * interval);
    return ticks;
}

YRange shownYRange(double ylow, double yhigh) {
    if (!std::isfinite(ylow) && !std::isfinite(yhigh))
        return {-1e-5, 1e-5};
    if (!std::isfinite(ylow))
        ylow = yhigh;
    if (!std::isfinite(yhigh))
        yhigh = ylow;
    if (yhigh < ylow)
        std::swap(ylow, yhigh);
    const double scale = std::max(std::fabs(ylow), std::fabs(yhigh));
    if (yhigh - ylow > scale * 1e-12)
        return {ylow, yhigh};
    // Widen by a milligal at least, and by far more than the rounding of large values.
    const double centre = 0.5 * (ylow + yhigh);
    const double half = std::max(1e-5, std::fabs(centre) * 1e-6);
    return {centre - half, centre + half};
}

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
    return decadeTickInterval(yhigh - ylow, 0.6);
}

YAxisValues applyManualYAxis(const YAxisValues& current, double low, double high, double tick0,
                             double step) {
    YAxisValues result = current;
    if (high > low) {
        result.ylow = low;
        result.yhigh = high;
    }
    if (tick0 > 0.0)
        result.ytick0 = tick0;
    const double span = result.yhigh - result.ylow;
    if (step > 0.0 && std::isfinite(step) && span / step < maxAxisTicks) {
        result.ytickinterval = step;
    } else {
        const double rule = decadeTickInterval(span, 0.55);
        if (std::isfinite(rule) && rule > 0.0)
            result.ytickinterval = rule;
    }
    return result;
}
