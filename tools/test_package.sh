#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: tools/test_package.sh BUILD_DIR VERSION
#
# Builds the Debian package from a finished build, installs it on this machine with apt-get,
# checks what a user gets (programs, version, example, manual pages, desktop files), runs the
# batch tool on the shipped example, and removes the package again. Needs root; reports as
# skipped (exit 77) when it cannot run, and leaves an already installed tellurix alone.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
version=$2

skip() {
    echo "SKIPPED: $*"
    exit 77
}
failures=0
check() {
    description=$1
    shift
    if "$@" >/dev/null 2>&1; then
        echo "ok:   $description"
    else
        echo "FAIL: $description"
        failures=$((failures + 1))
    fi
}

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in apt-get dpkg dpkg-deb dpkg-shlibdeps cpack flock; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (tools/setup.sh)"
done

# Two test runs on one machine would install and remove each other's package.
exec 9>"${TMPDIR:-/tmp}/tellurix-package-test.lock"
flock -w 900 9 || skip "another package test held the lock for 15 minutes"
if dpkg-query -W -f='${Status}' tellurix 2>/dev/null | grep -q "ok installed"; then
    skip "a tellurix package is installed already; remove it to run this test"
fi

work=$(mktemp -d)
chmod 755 "$work" # apt's download user reads the local package from here
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 tellurix \
            >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

echo "== building the package"
if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G DEB"
    exit 1
fi
deb="$work/tellurix_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls "$work"
    echo "FAIL: no package named $(basename "$deb")"
    exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
check "package version is $version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "dependencies worked out from the libraries" \
    sh -c "echo '$depends' | grep -q libc6 && echo '$depends' | grep -q libqt5widgets5"

echo "== installing"
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    echo "FAIL: apt-get install $(basename "$deb")"
    exit 1
fi
installed=yes

examples=/usr/share/tellurix/examples
for file in $(grep -v '^#' "$source/packaging/installed-files.txt"); do
    check "/usr/$file is installed" test -f "/usr/$file"
done
for file in /usr/bin/tellurix /usr/bin/tellurix-batch; do
    check "$file is runnable" test -x "$file"
done
check "tellurix --version says $version" \
    sh -c "test \"\$(/usr/bin/tellurix --version)\" = 'tellurix $version'"
check "tellurix-batch --version says $version" \
    sh -c "test \"\$(/usr/bin/tellurix-batch --version)\" = 'tellurix-batch $version'"
if command -v man >/dev/null 2>&1; then
    check "man finds tellurix-batch(1)" man -w tellurix-batch
fi
if [ -f /usr/share/mime/globs2 ]; then
    check "the MIME database knows *.gravproj" \
        grep -q "application/x-tellurix-project:\*\.gravproj" /usr/share/mime/globs2
fi

echo "== tellurix-batch on the shipped example"
# From another folder: the project finds its station and point files beside itself.
cd /
# The gravity line is the example's first set; the magnetic line follows it.
/usr/bin/tellurix-batch --set 0 "$examples/basin.gravproj" >"$work/results.txt" 2>"$work/log.txt"
check "tellurix-batch exits with 0" test $? -eq 0
# A set goes by the name the project gives it.
setName=$(awk -F '\t' '$1 == "ObservationSet" { print $2; exit }' "$examples/basin.gravproj")
stations=$(tail -n +2 "$examples/basin-line.txt" | grep -c .)
measured=$(tail -n +2 "$examples/basin-line.txt" | awk -F '\t' 'NF == 4 && $4 != -999999' | wc -l)
check "results of $setName, one line per station" sh -c "
    test \"\$(head -n 1 '$work/results.txt')\" = 'Gravity results for \"$setName\"' &&
    test \$(wc -l <'$work/results.txt') -eq $((stations + 5))"
check "every station has five numeric columns and a modeled value" awk -F '\t' '
    NR > 5 && (NF != 5 || $5 == -999999 || $5 !~ /^-?[0-9.e+-]+$/) { bad = 1 }
    END { exit bad }' "$work/results.txt"
check "the reader found the point file of the sulphide lens" \
    sh -c "! grep -qi 'could not' '$work/log.txt'"
check "the installed tool writes what the built one writes" \
    sh -c "'$build/tools/tellurix-batch' --set 0 '$examples/basin.gravproj' 2>/dev/null |
           cmp -s - '$work/results.txt'"
/usr/bin/tellurix-batch --stats "$examples/basin.gravproj" >"$work/stats.txt" 2>/dev/null
check "tellurix-batch --stats counts the set's $measured measured stations" \
    grep -qF "$setName	$measured	" "$work/stats.txt"

echo "== the Python module on the shipped example"
# Debian's interpreter finds the module in its dist-packages, from any folder.
check "python3 imports the installed tellurix" sh -c "cd / && /usr/bin/python3 -c '
import sys, tellurix
sys.exit(not tellurix.__file__.startswith(\"/usr/lib/python3/dist-packages/\"))'"
check "tellurix.read_project models every station of $setName" sh -c "cd / && /usr/bin/python3 -c '
import sys, numpy, tellurix
modeled = tellurix.read_project(\"$examples/basin.gravproj\").sets[0].modeled()
sys.exit(not (len(modeled) == $stations and numpy.isfinite(modeled).all()))'"

echo "== removing"
if DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 tellurix \
    >"$work/apt.log" 2>&1; then
    installed=no
else
    cat "$work/apt.log"
fi
check "package removed" sh -c "! dpkg-query -W -f='\${Status}' tellurix 2>/dev/null |
                                grep -q 'ok installed'"
check "programs gone" sh -c "test ! -e /usr/bin/tellurix && test ! -e /usr/bin/tellurix-batch"
check "examples gone" test ! -e "$examples"
check "Python module gone" test ! -e /usr/lib/python3/dist-packages/tellurix

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package tellurix $version installs, runs and removes cleanly"
