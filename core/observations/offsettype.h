// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How the gravity offset added to every modeled value is found; the numbers are stored
// in project files.
enum Offsettype { manual = 0, anchor = 1, bestfit = 2 };

// Marks a station without an empirical value; compared by exact equality, never converted.
constexpr double NODATA_VALUE = -999999.0;
