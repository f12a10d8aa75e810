#include "model/clouditem.h"

#include "model/gravitykernels.h"

CloudItem::CloudItem(MassItemObserver* mainWindow) : MassItem(mainWindow) {
    typeName = QStringLiteral("CloudItem");
}

CloudItem* CloudItem::clone() const { return new CloudItem(*this); }

double CloudItem::getGravityEffect(double x, double y, double z) const {
    return pointCloudGravity(x - position.x, y - position.y, z - position.z, points.data(),
                             static_cast<int>(points.size()), pointMass, G);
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

// TODO(point file): read the point file in the core reader.
bool CloudItem::loadSource(const QString&) { return false; }

void CloudItem::setSource(const QString& path) {
    if (loadSource(path)) {
        source = path;
        return;
    }
    source = QStringLiteral("[invalid source]");
    points.clear();
    notifyChanged();
}
