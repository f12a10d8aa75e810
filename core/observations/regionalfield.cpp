// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/observations/regionalfield.h"

#include <algorithm>

// Degree 1 gives the two plane terms x and y, and degree 2 adds xx, xy and yy. Any degree above 2
// also yields 5, and degree 0 or less yields none.
int RegionalField::termCount(int degree) {
    return degree <= 0 ? 0 : degree == 1 ? 2 : 5;
}

// Term k is multiplied by coefficient k, so this order must match termName and the stored
// coefficients. Any other k contributes 0.
double RegionalField::term(int k, double dx, double dy) {
    switch (k) {
    case 0:
        return dx;
    case 1:
        return dy;
    case 2:
        return dx * dx;
    case 3:
        return dx * dy;
    case 4:
        return dy * dy;
    default:
        return 0.0;
    }
}

QString RegionalField::termName(int k) {
    static const char* const names[] = {"x", "y", "xx", "xy", "yy"};
    if (k < 0 || k >= 5)
        return QString();
    return QStringLiteral("regional ") + QLatin1String(names[k]);
}

QString RegionalField::degreeName(int degree) {
    switch (degree) {
    case 1:
        return QStringLiteral("Plane");
    case 2:
        return QStringLiteral("Quadratic");
    default:
        return QStringLiteral("Constant");
    }
}

// The degree is clamped to 0..maximumDegree. resize keeps the existing coefficients and fills new
// ones with 0, so going from quadratic down to plane keeps the x and y coefficients and drops the
// other three.
void RegionalField::setDegree(int newDegree) {
    degree = std::clamp(newDegree, 0, maximumDegree);
    coefficients.resize(static_cast<std::size_t>(termCount()), 0.0);
}

// The min guards against a coefficient vector shorter than the term count. For example, plane
// coefficients {2, -1} at dx = 3, dy = 4 give 6 - 4 = 2.
double RegionalField::valueAt(double dx, double dy) const {
    double sum = 0.0;
    const int terms = std::min(termCount(), static_cast<int>(coefficients.size()));
    for (int k = 0; k < terms; ++k)
        sum += coefficients[static_cast<std::size_t>(k)] * term(k, dx, dy);
    return sum;
}

QString RegionalFields::fieldName(FieldKind kind) {
    switch (kind) {
    case FieldKind::gravity:
        return QStringLiteral("gravity");
    case FieldKind::gradient:
        return QStringLiteral("gradient");
    case FieldKind::magnetic:
        return QStringLiteral("magnetic");
    }
    return QString();
}

// This is the inverse of fieldName. On a name that matches no field it returns false and leaves
// kind unchanged.
bool RegionalFields::fieldFromName(const QString& name, FieldKind& kind) {
    for (FieldKind k : {FieldKind::gravity, FieldKind::gradient, FieldKind::magnetic}) {
        if (name == fieldName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}
