#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and starts Tellurix (with the example project unless a
# project is given).
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
./tools/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. To run Tellurix without a screen, use:"
    echo "    xvfb-run -a ./build/app/tellurix examples/basin.gravproj"
    exit 1
fi
if [ $# -eq 0 ]; then
    set -- examples/basin.gravproj
fi
exec ./build/app/tellurix "$@"
