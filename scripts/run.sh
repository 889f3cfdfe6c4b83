#!/usr/bin/env bash
# Installs what is missing, builds, starts quorvane-sim on a free loopback port, points the client at it and
# runs the client. Without a display it starts a virtual one (Xvfb) and says how to look at it.
set -euo pipefail

# --tls: the simulator serves TLS with a throwaway certificate made for this run, and the client trusts
# only its CA (named in the run's quorvane.ini) besides the system's store.
tls=0
for arg in "$@"; do
  case "$arg" in
    --tls) tls=1 ;;
    -h | --help)
      echo "usage: $0 [--tls]"
      exit 0
      ;;
    *)
      echo "$0: unknown option $arg (usage: $0 [--tls])" >&2
      exit 2
      ;;
  esac
done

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
trap cleanup EXIT
# A signal ends the script, and with it (through the EXIT trap) everything it started.
trap 'exit 130' INT
trap 'exit 143' TERM

sim_args=(--port 0 --db "$state/sim.db")
scheme=
ca_line=
if [ "$tls" -eq 1 ]; then
  # A CA of this run alone and a server certificate for 127.0.0.1 signed by it; the CA's key is gone
  # before the simulator starts, and the folder with the rest when the run ends.
  tlsdir="$state/tls"
  mkdir -m 700 "$tlsdir"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 7 \
    -subj "/O=Quorvane run/CN=Quorvane throwaway run CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$tlsdir/ca.key" -out "$tlsdir/ca.pem" 2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/O=Quorvane run/CN=127.0.0.1" \
    -keyout "$tlsdir/server.key" -out "$tlsdir/server.csr" 2>/dev/null
  printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' \
    >"$tlsdir/server.ext"
  openssl x509 -req -in "$tlsdir/server.csr" -CA "$tlsdir/ca.pem" -CAkey "$tlsdir/ca.key" -CAcreateserial \
    -days 7 -extfile "$tlsdir/server.ext" -out "$tlsdir/server.pem" 2>/dev/null
  rm -f "$tlsdir/ca.key" "$tlsdir/server.csr" "$tlsdir/ca.srl"
  sim_args+=(--tls-cert "$tlsdir/server.pem" --tls-key "$tlsdir/server.key")
  scheme=https://
  ca_line="caFile=$tlsdir/ca.pem"
fi

coproc SIM { exec "$sim" "${sim_args[@]}"; }
sim_pid=$SIM_PID
pids+=("$sim_pid")
if ! read -r first <&"${SIM[0]}"; then
  echo "quorvane-sim did not start." >&2
  exit 1
fi
port=${first##*:}
echo "quorvane-sim: $first, database $state/sim.db (demo account demo001 / demo123456)"
printf '[program]\r\nhosts=%s127.0.0.1:%s\r\n' "$scheme" "$port" >"$bin/quorvane.ini"
if [ -n "$ca_line" ]; then
  printf '%s\r\n' "$ca_line" >>"$bin/quorvane.ini"
  echo "TLS: the simulator serves https://127.0.0.1:$port with a throwaway certificate; the client trusts its CA ($tlsdir/ca.pem)."
fi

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
# The client runs in the background, so that a signal to this script also ends it and the helpers above. A
# client that ends abnormally takes nothing with it: the simulator, its database and the display stay for the
# next start of the client, and the user decides when they go.
run_client() {
  ./Quorvane &
  client_pid=$!
  pids+=("$client_pid")
  status=0
  wait "$client_pid" || status=$?
}
describe_end() {
  if [ "$1" -gt 128 ]; then
    local sig
    sig=$(kill -l "$(($1 - 128))" 2>/dev/null || echo "$(($1 - 128))")
    echo "signal SIG$sig ($(($1 - 128)))"
  else
    echo "exit status $1"
  fi
}
run_client
while [ "$status" -ne 0 ]; do
  echo >&2
  echo "The client (pid $client_pid) ended abnormally: $(describe_end "$status")." >&2
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "quorvane-sim has ended too; nothing is left to restart against." >&2
    exit "$status"
  fi
  echo "quorvane-sim keeps running on 127.0.0.1:$port with its database $state/sim.db${DISPLAY:+, display $DISPLAY}." >&2
  echo "  Start the client again by hand:  (cd '$bin' && ${DISPLAY:+DISPLAY=$DISPLAY }./Quorvane)" >&2
  if [ -t 0 ]; then
    echo "  Or press Enter here to start it again; Ctrl-C (or end of input) ends the simulator and the display." >&2
    if ! read -r _; then break; fi
    run_client
  else
    echo "  This script waits until it is ended (Ctrl-C or SIGTERM); that ends the simulator and the display." >&2
    wait "$sim_pid" || true
    break
  fi
done
