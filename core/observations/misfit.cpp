// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/observations/misfit.h"

#include "core/model/displayunits.h"
#include "core/observations/offsettype.h"

#include <algorithm>
#include <cmath>

// Stations past the shorter list are not visited. For example, measured {1, NODATA, 3} and modeled
// {0, 5, 1} give residuals 1 and 2: stations 2, mean 1.5, rms sqrt(5/2) ≈ 1.58, maxAbs 2.
Misfit misfitOf(const std::vector<double>& measured, const std::vector<double>& modeled) {
    Misfit m;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    const size_t n = std::min(measured.size(), modeled.size());
    for (size_t i = 0; i < n; ++i) {
        if (measured[i] == NODATA_VALUE)
            continue;
        const double residual = measured[i] - modeled[i];
        ++m.stations;
        sum += residual;
        sumOfSquares += residual * residual;
        m.maxAbs = std::max(m.maxAbs, std::fabs(residual));
    }
    if (m.stations > 0) {
        m.mean = sum / m.stations;
        m.rms = std::sqrt(sumOfSquares / m.stations);
    }
    return m;
}

std::vector<double> residualsOf(const std::vector<double>& measured,
                                const std::vector<double>& modeled) {
    // Every entry starts as NODATA_VALUE, so stations without a measured value, or beyond the
    // modeled list, stay marked. The result always has the measured list's length.
    std::vector<double> residuals(measured.size(), NODATA_VALUE);
    const size_t n = std::min(measured.size(), modeled.size());
    for (size_t i = 0; i < n; ++i)
        if (measured[i] != NODATA_VALUE)
            residuals[i] = measured[i] - modeled[i];
    return residuals;
}

namespace {

QString fixed(double value, int decimals) {
    // For example, -0.004 with 2 decimals prints as 0.00 with no sign, while -0.3 prints as −0.30.
    QString text = QString::number(std::fabs(value), 'f', decimals);
    // A true minus sign; none on a value that rounds to zero.
    if (value < 0.0 && text.toDouble() != 0.0)
        text.prepend(QChar(0x2212));
    return text;
}

} // namespace

QString misfitText(const Misfit& misfit, FieldKind field) {
    if (misfit.stations == 0)
        return QStringLiteral("No measured values to compare with the model");
    const double rms = fieldToDisplay(field, misfit.rms);
    const double mean = fieldToDisplay(field, misfit.mean);
    const double maxAbs = fieldToDisplay(field, misfit.maxAbs);
    int decimals = 2;
    // decimals = 2 - floor(log10(maxAbs)), clamped to 0..10. For example, 2.10 gives 2 decimals,
    // 0.0345 gives 4, and 1234 gives -1, clamped to 0. A zero or non-finite maximum keeps 2.
    if (maxAbs > 0.0 && std::isfinite(maxAbs))
        decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(maxAbs))), 0, 10);
    const QString stations = misfit.stations == 1
                                 ? QStringLiteral("1 station")
                                 : QStringLiteral("%1 stations").arg(misfit.stations);
    return QStringLiteral("RMS %1 %2 \u00b7 mean %3 \u00b7 max %4 \u00b7 %5")
        .arg(fixed(rms, decimals), fieldUnitLabel(field), fixed(mean, decimals),
             fixed(maxAbs, decimals), stations);
}
