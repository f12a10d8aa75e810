// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <optional>

// A number as the user types it: what C's strtod reads in the "C" locale ("8e2", "-1.5E-3",
// " 42 ", "0x1p3"), taken whole and only when finite. Whatever the user's locale, the point is
// the decimal separator, as in the project files.
std::optional<double> parseFiniteNumber(const QString& text);

// Whether `text` may still become a number as more is typed ("", "-", "1e", "2.5e-").
bool couldBecomeNumber(const QString& text);
