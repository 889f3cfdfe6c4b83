#!/usr/bin/env bash
# Runs the command-line example of README.md as written (only the program folder is swapped for the build's, and
# the simulator's port for one it picks itself), in temporary HOME and XDG folders, and checks that it printed a
# code.
set -euo pipefail
readme=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config no_proxy='*' http_proxy='' HTTP_PROXY=''
unset QUORVANE_PASSWORD

# The shell block between the markers.
example=$(sed -n '/<!-- cli-example -->/,/<!-- \/cli-example -->/p' "$readme" | sed -n '/^```sh$/,/^```$/p' | sed '1d;$d')
[ -n "$example" ] || { echo "no example in $readme"; exit 1; }
example=${example//build\/bin/$bin}
# The simulator picks a free port itself (--port 0) and says which; the example's "sleep 1" waits for that line
# in place of a fixed time, and the example's 8080 becomes that port. Nothing else of the text changes.
example=$(sed -e 's|--port 8080 \(.*\)&|--port 0 \1 >"$QV_SIM_OUT" \&|' \
              -e 's|^sleep 1 |until grep -q listening "$QV_SIM_OUT" 2>/dev/null; do sleep 0.05; done; port=$(sed -n "s/.*127.0.0.1:\\([0-9]*\\).*/\\1/p" "$QV_SIM_OUT") |' \
              -e 's|127\.0\.0\.1:8080|127.0.0.1:$port|g' <<<"$example")
grep -q -- '--port 0' <<<"$example" || { echo "the example's simulator line was not found"; exit 1; }
export QV_SIM_OUT=$work/sim.out

cd "$work"
# Whatever happens, the simulator the example starts is ended by its id.
set +e
output=$(bash -e -c "trap 'kill \$(jobs -p) 2>/dev/null' EXIT
$example" 2>&1)
status=$?
set -e
printf '%s\n' "$output"
[ "$status" -eq 0 ] || { echo "the example failed with $status"; exit 1; }
grep -Eq '^[0-9]{4,8}$' <<<"$output" || { echo "the example printed no code"; exit 1; }
echo "README example: ok"
