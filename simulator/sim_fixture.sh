#!/bin/sh
# CTest fixture for quorvane-sim.
#   sim_fixture.sh start SIM_BINARY STATE_DIR  -- starts the simulator on a free port in the background and
#                                                writes STATE_DIR/port and STATE_DIR/pid
#   sim_fixture.sh stop STATE_DIR              -- ends that process (only that pid) and waits for it
set -u

alive() { # pid: running and not merely a zombie waiting for its new parent to reap it
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
    [ "$state" != "Z" ] && [ -n "$state" ]
}

wait_gone() { # pid, tenths of a second
    n=0
    while alive "$1" && [ "$n" -lt "$2" ]; do
        sleep 0.1
        n=$((n + 1))
    done
    ! alive "$1"
}

is_ours() { # pid: true when the pid still runs the simulator we started
    [ -r "/proc/$1/cmdline" ] && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q 'quorvane-sim'
}

stop_pid() {
    pid=$1
    if ! is_ours "$pid"; then
        return 0
    fi
    kill -TERM "$pid" 2>/dev/null
    if ! wait_gone "$pid" 150; then
        echo "quorvane-sim $pid did not end on SIGTERM; killing it" >&2
        kill -KILL "$pid" 2>/dev/null
        wait_gone "$pid" 50
    fi
}

case "${1:-}" in
start)
    sim=$2
    dir=$3
    mkdir -p "$dir"
    # A simulator left over from an interrupted run of this build tree goes first.
    if [ -f "$dir/pid" ]; then
        stop_pid "$(cat "$dir/pid")"
    fi
    rm -f "$dir/port" "$dir/pid" "$dir/out.log"
    : >"$dir/out.log"
    # Detached from CTest's pipes so that CTest does not wait for the background process.
    "$sim" --port 0 --sms-delay 200-400 </dev/null >"$dir/out.log" 2>"$dir/err.log" &
    pid=$!
    echo "$pid" >"$dir/pid"
    n=0
    while [ "$n" -lt 100 ]; do
        line=$(head -n 1 "$dir/out.log" 2>/dev/null)
        case "$line" in
        "listening on 127.0.0.1:"*)
            echo "${line#listening on 127.0.0.1:}" >"$dir/port"
            echo "quorvane-sim pid $pid port $(cat "$dir/port")"
            exit 0
            ;;
        esac
        if ! alive "$pid"; then
            echo "quorvane-sim ended at start:" >&2
            cat "$dir/err.log" >&2
            exit 1
        fi
        sleep 0.1
        n=$((n + 1))
    done
    echo "quorvane-sim did not report its port in time" >&2
    stop_pid "$pid"
    exit 1
    ;;
stop)
    dir=$2
    if [ -f "$dir/pid" ]; then
        stop_pid "$(cat "$dir/pid")"
        rm -f "$dir/pid" "$dir/port"
    fi
    exit 0
    ;;
*)
    echo "usage: $0 start SIM_BINARY STATE_DIR | stop STATE_DIR" >&2
    exit 2
    ;;
esac
