#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s)
# from the seed corpus. Inputs that crash are left in build-fuzz/crashes/<reader>/.
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
./tools/setup.sh
if ! command -v clang++ >/dev/null 2>&1 || [ ! -d /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux ] && \
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends clang libclang-rt-14-dev
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTELLURIX_FUZZ=ON -DTELLURIX_BUILD_TESTS=OFF -DTELLURIX_BUILD_BENCH=OFF
cmake --build build-fuzz --target fuzz_observationfile fuzz_columnfile fuzz_pointfile fuzz_projectfile fuzz_vertexblock

status=0
for reader in observationfile columnfile pointfile projectfile vertexblock; do
    work="build-fuzz/corpus/$reader"
    crashes="build-fuzz/crashes/$reader"
    mkdir -p "$work" "$crashes"
    echo "== fuzz_$reader for ${SECONDS_EACH}s"
    if ! "build-fuzz/tests/fuzz/fuzz_$reader" "$work" "tests/fuzz/corpus/$reader" \
        -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$crashes/" -print_final_stats=1 2>"build-fuzz/fuzz_$reader.log"; then
        status=1
        echo "   crash: see build-fuzz/fuzz_$reader.log and $crashes/"
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/fuzz_$reader.log" || true
done
exit $status
