// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

#include <QString>

// The four display-unit selections: code 0 is SI, code 1 the alternative unit, anything
// else shows a generic label and converts nothing. The model itself always stays SI.

extern int distanceUnit; // 0 m, 1 ft
extern int gravityUnit;  // 0 m/s^2, 1 mGal
extern int densityUnit;  // 0 kg/m^3, 1 g/cm^3
extern int massUnit;     // 0 kg, 1 lb

void setDistanceUnit(int code);
void setGravityUnit(int code);
void setDensityUnit(int code);
void setMassUnit(int code);

double distanceToDisplay(double metres);
double distanceFromDisplay(double value);
double gravityToDisplay(double metresPerSecondSquared);
double gravityFromDisplay(double value);
double densityToDisplay(double kgPerCubicMetre);
double densityFromDisplay(double value);
double massToDisplay(double kg);
double massFromDisplay(double value);

QString distanceUnitLabel();
QString gravityUnitLabel();
QString densityUnitLabel();
QString massUnitLabel();

// A set's values as shown: gravity in the display gravity unit, the vertical gradient in
// Eötvös (1e-9 s^-2), the magnetic anomaly in nT (1e-9 T).
double fieldToDisplay(FieldKind kind, double si);
double fieldFromDisplay(FieldKind kind, double value);
QString fieldUnitLabel(FieldKind kind);
// "gravity", "gravity gradient", "magnetic": what a set measures, in words.
QString fieldName(FieldKind kind);
// The quantity's symbol as a profile's axis names it: "gz", "Tzz", "ΔT".
QString fieldSymbol(FieldKind kind);
// A value axis of that field: symbol and display unit, e.g. "gz (mGal)", "ΔT (nT)".
QString fieldAxisTitle(FieldKind kind);

// Switches the distance selection for the lifetime of the guard; the file readers use it so
// that numbers in a file's own unit convert through distanceFromDisplay.
class ScopedDistanceUnit {
public:
    explicit ScopedDistanceUnit(int code) : saved(distanceUnit) { distanceUnit = code; }
    ~ScopedDistanceUnit() { distanceUnit = saved; }
    ScopedDistanceUnit(const ScopedDistanceUnit&) = delete;
    ScopedDistanceUnit& operator=(const ScopedDistanceUnit&) = delete;

private:
    int saved;
};

class ScopedGravityUnit {
public:
    explicit ScopedGravityUnit(int code) : saved(gravityUnit) { gravityUnit = code; }
    ~ScopedGravityUnit() { gravityUnit = saved; }
    ScopedGravityUnit(const ScopedGravityUnit&) = delete;
    ScopedGravityUnit& operator=(const ScopedGravityUnit&) = delete;

private:
    int saved;
};
