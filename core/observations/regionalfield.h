// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QString>

#include <array>
#include <cstddef>
#include <vector>

// The smooth background a survey sits on besides the bodies: a polynomial trend in map
// coordinates added to every modeled value, on top of the constant offset. Its coordinates
// are taken about the centroid of the stations, so the constant stays the offset and the
// coefficients do not trade against it. Degree 0 is the constant alone.
struct RegionalField {
    static constexpr int maximumDegree = 2;

    int degree = 0;
    // After the constant: x, y, then x^2, xy, y^2; SI per metre and per square metre.
    std::vector<double> coefficients;

    // How many coefficients follow the constant: 0, 2 or 5.
    static int termCount(int degree);
    int termCount() const { return termCount(degree); }
    // Term k (0 x, 1 y, 2 x^2, 3 xy, 4 y^2) at (dx, dy) metres from the centroid.
    static double term(int k, double dx, double dy);
    // The name a fit reports term k by: "regional x", ..., "regional yy".
    static QString termName(int k);
    // The degree's name in the offset dialog: "Constant", "Plane", "Quadratic".
    static QString degreeName(int degree);

    // Keeps the coefficients the new degree shares with the old one, the others 0.
    void setDegree(int newDegree);
    // The trend (without the constant) at (dx, dy); a missing coefficient counts 0.
    double valueAt(double dx, double dy) const;
    bool isConstant() const { return degree == 0; }

    bool operator==(const RegionalField& o) const {
        return degree == o.degree && coefficients == o.coefficients;
    }
    bool operator!=(const RegionalField& o) const { return !(*this == o); }
};

// One regional per measured field: a gravity trend has nothing to say about a magnetic one.
class RegionalFields {
public:
    const RegionalField& of(FieldKind kind) const { return fields[index(kind)]; }
    RegionalField& of(FieldKind kind) { return fields[index(kind)]; }

    bool operator==(const RegionalFields& o) const { return fields == o.fields; }
    bool operator!=(const RegionalFields& o) const { return !(*this == o); }

    // The word a project file names a field by ("gravity", "gradient", "magnetic"), and back.
    static QString fieldName(FieldKind kind);
    static bool fieldFromName(const QString& name, FieldKind& kind);

private:
    static std::size_t index(FieldKind kind) { return static_cast<std::size_t>(kind); }
    std::array<RegionalField, 3> fields;
};

// Where a regional's coordinates start: the mean map position of the stations.
struct MapCentroid {
    double x = 0.0;
    double y = 0.0;
};
