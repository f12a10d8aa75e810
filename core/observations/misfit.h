// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QString>

#include <cstddef>
#include <vector>

// How far a model is from the measurements of one set: residual = measured - modeled, over
// the stations that have a measured value. Values in m/s^2, as stored.
struct Misfit {
    int stations = 0; // with a measured value
    double mean = 0.0;
    double rms = 0.0;
    double maxAbs = 0.0;
};

// Stations without a measured value (NODATA_VALUE) are left out; so is a station whose
// modeled value is missing because the lists differ in length. No stations: all zero.
Misfit misfitOf(const std::vector<double>& measured, const std::vector<double>& modeled);

// measured - modeled per station; NODATA_VALUE where there is no measured value (or no
// modeled value, when the lists differ in length).
std::vector<double> residualsOf(const std::vector<double>& measured,
                                const std::vector<double>& modeled);

// The one-line summary shown under a profile and in the status bar, in the display unit,
// e.g. "RMS 0.82 mGal · mean −0.03 · max 2.10 · 301 stations". All three figures share one
// number of decimals, chosen from the largest so it shows three significant digits.
// `field` gives the unit: a set of another field shows in E or nT.
QString misfitText(const Misfit& misfit, FieldKind field = FieldKind::gravity);
