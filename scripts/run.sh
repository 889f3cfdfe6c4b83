#!/usr/bin/env bash
# Installs what is missing, builds, starts quorvane-sim on a free loopback port, points the client at it and
# runs the client. Without a display it starts a virtual one (Xvfb) and says how to look at it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --target Quorvane Pravik quorvane-sim

bin="$build/bin"
sim=$(find "$build" -type f -name quorvane-sim -perm -u+x | head -n 1)
state="$build/run"
mkdir -p "$state"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

# The simulator keeps its data between runs; delete build/run/sim.db to start from the demo data again.
coproc SIM { exec "$sim" --port 0 --db "$state/sim.db"; }
pids+=("$SIM_PID")
read -r first <&"${SIM[0]}"
port=${first##*:}
echo "quorvane-sim: $first (demo account demo001 / demo123456)"
printf '[program]\r\nhosts=127.0.0.1:%s\r\n' "$port" >"$bin/quorvane.ini"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=("$!")
  sleep 1
  trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
  pids+=("$!")
  echo "No display found: the client runs on the virtual display $DISPLAY."
  echo "  Look at it with:  DISPLAY=$DISPLAY import -window root shot.png   (then open shot.png)"
  echo "  Or attach a VNC server:  x11vnc -display $DISPLAY   (apt-get install x11vnc)"
fi

cd "$bin"
# In the background, so that a signal to this script also ends the client and the helpers above.
./Quorvane &
pids+=("$!")
wait "$!"
