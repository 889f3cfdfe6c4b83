#!/usr/bin/env bash
# Builds the fuzz targets (scripts/check-build.sh) and runs each for SECONDS (default 30) on a copy of its seed
# corpus in fuzz/corpus/<name>, two at a time. Prints one line per target and exits 1 when any target found
# something. Findings and logs stay in <build>/fuzz-findings/<time>/<name>/; the repository is never written.
# Exits 2 when the build fails. Environment: QV_CHECK_BUILD_DIR as for check-build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_CHECK_BUILD_DIR:-$root/build-check}
seconds=${1:-30}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: $0 [SECONDS]" >&2; exit 2; }

buildlog=$(mktemp)
if ! "$root/scripts/check-build.sh" --target fuzzers >"$buildlog" 2>&1; then
    cat "$buildlog" >&2
    rm -f "$buildlog"
    exit 2
fi
rm -f "$buildlog"

findings="$build/fuzz-findings/$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$findings"
work=$(mktemp -d "$build/fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs one target; its result line goes to $work/<name>.line.
run_one() {
    local name=$1 out="$findings/$1" corpus="$work/$1/corpus" tmp="$work/$1/tmp"
    mkdir -p "$out" "$corpus" "$tmp"
    [[ -d "$root/fuzz/corpus/$name" ]] && cp -R "$root/fuzz/corpus/$name/." "$corpus/"
    local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
                -artifact_prefix="$out/")
    [[ -f "$root/fuzz/$name.dict" ]] && args+=(-dict="$root/fuzz/$name.dict")
    local rc=0
    # The targets that write files (INI, zip) do so below TMPDIR.
    TMPDIR="$tmp" UBSAN_OPTIONS=print_stacktrace=1 "$build/bin/fuzz_$name" "${args[@]}" "$corpus" \
        >"$out/log" 2>&1 || rc=$?
    local execs rate
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log" | tail -n 1)
    local found
    found=$(cd "$out" && ls -1 | grep -E '^(crash|leak|timeout|oom)-' | paste -sd ' ' || true)
    [[ -z $found && $rc -ne 0 ]] && found="exit $rc (see $out/log)"
    printf '%-10s %10s execs %7s exec/s %6s corpus  findings: %s\n' "$name" "${execs:-?}" "${rate:-?}" \
        "$(find "$corpus" -type f | wc -l)" "${found:-0}" >"$work/$name.line"
}

names=()
for f in "$root"/fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    names+=("${n#fuzz_}")
done

running=0
for name in "${names[@]}"; do
    if ((running == 2)); then
        wait -n || true
        running=$((running - 1))
    fi
    run_one "$name" &
    running=$((running + 1))
done
wait

status=0
for name in "${names[@]}"; do
    cat "$work/$name.line"
    grep -q 'findings: 0$' "$work/$name.line" || status=1
done
echo "logs and findings: $findings"
exit $status
