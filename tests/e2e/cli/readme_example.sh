#!/usr/bin/env bash
# Runs the command-line example of README.md as written (only the program folder and the port are swapped for
# the build's and a free one), in temporary HOME and XDG folders, and checks that it printed a code.
set -euo pipefail
readme=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config no_proxy='*' http_proxy='' HTTP_PROXY=''
unset QUORVANE_PASSWORD

# A loopback port nobody answers on.
port=
for p in $(seq $((20000 + $$ % 20000)) $((20100 + $$ % 20000))); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[ -n "$port" ] || { echo "no free port"; exit 1; }

# The shell block between the markers.
example=$(sed -n '/<!-- cli-example -->/,/<!-- \/cli-example -->/p' "$readme" | sed -n '/^```sh$/,/^```$/p' | sed '1d;$d')
[ -n "$example" ] || { echo "no example in $readme"; exit 1; }
example=${example//build\/bin/$bin}
example=${example//8080/$port}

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
