// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/clouditem.h"

#include "core/files/pointfilereader.h"
#include "core/kernels/gravitykernels.h"
#include "core/kernels/kernellanes.h"
#include "core/support/console.h"
#include "core/support/failurereport.h"

CloudItem::CloudItem(MassItemObserver* mainWindow) : MassItem(mainWindow) {
    typeName = QStringLiteral("CloudItem");
}

CloudItem* CloudItem::clone() const {
    return new CloudItem(*this);
}

// Shifts the station by the centre, so the stored offsets stay relative to position. pointMass is
// passed once for every point.
double CloudItem::getGravityEffect(double x, double y, double z) const {
    return pointCloudGravity(x - position.x, y - position.y, z - position.z, points->data(),
                             points->size(), pointMass, G);
}

void CloudItem::gravityEffects(const Point3D* stations, std::size_t n, double* out) const {
    // Takes the same inputs as getGravityEffect, but passes position unshifted and lets the lanes
    // kernel subtract it per station.
    kernelLanes().cloud(stations, n, position, points->data(), points->size(), pointMass, G, out);
}

void CloudItem::setPosition(const Point3D& centre) {
    position = centre;
    notifyChanged();
}

void CloudItem::setPointMass(double kg) {
    pointMass = kg;
    notifyChanged();
}

void CloudItem::setPoints(const std::vector<Point3D>& offsets) {
    // Builds a fresh shared vector instead of editing the old one. Clones and snapshots that still
    // share the previous vector keep their points.
    points = std::make_shared<const std::vector<Point3D>>(offsets);
    notifyChanged();
}

bool CloudItem::loadSource(const QString& path) {
    PointFileReader reader(sourceUnit);
    const bool read = reader.read(path);
    // Recorded before the success check, so setSource can tell a read the user cancelled from one
    // that failed.
    loadCancelled = reader.cancelled();
    if (!read)
        return false;
    // A partly failed read still succeeds: the lines that parsed replace the cloud's points, and
    // the skipped count is reported. A count of 1 reads "1 line" and 3 reads "3 lines".
    if (const int failed = reader.failedLineCount(); failed > 0) {
        logToConsole(QStringLiteral("CloudItem file parse: at lease one line could not be "
                                    "parsed. Some points may not have been added."));
        reportFailure(QStringLiteral("%1 of the point file %2 of the cloud \"%3\" could not be "
                                     "read and were skipped.")
                          .arg(failed == 1 ? QStringLiteral("1 line")
                                           : QStringLiteral("%1 lines").arg(failed),
                               path, getName()),
                      failed);
    }
    points = std::make_shared<const std::vector<Point3D>>(reader.takePoints());
    notifyChanged();
    return true;
}

void CloudItem::setSource(const QString& path) {
    const QString invalid = QStringLiteral("[invalid source]");
    // The marker is never opened as a file. On a successful load the path becomes the source.
    if (path != invalid && loadSource(path)) {
        source = path;
        return;
    }
    // The user stopped a long read: the cloud stays as it was.
    if (loadCancelled)
        return;
    // The marker itself is how a user empties a cloud on purpose.
    if (path == invalid) {
        source = invalid;
        points = std::make_shared<const std::vector<Point3D>>();
        notifyChanged();
        return;
    }
    const QString problem =
        QStringLiteral("The point file %1 of the cloud \"%2\" could not be opened.")
            .arg(path, getName());
    // This branch keeps both the points and the previous source, which is why the message can name
    // that source.
    if (!points->empty()) {
        // Re-reading a file that went missing must not cost the user the points on screen.
        const QString kept = problem + QStringLiteral(" The cloud keeps its %1 points from %2.")
                                           .arg(points->size())
                                           .arg(source);
        logToConsole(kept);
        reportFailure(kept);
        return;
    }
    // The path stays: a file on a drive not mounted today is there again tomorrow, and a save
    // meanwhile must not write the marker over it.
    logToConsole(problem);
    reportFailure(problem);
    source = path;
    points = std::make_shared<const std::vector<Point3D>>();
    notifyChanged();
}

bool CloudItem::isSourceMissing() const {
    // True after a failed load into an empty cloud, because source keeps the path and points is
    // empty. False after the marker, and false for a cloud that never had a source.
    return points->empty() && !source.isEmpty() && source != QLatin1String("[invalid source]");
}

MassItem::KindState CloudItem::kindState() const {
    CloudState s;
    s.position = position;
    s.pointMass = pointMass;
    s.source = source;
    s.sourceUnit = sourceUnit;
    s.points = points;
    return s;
}

bool CloudItem::setKindState(const KindState& snapshot) {
    const auto* s = std::get_if<CloudState>(&snapshot);
    if (!s)
        return false;
    position = s->position;
    pointMass = s->pointMass;
    source = s->source;
    sourceUnit = s->sourceUnit;
    // A null pointer in the snapshot becomes an empty vector, so points stays non-null. No
    // notification happens here; MassItem::setState sends it.
    points = s->points ? s->points : std::make_shared<const std::vector<Point3D>>();
    return true;
}
