// SPDX-License-Identifier: GPL-3.0-or-later
// Stations scattered over a 10 km square a little above the ground, the same for every benchmark
// that uses them so their figures can be compared across binaries.
#pragma once

#include "core/model/point3d.h"

#include <random>
#include <vector>

inline std::vector<Point3D> scatteredStations(int count) {
    std::vector<Point3D> stations;
    stations.reserve(count);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> across(-5000, 5000), up(0, 50);
    for (int i = 0; i < count; ++i)
        stations.emplace_back(across(random), across(random), up(random));
    return stations;
}
