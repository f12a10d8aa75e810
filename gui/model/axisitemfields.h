// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/displayunits.h"
#include "core/model/point3d.h"
#include "gui/forms/axisitemrows.h"

#include <QDoubleSpinBox>

// Density, axis point and azimuth of a body laid along a horizontal axis (cylinder, polygon
// prism), shown in and read back from the editor rows both kinds share.

template <typename AxisItem> void fillAxisFields(const AxisItemRows& rows, const AxisItem& item) {
    rows.density->setValue(densityToDisplay(item.getDensity()));
    const Point3D axisPoint = item.getPosition();
    rows.x->setValue(distanceToDisplay(axisPoint.x));
    rows.y->setValue(distanceToDisplay(axisPoint.y));
    rows.z->setValue(distanceToDisplay(axisPoint.z));
    rows.azimuth->setValue(item.getAzimuth());
}

// Written as density, axis point, azimuth, in that order.
template <typename AxisItem> void writeAxisFields(const AxisItemRows& rows, AxisItem& item) {
    item.setDensity(densityFromDisplay(rows.density->value()));
    item.setPosition(Point3D(distanceFromDisplay(rows.x->value()),
                             distanceFromDisplay(rows.y->value()),
                             distanceFromDisplay(rows.z->value())));
    item.setAzimuth(rows.azimuth->value());
}
