#include "model/effectevaluation.h"

#include "model/massitem.h"

std::vector<double> evaluateGravityEffects(const MassItem& item,
                                           const std::vector<Point3D>& stations) {
    std::vector<double> effects(stations.size());
    for (size_t i = 0; i < stations.size(); ++i)
        effects[i] = item.getGravityEffect(stations[i].x, stations[i].y, stations[i].z);
    return effects;
}
