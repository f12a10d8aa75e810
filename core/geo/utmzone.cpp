// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/geo/utmzone.h"

#include <algorithm>
#include <cmath>

int utmZone(double longitude, double latitude) {
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || latitude < -90.0 ||
        latitude > 90.0 || longitude < -180.0 || longitude > 180.0)
        return 0;
    // Southwest Norway belongs to 32V, widened over the sea to its west.
    if (latitude >= 56.0 && latitude < 64.0 && longitude >= 3.0 && longitude < 12.0)
        return 32;
    // Svalbard has four wide zones instead of seven.
    if (latitude >= 72.0 && latitude < 84.0 && longitude >= 0.0 && longitude < 42.0) {
        if (longitude < 9.0)
            return 31;
        if (longitude < 21.0)
            return 33;
        if (longitude < 33.0)
            return 35;
        return 37;
    }
    const int zone = static_cast<int>(std::floor((longitude + 180.0) / 6.0)) + 1;
    return std::min(zone, 60);
}

QString utmCrsCode(double longitude, double latitude) {
    const int zone = utmZone(longitude, latitude);
    if (zone == 0)
        return QString();
    const int base = latitude >= 0.0 ? 32600 : 32700;
    return QStringLiteral("EPSG:%1").arg(base + zone);
}

QString proposeUtmCrs(const std::vector<Point3D>& lonLat) {
    if (lonLat.empty())
        return QString();
    // Stations on both sides of the antimeridian are averaged on the far side of the globe.
    const auto [west, east] = std::minmax_element(
        lonLat.begin(), lonLat.end(), [](const Point3D& a, const Point3D& b) { return a.x < b.x; });
    const bool wraps = east->x - west->x > 180.0;
    double lon = 0.0;
    double lat = 0.0;
    for (const Point3D& p : lonLat) {
        lon += (wraps && p.x < 0.0) ? p.x + 360.0 : p.x;
        lat += p.y;
    }
    lon /= static_cast<double>(lonLat.size());
    lat /= static_cast<double>(lonLat.size());
    if (lon > 180.0)
        lon -= 360.0;
    return utmCrsCode(lon, lat);
}
