// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/clouditem.h"
#include "core/model/cylinderitem.h"
#include "core/model/massitem.h"
#include "core/model/point3d.h"
#include "core/model/polygonprismitem.h"
#include "core/model/sphereitem.h"
#include "core/model/strikeextent.h"

#include <QString>

#include <memory>
#include <random>
#include <vector>

// Bodies of every kind, placed off the origin and turned off north, shared by the field kernel
// tests. Names: sphere, cylinder, cylinder2.5, cylinder2.75, prism, prism2.5, prism2.75, cloud.
namespace fieldtestbodies {

// A convex pentagon, clockwise looking along the strike (across to the right, heights up).
inline std::vector<Point3D> pentagon() {
    return {{-120, -80, 0}, {90, -60, 0}, {140, -190, 0}, {40, -330, 0}, {-150, -260, 0}};
}

inline std::unique_ptr<MassItem> makeBody(const QString& name, double density = 2300.0) {
    std::unique_ptr<MassItem> body;
    if (name == "sphere") {
        auto sphere = std::make_unique<SphereItem>(nullptr);
        sphere->setPosition(Point3D(60, -40, -320));
        sphere->setRadius(110);
        body = std::move(sphere);
    } else if (name.startsWith("cylinder")) {
        auto cylinder = std::make_unique<CylinderItem>(nullptr);
        cylinder->setPosition(Point3D(-30, 25, -260));
        cylinder->setAzimuth(35);
        cylinder->setRadius(70);
        if (name == "cylinder2.5")
            cylinder->setStrikeExtent(StrikeExtent{700, 700});
        else if (name == "cylinder2.75")
            cylinder->setStrikeExtent(StrikeExtent{900, 240});
        body = std::move(cylinder);
    } else if (name.startsWith("prism")) {
        auto prism = std::make_unique<PolygonPrismItem>(nullptr);
        prism->setPosition(Point3D(20, -15, -40));
        prism->setAzimuth(-28);
        prism->setVertices(pentagon());
        if (name == "prism2.5")
            prism->setStrikeExtent(StrikeExtent{650, 650});
        else if (name == "prism2.75")
            prism->setStrikeExtent(StrikeExtent{1100, 180});
        body = std::move(prism);
    } else if (name == "cloud") {
        auto cloud = std::make_unique<CloudItem>(nullptr);
        std::vector<Point3D> points;
        std::mt19937 random(5);
        std::uniform_real_distribution<double> offset(-90, 90);
        for (int k = 0; k < 60; ++k)
            points.emplace_back(offset(random), offset(random), offset(random));
        cloud->setPoints(points);
        cloud->setPosition(Point3D(-70, 40, -280));
        cloud->setPointMass(density * 1e5);
        body = std::move(cloud);
    }
    if (body)
        body->setDensity(density);
    return body;
}

// A line of stations crossing the body obliquely at height h, none on a corner or a face.
inline std::vector<Point3D> stationLine(double h, int count = 25) {
    std::vector<Point3D> stations;
    for (int i = 0; i < count; ++i) {
        const double t = -1200.0 + 2400.0 * i / (count - 1) + 3.7;
        stations.emplace_back(t, 0.3 * t - 11.0, h);
    }
    return stations;
}

} // namespace fieldtestbodies
