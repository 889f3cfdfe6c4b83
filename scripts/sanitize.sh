#!/usr/bin/env bash
# Builds the checked build (scripts/check-build.sh: clang, Debug, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs the unit, ui, e2e and simulator tests in it. Any sanitizer report fails its test.
# Extra arguments go to ctest (e.g. -L unit, -R tst_Poster).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_CHECK_BUILD_DIR:-$root/build-check}
supp=$root/scripts/sanitizers
"$root/scripts/check-build.sh"

export QT_QPA_PLATFORM=offscreen
# Leaks are reported at exit (LeakSanitizer is part of AddressSanitizer); the suppressions name Qt's and the
# system's own allocations only, each with its reason in the file.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}
export UBSAN_OPTIONS=suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}
# Sanitized code runs a few times slower: the tests that watch the window's responsiveness allow more.
export QV_STALL_LIMIT_MS=${QV_STALL_LIMIT_MS:-1000}
ctest --test-dir "$build" --output-on-failure -j "${QV_JOBS:-$(nproc)}" "$@"
