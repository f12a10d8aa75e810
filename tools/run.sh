#!/bin/sh
# Installs what is missing, builds and starts Tellurix with the example project.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
./tools/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. To run Tellurix without a screen, use:"
    echo "    xvfb-run -a ./build/app/tellurix"
    exit 1
fi
exec ./build/app/tellurix "$@"
