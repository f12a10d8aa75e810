// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <cmath>

// Whether a survey can have met this Earth's field: a field of some strength, pointing anywhere
// from straight up to straight down, in a finite direction.
inline bool isPossibleEarthField(const EarthField& field) {
    return field.intensity > 0.0 && std::isfinite(field.intensity) &&
           std::abs(field.inclination) <= 90.0 && std::isfinite(field.declination);
}
