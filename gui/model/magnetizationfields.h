// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/magnetization.h"

class MagnetizationRows;
class MassItem;

// A body's magnetisation shown in and read back from the editor's magnetic rows.
void fillMagnetizationFields(const MagnetizationRows& rows, const Magnetization& shown);

// The fields as a magnetisation: each one the user changed as typed, the others as in
// `current`, to the bit. A cloud's volume per point is kept where the form has no such row.
Magnetization editedMagnetization(const MagnetizationRows& rows, const Magnetization& current);

// Gives `item` the edited magnetisation, and nothing at all when no field changed.
void writeMagnetizationFields(const MagnetizationRows& rows, MassItem& item);
