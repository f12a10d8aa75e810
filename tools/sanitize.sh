#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The slow reliability run: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (with the long soak test), then every fuzzer for a bounded time.
set -eu
cd "$(dirname "$0")/.."
./tools/setup.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELLURIX_SANITIZE=ON \
    -DTELLURIX_BUILD_BENCH=OFF
cmake --build build-asan
cd build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS="suppressions=$(pwd)/../tools/lsan.supp:print_suppressions=0" \
TELLURIX_SOAK_STEPS="${TELLURIX_SOAK_STEPS:-20000}" QT_QPA_PLATFORM=offscreen \
    ctest --output-on-failure -j2
cd ..
./tools/fuzz.sh "${FUZZ_SECONDS:-60}"
