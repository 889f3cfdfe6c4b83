#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite (unit, ui, e2e against quorvane-sim).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "${QV_JOBS:-$(nproc)}" "$@"
