#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Retakes the pictures in doc/screenshots: every window in a real X server (Xvfb) under a window manager (openbox),
# title bars included, at scale factor 1 (doc/screenshots) and 2 (doc/screenshots/scale2), and the Remove window
# under a dark colour scheme (doc/screenshots/frmRemove-dark.png).
# Needs a build (./build.sh build) and the packages xvfb and openbox.
# The sample lists are written into QUILLMARK_EXAMPLES (by default /home/ann/lists, so that the pictures show
# example paths), and the program runs with their parent folder as its home; a folder this script makes for them is
# removed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target quillmark_screenshots

examples="${QUILLMARK_EXAMPLES:-/home/ann/lists}"
# The documents folder (where Split writes) is the one beside the examples: /home/ann/Documents by default.
home="$(dirname "$examples")"
made=""
if [ ! -e "$home" ]; then
    made="$home"
elif [ ! -e "$examples" ]; then
    made="$examples"
fi
mkdir -p "$examples"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp &
server=$!
cleanup() {
    [ -n "${manager:-}" ] && kill "$manager" 2>/dev/null || true
    kill "$server" 2>/dev/null || true
    [ -n "$made" ] && rm -rf -- "$made"
}
trap cleanup EXIT
for _ in $(seq 50); do
    DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
DISPLAY="$display" openbox &
manager=$!
sleep 1

for scale in 1 2; do
    out=doc/screenshots
    [ "$scale" = 2 ] && out=doc/screenshots/scale2
    DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        ./build/bin/quillmark_screenshots "$out" "$examples"
done
DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    ./build/bin/quillmark_screenshots --dark doc/screenshots "$examples"
