// SPDX-License-Identifier: GPL-3.0-or-later

#include "python/arrays.h"

#include "core/kernels/effectevaluation.h"
#include "python/pythonwarnings.h"

#include <string>

namespace py = pybind11;

// Accepts either a single row of shape (columns,) or rows of shape (N, columns). Because
// InputArray forces float64 in C order, row i starts at data + i * columns. For example, with
// columns 2, shape (2,) gives one point and shape (5, 2) gives five. Shape (0, 3) gives an empty
// vector.
std::vector<Point3D> rowsFrom(const InputArray& array, py::ssize_t columns, const char* what) {
    const bool oneRow = array.ndim() == 1 && array.shape(0) == columns;
    const bool rows = array.ndim() == 2 && array.shape(1) == columns;
    if (!oneRow && !rows)
        throw py::value_error(std::string(what) + " must be an array of shape (N, " +
                              std::to_string(columns) + ")");
    const py::ssize_t n = oneRow ? 1 : array.shape(0);
    const double* data = array.data();
    std::vector<Point3D> points;
    points.reserve(static_cast<size_t>(n));
    for (py::ssize_t i = 0; i < n; ++i) {
        const double* row = data + i * columns;
        // Two-column rows (a prism's corners) get z = 0, so the same Point3D carries across and up
        // in x and y.
        points.emplace_back(row[0], row[1], columns > 2 ? row[2] : 0.0);
    }
    return points;
}

Point3D pointFrom(const std::array<double, 3>& xyz) {
    return Point3D(xyz[0], xyz[1], xyz[2]);
}

py::array_t<double> arrayOf(const std::vector<double>& values) {
    py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

py::array_t<double> arrayOf(const std::vector<Point3D>& points, int columns) {
    py::array_t<double> array(
        {static_cast<py::ssize_t>(points.size()), static_cast<py::ssize_t>(columns)});
    double* out = array.mutable_data();
    for (const Point3D& p : points) {
        *out++ = p.x;
        *out++ = p.y;
        // With columns 2 the z of each point is dropped, so each row holds x and y only.
        if (columns > 2)
            *out++ = p.z;
    }
    return array;
}

py::array_t<double> gravityAt(const MassItem& item, const std::vector<Point3D>& stations) {
    // The capture must exist before the evaluation runs so that whatever it logs is collected.
    // Those messages become Python warnings only after the result array is built.
    LogCapture capture;
    const std::vector<double> effects = evaluateGravityEffects(item, stations);
    py::array_t<double> result = arrayOf(effects);
    issueWarnings(capture.take(), "TellurixWarning");
    return result;
}
