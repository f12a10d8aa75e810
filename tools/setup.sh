#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs whatever Tellurix needs to build and test that is not on this Debian machine yet.
set -eu

PACKAGES="cmake ninja-build g++ qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5svg5 \
qt5-image-formats-plugins fonts-dejavu-core xvfb xauth imagemagick libbenchmark-dev \
dpkg-dev file appstream desktop-file-utils man-db libsleef-dev libtbb-dev libproj-dev \
proj-bin libeigen3-dev libceres-dev pybind11-dev python3-dev python3-numpy \
openmpi-bin libopenmpi-dev gmt poppler-utils"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
