// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"
#include "core/model/point3d.h"
#include "core/model/strikeextent.h"

#include <QColor>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

// Plain value snapshots of a body's parameters, for exact undo: MassItem::state() takes one,
// MassItem::setState() puts it back bit for bit (derived values such as a sphere's volume or
// an azimuth in radians are stored as they were, never recomputed) and notifies once.
//
// A new parameter of a kind goes into that kind's struct and its operator==, and into the
// kind's kindState()/setKindState(); nothing else needs to know. A cloud's points are shared,
// never copied: the points of one loaded file are immutable, so every snapshot taken while
// they were loaded points to the same vector.

struct SphereState {
    Point3D position;
    double radius = 0.0;
    double volume = 0.0;
    bool operator==(const SphereState& o) const {
        return position == o.position && radius == o.radius && volume == o.volume;
    }
};

struct CylinderState {
    Point3D position;
    double azimuth = 0.0;
    double azimuthRadians = 0.0;
    double radius = 0.0;
    StrikeExtent strike;
    bool operator==(const CylinderState& o) const {
        return position == o.position && azimuth == o.azimuth &&
               azimuthRadians == o.azimuthRadians && radius == o.radius && strike == o.strike;
    }
};

struct PolygonPrismState {
    Point3D position;
    double azimuth = 0.0;
    double azimuthRadians = 0.0;
    std::vector<Point3D> vertices;
    StrikeExtent strike;
    bool operator==(const PolygonPrismState& o) const {
        return position == o.position && azimuth == o.azimuth &&
               azimuthRadians == o.azimuthRadians && vertices == o.vertices && strike == o.strike;
    }
};

struct CloudState {
    Point3D position;
    double pointMass = 0.0;
    QString source;
    int sourceUnit = 0;
    std::shared_ptr<const std::vector<Point3D>> points;
    bool operator==(const CloudState& o) const {
        return position == o.position && pointMass == o.pointMass && source == o.source &&
               sourceUnit == o.sourceUnit && points == o.points;
    }
};

struct MassItemState {
    QString name;
    double density = 0.0;
    Magnetization magnetization;
    bool active = true;
    bool visible = true;
    QColor color;
    std::variant<SphereState, CylinderState, PolygonPrismState, CloudState> kind;

    bool operator==(const MassItemState& o) const {
        return name == o.name && density == o.density && magnetization == o.magnetization &&
               active == o.active && visible == o.visible && color == o.color && kind == o.kind;
    }
    bool operator!=(const MassItemState& o) const { return !(*this == o); }
};
