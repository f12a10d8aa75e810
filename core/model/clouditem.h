// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/massitem.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

// A cloud of equal point masses read from a point file, placed at a movable centre.
class CloudItem : public MassItem {
public:
    explicit CloudItem(MassItemObserver* mainWindow);

    CloudItem* clone() const override;
    double getGravityEffect(double x, double y, double z) const override;
    Point3D getPosition() const override { return position; }
    // getGravityEffect at n stations at once, bit for bit; safe on worker threads.
    void gravityEffects(const Point3D* stations, std::size_t n, double* out) const;

    void setPosition(const Point3D& centre);
    double getPointMass() const { return pointMass; }
    void setPointMass(double kg);
    std::vector<Point3D> getPoints() const { return *points; }
    const std::vector<Point3D>& pointList() const { return *points; }
    void setPoints(const std::vector<Point3D>& offsets);

    QString getSource() const { return source; }
    int getSourceUnit() const { return sourceUnit; }
    // Takes effect at the next load; notifies nobody.
    void setSourceUnit(int unitCode) { sourceUnit = unitCode; }
    bool loadSource(const QString& path);
    // Loads the points of the file and takes it as the source. When that fails, a cloud that
    // has points keeps them and its source; one without keeps the path, with no points.
    // "[invalid source]" empties the cloud on purpose.
    void setSource(const QString& path);
    // Names the same file by another path (the project moved); nothing is read.
    void setSourcePath(const QString& path) { source = path; }
    // A cloud that names a file it could not read (a moved folder, an unmounted drive): it has
    // no points until the file is found.
    bool isSourceMissing() const;

protected:
    KindState kindState() const override;
    bool setKindState(const KindState& snapshot) override;

private:
    CloudItem(const CloudItem&) = default;

    Point3D position;
    double pointMass = 0.0;
    // Never null; replaced as a whole, never changed in place, so that copies and snapshots
    // can share one load of a file.
    std::shared_ptr<const std::vector<Point3D>> points =
        std::make_shared<const std::vector<Point3D>>();
    QString source;
    int sourceUnit = 0;
    bool loadCancelled = false;
};
