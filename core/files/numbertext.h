// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

// A number as QString::number(value, 'g', significantDigits) writes it, into plain bytes and
// without allocating: tables of millions of values are written this way, byte for byte as the
// program has always written them. Unlike C's printf, that form rounds a value exactly half
// way between two candidates away from zero and writes a negative zero as "0".
//
// Writes at most numberTextCapacity bytes from `out` (no terminating zero) and returns the
// end. significantDigits from 1 to 17 (beyond 14 through QString itself).
constexpr std::size_t numberTextCapacity = 32;
char* writeNumberText(char* out, double value, int significantDigits);
