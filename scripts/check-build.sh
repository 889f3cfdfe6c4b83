#!/usr/bin/env bash
# Configures and builds the checked build into ./build-check (or $QV_CHECK_BUILD_DIR): clang, Debug,
# AddressSanitizer + UndefinedBehaviorSanitizer, libFuzzer coverage and the fuzz targets.
# Extra arguments go to the build (e.g. --target fuzzers).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_CHECK_BUILD_DIR:-$root/build-check}
jobs=${QV_JOBS:-$(nproc)}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" "$@"
