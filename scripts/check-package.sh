#!/usr/bin/env bash
# The package as a user gets it: builds it (scripts/package.sh), installs it with apt, validates its desktop
# entry, metainfo and icons, starts the installed client offscreen against quorvane-sim in a fresh HOME and
# checks that logging in saved client.cfg in $XDG_CONFIG_HOME/quorvane (and nothing under /usr), then starts a
# portable copy and checks that it kept client.cfg beside itself; removes the package again at the end.
# Needs root or sudo (apt). Run by scripts/test.sh; the ordinary build (build/) provides quorvane-sim.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_BUILD_DIR:-$root/build}
id=org.quorvane.Quorvane
appdir=/usr/lib/quorvane
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

work=$(mktemp -d)
sim_pid="" client_pid="" installed=0
cleanup() {
    [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null && wait "$client_pid" 2>/dev/null
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    if [ "$installed" = 1 ]; then
        echo "== removing the package"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq -o DPkg::Lock::Timeout=300 quorvane >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package check: $*" >&2; exit 1; }

echo "== building the package"
deb=$("$root/scripts/package.sh" | tail -n 1)
[ -f "$deb" ] || fail "no package built"

echo "== installing $(basename "$deb")"
if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q "install ok installed"; then
    fail "a quorvane package is installed already; remove it first"
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
installed=1

echo "== validating the desktop entry, the metainfo and the icons"
desktop-file-validate "/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
icon=$(sed -n 's/^Icon=//p' "/usr/share/applications/$id.desktop")
[ "$icon" = "$id" ] || fail "the desktop entry names the icon $icon"
for size in 16 22 24 32 48 64 128 256; do
    png=/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -f "$png" ] || fail "no $png"
    file "$png" 2>/dev/null | grep -q "$size x $size" || [ ! -x /usr/bin/file ] || fail "$png is not $size x $size"
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
exe=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")
[ -x "$(command -v "$exe")" ] || fail "the desktop entry starts $exe, which is not on the PATH"
# The plug-ins are found in the installation's own folder only; the package updates through apt alone.
if readelf -d "$appdir"/* 2>/dev/null | grep -Eq 'RPATH|RUNPATH'; then fail "an installed file carries an RPATH"; fi
[ ! -e "$appdir/update" ] || fail "the package holds the self-updater"

echo "== starting quorvane-sim"
"$build/bin/quorvane-sim" --port 0 --sms-delay 200-400 </dev/null >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
port=""
for _ in $(seq 100); do
    line=$(head -n 1 "$work/sim.out" 2>/dev/null || true)
    case "$line" in "listening on 127.0.0.1:"*) port=${line#listening on 127.0.0.1:}; break ;; esac
    kill -0 "$sim_pid" 2>/dev/null || fail "quorvane-sim ended: $(cat "$work/sim.err")"
    sleep 0.1
done
[ -n "$port" ] || fail "quorvane-sim reported no port"

# A fresh user: HOME and the XDG folders in the temporary folder, the client offscreen.
fresh_home() {
    export HOME=$work/$1 XDG_CONFIG_HOME=$work/$1/.config XDG_DATA_HOME=$work/$1/.local/share \
        XDG_CACHE_HOME=$work/$1/.cache XDG_RUNTIME_DIR=$work/$1/run
    mkdir -p "$HOME/Desktop" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    no_proxy='*' http_proxy='' https_proxy='' HTTP_PROXY='' HTTPS_PROXY=''
unset DBUS_SESSION_BUS_ADDRESS

# The demo account, remembered with automatic log-in: the client logs in by itself once the probe is done.
# The password is stored as the client stores it (DES under the default cipher key, in hexadecimal).
pwd_hex=$(printf 'demo123456\0\0\0\0\0\0' | openssl enc -des-ecb -nopad -K "$(printf mpzt8163 | xxd -p)" \
    -provider legacy -provider default | xxd -p | tr a-f A-F)
remembered() { # folder
    mkdir -p "$1"
    printf '[program]\nhosts=127.0.0.1:%s\n' "$port" >"$1/quorvane.ini"
    printf '[config]\r\nuser=demo001\r\nrepwd=1\r\npwd=%s\r\nautologin=1\r\n' "$pwd_hex" >"$1/client.cfg"
}
# Starts a client and waits until its log-in has written the settings into cfg; then ends it.
logs_in() { # program, client.cfg it must write
    "$1" </dev/null >"$work/client.out" 2>&1 &
    client_pid=$!
    for _ in $(seq 600); do
        grep -q '^codetime=' "$2" 2>/dev/null && break
        kill -0 "$client_pid" 2>/dev/null || { cat "$work/client.out" >&2; fail "$1 ended"; }
        sleep 0.1
    done
    kill "$client_pid" 2>/dev/null
    wait "$client_pid" 2>/dev/null || true
    client_pid=""
    grep -q '^codetime=' "$2" || { cat "$work/client.out" >&2; fail "$1 saved no settings in $2"; }
    grep -q '^first=1' "$2" || fail "$1 did not mark its first run in $2"
    # No sound server here: the sound is set up at the first code only, and quietly.
    ! grep -qi 'pulseaudio' "$work/client.out" || fail "$1 spoke of audio: $(cat "$work/client.out")"
}

echo "== the installed client"
fresh_home installed
cfg_dir=$XDG_CONFIG_HOME/quorvane
remembered "$cfg_dir"
logs_in /usr/bin/quorvane "$cfg_dir/client.cfg"
[ ! -e "$appdir/client.cfg" ] || fail "the installed client wrote client.cfg under /usr"
[ -z "$(ls -A "$HOME/Desktop")" ] || fail "the installed client put a shortcut on the desktop"

echo "== a portable copy"
fresh_home portable
cp -a "$appdir" "$work/Quorvane"
remembered "$work/Quorvane"
logs_in "$work/Quorvane/Quorvane" "$work/Quorvane/client.cfg"
[ ! -e "$XDG_CONFIG_HOME/quorvane" ] || fail "the portable copy wrote into $XDG_CONFIG_HOME/quorvane"
ls "$HOME/Desktop"/*.desktop >/dev/null 2>&1 || fail "the portable copy made no desktop shortcut on its first run"

echo "package check: ok"
