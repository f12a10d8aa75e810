#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Tellurix in build/ (Release by default).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build build
