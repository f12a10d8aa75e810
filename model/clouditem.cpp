/*
 * A body made of equal point masses, each at an offset from a centre position. A single station
 * goes through pointCloudGravity with the station taken relative to `position`; a batch of
 * stations goes to `kernelLanes().cloud`, which subtracts the centre itself. Every setter and a
 * successful load call `notifyChanged()` after storing, so observers always see the new state. A
 * source file is read by a PointFileReader built with `sourceUnit`. When the read fails, setSource
 * empties the points and marks the source as invalid.
 */
#include "model/clouditem.h"

#include "app/console.h"
#include "model/gravitykernels.h"
#include "model/kernellanes.h"
#include "model/pointfilereader.h"

CloudItem::CloudItem(MassItemObserver* mainWindow) : MassItem(mainWindow) {
    typeName = QStringLiteral("CloudItem");
}

CloudItem* CloudItem::clone() const {
    return new CloudItem(*this);
}

double CloudItem::getGravityEffect(double x, double y, double z) const {
    return pointCloudGravity(x - position.x, y - position.y, z - position.z, points.data(),
                             points.size(), pointMass, G);
}

void CloudItem::gravityEffects(const Point3D* stations, std::size_t n, double* out) const {
    kernelLanes().cloud(stations, n, position, points.data(), points.size(), pointMass, G, out);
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
    points = offsets;
    notifyChanged();
}

bool CloudItem::loadSource(const QString& path) {
    PointFileReader reader(sourceUnit);
    // A failed read returns before `points` is touched, and no notification is sent.
    if (!reader.read(path))
        return false;
    if (reader.failedLineCount() > 0)
        logToConsole(QStringLiteral("CloudItem file parse: at lease one line could not be "
                                    "parsed. Some points may not have been added."));
    // The reader may have skipped lines, so the new list can hold fewer points than the file has
    // lines.
    points = reader.takePoints();
    notifyChanged();
    return true;
}

void CloudItem::setSource(const QString& path) {
    if (loadSource(path)) {
        source = path;
        return;
    }
    // Empty points give no effect, so an unreadable file leaves the body weighing nothing instead
    // of keeping stale points under a new path.
    source = QStringLiteral("[invalid source]");
    points.clear();
    notifyChanged();
}
