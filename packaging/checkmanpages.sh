#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: checkmanpages.sh PAGE PROGRAM [PAGE PROGRAM]...
# Each manual page must render without a single groff or man warning, and must describe exactly
# the long options its program's --help lists: a new option without a page entry, or a page
# entry for an option that is gone, fails.
set -u
if ! command -v man >/dev/null 2>&1; then
    echo "man is not installed (tools/setup.sh)"
    exit 77
fi

status=0
while [ $# -ge 2 ]; do
    page=$1
    program=$2
    shift 2
    name=$(basename "$page")

    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$name: warnings while rendering:"
        echo "$warnings"
        status=1
    fi

    if ! help=$("$program" --help 2>&1); then
        echo "$name: $program --help failed"
        status=1
        continue
    fi
    programOptions=$(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    pageOptions=$(grep -oE '(\\-){2}[a-z]([a-z]|\\-)*' "$page" | sed 's/\\//g' | sort -u)
    for option in $programOptions; do
        if ! printf '%s\n' "$pageOptions" | grep -qx -- "$option"; then
            echo "$name: $option of $(basename "$program") --help is not described"
            status=1
        fi
    done
    for option in $pageOptions; do
        if ! printf '%s\n' "$programOptions" | grep -qx -- "$option"; then
            echo "$name: describes $option, which $(basename "$program") --help does not list"
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "manual pages render cleanly and match the programs' options"
exit $status
