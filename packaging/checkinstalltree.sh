#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: checkinstalltree.sh BUILD_DIR INSTALLED_FILES_LIST
# Installs the build into a scratch folder as the package would lay it out in /usr, then checks
# that every listed file is there and that the AppStream metadata agrees with the desktop entry
# and icon beside it. Needs no root, so it guards the install rules where the package test
# cannot run.
set -u
build=$1
list=$2
if ! command -v appstreamcli >/dev/null 2>&1; then
    echo "appstreamcli is not installed (tools/setup.sh)"
    exit 77
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if ! DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1; then
    cat "$stage.log"
    rm -f "$stage.log"
    echo "FAIL: cmake --install"
    exit 1
fi
rm -f "$stage.log"

status=0
for file in $(grep -v '^#' "$list"); do
    if [ ! -f "$stage/usr/$file" ]; then
        echo "FAIL: /usr/$file is not installed"
        status=1
    fi
done
for program in tellurix tellurix-batch; do
    [ -x "$stage/usr/bin/$program" ] || { echo "FAIL: /usr/bin/$program is not executable"; status=1; }
done
if ! ls "$stage"/usr/lib/python3/dist-packages/tellurix/_tellurix*.so >/dev/null 2>&1; then
    echo "FAIL: the compiled part of the Python module is not installed"
    status=1
fi
icon=$(sed -n 's/^Icon=//p' "$stage"/usr/share/applications/*.desktop)
if ! ls "$stage"/usr/share/icons/hicolor/*/apps/"$icon".* >/dev/null 2>&1; then
    echo "FAIL: the desktop entry's icon '$icon' is not installed"
    status=1
fi
if ! appstreamcli validate-tree --no-net --strict "$stage"; then
    echo "FAIL: appstreamcli validate-tree"
    status=1
fi
[ $status -eq 0 ] && echo "staged install holds every listed file and valid desktop metadata"
exit $status
