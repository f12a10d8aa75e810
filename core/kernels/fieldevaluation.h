// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <cstddef>

class MassItem;

// One body's effect in the unit of the field an observation set measures, SI throughout:
// gz in m/s^2 (exactly MassItem::getGravityEffect), Tzz in s^-2, the total-field anomaly in
// tesla. Stations in metres, x east, y north, z up; `active` is ignored, as
// getGravityEffect ignores it. `earth` matters for the magnetic field only (its direction
// for the projection, its intensity for the induced magnetisation).
double fieldEffect(const MassItem& body, FieldKind field, const EarthField& earth, double x,
                   double y, double z);

// fieldEffect() at n stations, out[i] for station i. Gravity is evaluateGravityEffects()
// (bit for bit getGravityEffect, its console messages written afterwards); the gradient and
// the anomaly of every kind run in SIMD lanes (kernellanes.h) equal to the scalar call to the
// bit. Large columns are split over oneTBB's
// workers as evaluateGravityEffects() splits them (threadCount as there: 0 chooses, a positive
// value forces); every station is computed on its own, so the result is the same to the bit
// for any thread count.
void fieldEffectColumn(const MassItem& body, FieldKind field, const EarthField& earth,
                       const double* x, const double* y, const double* z, std::size_t n,
                       double* out, int threadCount = 0);
