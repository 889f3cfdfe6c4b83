#!/bin/sh
# validate.sh DESKTOP_FILE METAINFO ICON_DIR "SIZES": the desktop's own checks of the launcher entry and the
# metainfo, and a PNG of the entry's icon at each size under ICON_DIR/<size>x<size>/apps.
set -eu
desktop=$1 metainfo=$2 icons=$3 sizes=$4
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for s in $sizes; do
    test -s "$icons/${s}x${s}/apps/$icon.png" || { echo "no ${s}x${s} icon for $icon"; exit 1; }
done
echo "desktop files: ok"
