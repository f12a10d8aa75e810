// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"

#include <QString>

#include <vector>

// The UTM zone (1 to 60) holding a place, with the Norwegian and Svalbard exceptions; 0 when
// the longitude or latitude is not on the earth.
int utmZone(double longitude, double latitude);

// The WGS 84 / UTM CRS of the zone: "EPSG:326NN" north of the equator, "EPSG:327NN" south;
// empty when there is no zone.
QString utmCrsCode(double longitude, double latitude);

// The zone proposed for stations given as longitude (x) and latitude (y): the zone of their
// centre, so a line crossing a zone border lands in the zone holding most of it. Empty
// without stations.
QString proposeUtmCrs(const std::vector<Point3D>& lonLat);
