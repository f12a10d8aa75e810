#pragma once

#include "model/point3d.h"

#include <vector>

class MassItem;

// One item's effect at every station, in station order (m/s^2). The observation-set cache
// fills one column from it; the batch tool sums over it.
std::vector<double> evaluateGravityEffects(const MassItem& item,
                                           const std::vector<Point3D>& stations);
