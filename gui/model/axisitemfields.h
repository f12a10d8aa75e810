// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/displayunits.h"
#include "core/model/point3d.h"
#include "gui/forms/axisitemrows.h"
#include "gui/forms/numberfield.h"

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

// Written as density, axis point, azimuth, in that order; a field the user left alone keeps
// the body's value to the bit.
template <typename AxisItem> void writeAxisFields(const AxisItemRows& rows, AxisItem& item) {
    item.setDensity(editedOr(rows.density, item.getDensity(), densityFromDisplay));
    item.setPosition(editedPoint(rows.x, rows.y, rows.z, item.getPosition()));
    item.setAzimuth(editedOr(rows.azimuth, item.getAzimuth()));
}
