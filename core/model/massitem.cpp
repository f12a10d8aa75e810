// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/massitem.h"

#include "core/model/massitemobserver.h"

// The observer may be null, and both notify helpers check for that before calling it.
MassItem::MassItem(MassItemObserver* mainWindow) : mainWindow(mainWindow) {}

// Every mutator stores first and notifies unconditionally: an unchanged value still
// recomputes, so the views can never miss a change.
void MassItem::setName(const QString& newName) {
    name = newName;
    notifyNameChanged();
}

void MassItem::setDensity(double newDensity) {
    density = newDensity;
    notifyChanged();
}

void MassItem::setMagnetization(const Magnetization& newMagnetization) {
    magnetization = newMagnetization;
    notifyChanged();
}

void MassItem::setActive(bool isActive) {
    active = isActive;
    notifyChanged();
}

void MassItem::setVisible(bool isVisible) {
    visible = isVisible;
    notifyChanged();
}

void MassItem::setColor(const QColor& newColor) {
    color = newColor;
    // A colour change goes through the name notification, not massItemHasChanged.
    notifyNameChanged();
}

MassItemState MassItem::state() const {
    MassItemState s;
    s.name = name;
    s.density = density;
    s.magnetization = magnetization;
    s.active = active;
    s.visible = visible;
    s.color = color;
    // The kind-specific part comes from the subclass's kindState.
    s.kind = kindState();
    return s;
}

bool MassItem::setState(const MassItemState& snapshot) {
    // The kind is restored first. A snapshot of another kind returns here before any shared field
    // is touched, so nothing changes.
    if (!setKindState(snapshot.kind))
        return false;
    name = snapshot.name;
    density = snapshot.density;
    magnetization = snapshot.magnetization;
    active = snapshot.active;
    visible = snapshot.visible;
    color = snapshot.color;
    // A single notification after every field is set, because setKindState itself does not notify.
    notifyChanged();
    return true;
}

void MassItem::notifyChanged() {
    // Without an observer the change is simply not reported.
    if (mainWindow)
        mainWindow->massItemHasChanged(this);
}

void MassItem::notifyNameChanged() {
    if (mainWindow)
        mainWindow->massItemNameHasChanged(this);
}
