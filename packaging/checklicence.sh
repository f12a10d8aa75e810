#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: checklicence.sh SOURCE_DIR
# The project is GPL-3.0-or-later: the LICENSE file holds that licence's text, the AppStream
# metadata, the Debian copyright file and the About box name it, and every source, build and
# script file carries the SPDX line that says so. A new file without the line fails here.
set -u
source=$1
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

head -n 2 "$source/LICENSE" | grep -q "GNU GENERAL PUBLIC LICENSE" &&
    head -n 2 "$source/LICENSE" | grep -q "Version 3" ||
    fail "LICENSE is not the GNU General Public License, version 3"
grep -q "<project_license>GPL-3.0-or-later</project_license>" \
    "$source"/resources/desktop/*.metainfo.xml.in ||
    fail "the AppStream metadata does not name GPL-3.0-or-later"
awk '/^Files: \*$/ { files = 1; next } files && /^License:/ { print $2; exit }' \
    "$source/packaging/copyright" | grep -qx "GPL-3+" ||
    fail "the Debian copyright file does not put Files: * under GPL-3+"
grep -q "GNU General Public License" "$source/gui/forms/infouiclass.cpp" ||
    fail "the About box does not name the GNU General Public License"

missing=$(find "$source" \( -name '.git' -o -name 'build*' -o -name '.cache' \) -prune -o \
    -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.py' -o -name '*.sh' \
    -o -name 'CMakeLists.txt' -o -name '*.cmake' \) \
    -exec grep -L "SPDX-License-Identifier: GPL-3.0-or-later" {} +)
if [ -n "$missing" ]; then
    echo "Files without the line \"SPDX-License-Identifier: GPL-3.0-or-later\":"
    echo "$missing" | sed "s|^$source/|  |"
    status=1
fi
[ $status -eq 0 ] && echo "the licence is stated alike everywhere"
exit $status
