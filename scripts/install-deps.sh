#!/usr/bin/env bash
# Brings a Debian 12 machine everything Quorvane needs to build, run and test. Skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-translations-l10n libqt6svg6 qt6-multimedia-dev
  zlib1g-dev libminizip-dev libsodium-dev libssl-dev openssl
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev
  xvfb xauth openbox trayer fonts-wqy-microhei imagemagick procps curl perl jq
  dbus qt6-qpa-plugins dpkg-dev desktop-file-utils appstream file xxd
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
