// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"

#include <QString>

#include <memory>
#include <vector>

struct pj_ctx;
struct PJconsts;

// What PROJ says about a coordinate reference system named by a code such as "EPSG:4326".
struct CrsDescription {
    bool known = false;
    bool geographic = false;
    bool projected = false;
    // Projected with both horizontal axes in metres: only such a frame can be a model's.
    bool metricProjected = false;
    QString name;
    // Why PROJ could not be asked at all (its library missing); empty when it could.
    QString unavailable;

    // The system's name, or why there is none to show.
    QString label() const;
    // Why `code` cannot be used though it is written as a code: PROJ is missing or does not
    // know it.
    QString unknownText(const QString& code) const;
};

CrsDescription describeCrs(const QString& code);

// From now on PROJ is opened by `soname` instead of the installed library (nullptr: the
// installed one again), as if that were all this machine had: lets tests see what a user
// without PROJ sees. No PROJ object may be alive across the call.
void openProjLibraryForTesting(const char* soname);

// Moves horizontal coordinates from one CRS into another. Both ends use the visual axis
// order, so x is easting or longitude and y northing or latitude, whatever the authority's
// own order. Owns its PROJ context, so separate objects may be used on separate threads.
class CrsTransform {
public:
    CrsTransform(const QString& source, const QString& target);
    ~CrsTransform();
    CrsTransform(CrsTransform&& other) noexcept;
    CrsTransform& operator=(CrsTransform&& other) noexcept;
    CrsTransform(const CrsTransform&) = delete;
    CrsTransform& operator=(const CrsTransform&) = delete;

    bool isValid() const { return operation != nullptr; }
    // Why the transformation could not be built; empty when it could.
    const QString& error() const { return errorText; }

    // Replaces x and y of every point; z is left alone. A point PROJ cannot transform gets NaN
    // for x and y. Returns how many failed (all of them when the object is not valid).
    int transform(std::vector<Point3D>& points) const;

private:
    struct ContextDeleter {
        void operator()(pj_ctx* context) const;
    };
    struct OperationDeleter {
        void operator()(PJconsts* operation) const;
    };

    // Declared first so it outlives the operation made in it.
    std::unique_ptr<pj_ctx, ContextDeleter> context;
    std::unique_ptr<PJconsts, OperationDeleter> operation;
    QString errorText;
};
