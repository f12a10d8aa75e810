// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Qt defines `slots` as a macro and Python's object.h names a struct member so: the Python
// headers are read with the macro out of the way, whatever Qt header came first.
#pragma push_macro("slots")
#undef slots
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#pragma pop_macro("slots")
