#!/usr/bin/env bash
# Builds the Debian package: build-package/quorvane_<version>_<arch>.deb (or in $QV_PACKAGE_BUILD_DIR), a build
# that leaves updates to the package manager (QV_SELF_UPDATE=OFF). Prints the package's path last.
#   sudo apt-get install ./build-package/quorvane_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_PACKAGE_BUILD_DIR:-$root/build-package}
jobs=${QV_JOBS:-$(nproc)}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SELF_UPDATE=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
# Only what the package holds: the tests are built and run in the ordinary build.
cmake --build "$build" -j "$jobs" --target qv_installed
rm -f "$build"/quorvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/quorvane_*.deb
