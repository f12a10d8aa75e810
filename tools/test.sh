#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
./tools/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
