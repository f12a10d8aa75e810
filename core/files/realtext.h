// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// A real as C's printf("%.*g", significantDigits, value) writes it in the "C" locale: the exact
// binary value rounded half to even, a negative zero with its sign, whatever the user's locale.
// Project files have always been read by programs that print this way, so the same numbers
// must come out byte for byte.
QString realText(double value, int significantDigits);
