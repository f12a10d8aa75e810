// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"
#include "core/model/massitemstate.h"
#include "core/model/point3d.h"

#include <QColor>
#include <QString>

class MassItemObserver;

// The abstract buried body: shared fields, change notification and the three operations
// every kind supplies.
class MassItem {
public:
    explicit MassItem(MassItemObserver* mainWindow);
    virtual ~MassItem() = default;

    virtual MassItem* clone() const = 0;
    // Vertical gravity effect in m/s^2 at (x, y, z) in metres, z up; ignores `active`.
    virtual double getGravityEffect(double x, double y, double z) const = 0;
    virtual Point3D getPosition() const = 0;

    QString getName() const { return name; }
    void setName(const QString& newName);
    double getDensity() const { return density; }
    void setDensity(double newDensity);
    bool isActive() const { return active; }
    void setActive(bool isActive);
    bool isVisible() const { return visible; }
    void setVisible(bool isVisible);
    const Magnetization& getMagnetization() const { return magnetization; }
    void setMagnetization(const Magnetization& newMagnetization);
    QColor getColor() const { return color; }
    void setColor(const QColor& newColor);
    QString getTypeName() const { return typeName; }
    // The constant the gravity of this body is computed with, for the other fields' kernels.
    double gravitationalConstant() const { return G; }
    MassItemObserver* getMainWindow() const { return mainWindow; }

    // Every parameter as a plain value (see massitemstate.h), and back bit for bit with one
    // notification; a snapshot of another kind is refused and changes nothing.
    MassItemState state() const;
    bool setState(const MassItemState& snapshot);

protected:
    MassItem(const MassItem&) = default;
    MassItem& operator=(const MassItem&) = delete;

    using KindState = decltype(MassItemState::kind);
    virtual KindState kindState() const = 0;
    virtual bool setKindState(const KindState& snapshot) = 0;

    void notifyChanged();
    void notifyNameChanged();

    MassItemObserver* mainWindow;
    double G = 6.67408e-11;
    double pi = 3.141592653589793;
    QString name;
    double density = 0.0;
    Magnetization magnetization;
    bool active = true;
    bool visible = true;
    QColor color = QColor(170, 170, 170, 255);
    QString typeName;
};
