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
mkdir -p "$build/run"
# Each run has a simulator database of its own, starting from the demo data; two runs never share one.
state=$(mktemp -d "$build/run/run.XXXXXX")

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$state"
}
trap cleanup EXIT INT TERM

coproc SIM { exec "$sim" --port 0 --db "$state/sim.db"; }
sim_pid=$SIM_PID
pids+=("$sim_pid")
if ! read -r first <&"${SIM[0]}"; then
  echo "quorvane-sim did not start." >&2
  exit 1
fi
port=${first##*:}
echo "quorvane-sim: $first, database $state/sim.db (demo account demo001 / demo123456)"
printf '[program]\r\nhosts=127.0.0.1:%s\r\n' "$port" >"$bin/quorvane.ini"

# Says so when the simulator goes away while the client runs: every call of the client fails from then on.
(
  while kill -0 "$sim_pid" 2>/dev/null; do sleep 1; done
  echo "quorvane-sim (pid $sim_pid) has ended: the client's calls fail until this script is run again." >&2
) &
pids+=("$!")

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  # Xvfb picks a free display itself and tells its number; a display in use is never taken over.
  displayfile="$state/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
  if [ ! -s "$displayfile" ]; then
    echo "Xvfb did not start a virtual display." >&2
    exit 1
  fi
  export DISPLAY=":$(tr -dc 0-9 <"$displayfile")"
  # A light window manager gives the dialogs title bars to move and close them by mouse.
  openbox >/dev/null 2>&1 &
  pids+=("$!")
  trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
  pids+=("$!")
  echo "No display found: the client runs on the virtual display $DISPLAY (Xvfb, window manager openbox)."
  echo "  Look at it with:  DISPLAY=$DISPLAY import -window root shot.png   (then open shot.png)"
  echo "  Or attach a VNC server:  x11vnc -display $DISPLAY   (apt-get install x11vnc)"
fi

cd "$bin"
# In the background, so that a signal to this script also ends the client and the helpers above.
./Quorvane &
pids+=("$!")
wait "$!"
