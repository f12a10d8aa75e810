// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/model/displayunits.h"

// Process-wide selections, all starting at 0 (SI). The Scoped guards in the header swap
// distanceUnit and gravityUnit temporarily.
int distanceUnit = 0;
int gravityUnit = 0;
int densityUnit = 0;
int massUnit = 0;

// The setters only store the code. Values already shown are not converted.
void setDistanceUnit(int code) {
    distanceUnit = code;
}
void setGravityUnit(int code) {
    gravityUnit = code;
}
void setDensityUnit(int code) {
    densityUnit = code;
}
void setMassUnit(int code) {
    massUnit = code;
}

namespace {
// Each conversion is one multiplication, so the round trip differs only in the last digits
// where the two factors are not exact inverses (the pound).
double scaled(double value, int code, double factor) {
    // Any code other than 1 returns the value unchanged, including 0 and unknown codes.
    return code == 1 ? value * factor : value;
}

// Code 0 picks the SI label, code 1 the alternative, and any other code the generic text.
QString label(int code, const char* si, const char* alternative, const char* generic) {
    if (code == 0)
        return QString::fromLatin1(si);
    if (code == 1)
        return QString::fromLatin1(alternative);
    return QString::fromLatin1(generic);
}
} // namespace

double distanceToDisplay(double v) {
    // Feet per metre, so 100 m shows as about 328.08 ft. The reverse factor is metres per foot.
    return scaled(v, distanceUnit, 3.280839895013123);
}
double distanceFromDisplay(double v) {
    return scaled(v, distanceUnit, 0.3048);
}
double gravityToDisplay(double v) {
    // 1 m/s^2 is 1e5 mGal, so 1e-5 m/s^2 shows as 1 mGal.
    return scaled(v, gravityUnit, 100000.0);
}
double gravityFromDisplay(double v) {
    return scaled(v, gravityUnit, 0.00001);
}
double densityToDisplay(double v) {
    // 1000 kg/m^3 shows as 1 g/cm^3.
    return scaled(v, densityUnit, 0.001);
}
double densityFromDisplay(double v) {
    return scaled(v, densityUnit, 1000.0);
}
double massToDisplay(double v) {
    // Pounds per kilogram, and kilograms per pound for the reverse; the two are not exact
    // inverses.
    return scaled(v, massUnit, 2.2046226218488);
}
double massFromDisplay(double v) {
    return scaled(v, massUnit, 0.45359237);
}

QString distanceUnitLabel() {
    return label(distanceUnit, "m", "ft", "DISTANCE");
}
QString gravityUnitLabel() {
    return label(gravityUnit, "m/s^2", "mGal", "GRAV");
}
QString densityUnitLabel() {
    return label(densityUnit, "kg/m^3", "g/cm^3", "DENSITY");
}
QString massUnitLabel() {
    return label(massUnit, "kg", "lb", "mass");
}

double fieldToDisplay(FieldKind kind, double si) {
    // The gradient and magnetic kinds ignore the unit selections and always scale by 1e9. For
    // example, 2e-9 T shows as 2 nT, and 3e-9 s^-2 shows as 3 E.
    return kind == FieldKind::gravity ? gravityToDisplay(si) : si * 1e9;
}

double fieldFromDisplay(FieldKind kind, double value) {
    return kind == FieldKind::gravity ? gravityFromDisplay(value) : value * 1e-9;
}

QString fieldUnitLabel(FieldKind kind) {
    switch (kind) {
    case FieldKind::gravity:
        return gravityUnitLabel();
    case FieldKind::gradient:
        return QStringLiteral("E");
    case FieldKind::magnetic:
        return QStringLiteral("nT");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

QString fieldName(FieldKind kind) {
    switch (kind) {
    case FieldKind::gravity:
        return QStringLiteral("gravity");
    case FieldKind::gradient:
        return QStringLiteral("gravity gradient");
    case FieldKind::magnetic:
        return QStringLiteral("magnetic");
    }
    return QString();
}

QString fieldSymbol(FieldKind kind) {
    switch (kind) {
    case FieldKind::gravity:
        return QStringLiteral("gz");
    case FieldKind::gradient:
        return QStringLiteral("Tzz");
    case FieldKind::magnetic:
        return QStringLiteral("\u0394T");
    }
    return QString();
}

QString fieldAxisTitle(FieldKind kind) {
    // For the gradient kind this gives "Tzz (E)".
    return QStringLiteral("%1 (%2)").arg(fieldSymbol(kind), fieldUnitLabel(kind));
}
