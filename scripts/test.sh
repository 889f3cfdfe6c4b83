#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the tests (unit, ui, e2e against quorvane-sim,
# the simulator's own), then the Debian package built, installed, started and removed again
# (scripts/check-package.sh; QV_PACKAGE_CHECK=0 leaves it out), then the same tests in the sanitized build
# (scripts/sanitize.sh), then every fuzz target for QV_FUZZ_SECONDS (default 30) on its corpus
# (scripts/fuzz.sh). QV_QUICK=1 runs the first step only. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "${QV_JOBS:-$(nproc)}" "$@"
[ "${QV_QUICK:-0}" = 1 ] && exit 0

if [ "${QV_PACKAGE_CHECK:-1}" != 0 ]; then
    echo "== the package, installed"
    "$root/scripts/check-package.sh"
fi

echo "== the tests again, sanitized (AddressSanitizer, UndefinedBehaviorSanitizer)"
"$root/scripts/sanitize.sh" "$@"
echo "== fuzzing"
"$root/scripts/fuzz.sh" "${QV_FUZZ_SECONDS:-30}"
