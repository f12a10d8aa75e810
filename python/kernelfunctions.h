// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "python/pybind.h"

// sphere_gz, cylinder_gz, prism_gz and cloud_gz: one body's effect at stations given as
// arrays, without a project.
void addKernelFunctions(pybind11::module_& module);
