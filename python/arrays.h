// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/model/point3d.h"

#include "python/pybind.h"

#include <array>
#include <vector>

class MassItem;

// Any array-like of numbers, converted to float64 in C order on the way in.
using InputArray = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// Rows of `columns` numbers, shape (N, columns); a single row of shape (columns,) is one row.
// ValueError names `what` when the shape is another.
std::vector<Point3D> rowsFrom(const InputArray& array, pybind11::ssize_t columns, const char* what);
Point3D pointFrom(const std::array<double, 3>& xyz);

pybind11::array_t<double> arrayOf(const std::vector<double>& values);
// Shape (N, 3), or (N, 2) with x and y only (a prism's corners).
pybind11::array_t<double> arrayOf(const std::vector<Point3D>& points, int columns = 3);

// The body's vertical gravity effect in m/s^2 at the stations, through the same evaluation as
// the program's station sets; what it logs becomes warnings.
pybind11::array_t<double> gravityAt(const MassItem& item, const std::vector<Point3D>& stations);
