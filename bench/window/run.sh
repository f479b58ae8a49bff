#!/bin/sh
# SPDX-License-Identifier: MIT
# A run through the window against the same run on the command line: Remove (10 k remove lines) and Extract over
# the 10 M-address list of bench/run.py. Each round runs the command line and then the window (under Xvfb), and
# prints wall time, processor time (user + system) and peak memory of both; the window's line also gives the time
# from the click on Start to the run's end and how often its panels were repainted.
# Run from the checkout after `./build.sh build`. Usage: run.sh [ROUNDS] [DATA]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
rounds=${1:-3}
data=${2:-/tmp/quillmark-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ! -f "$data/list.txt" ] || [ ! -f "$data/remove10000.txt" ]; then
    echo "run.sh: no list.txt and remove10000.txt in $data: run bench/run.py --only \"remove 10000\" once first" >&2
    exit 1
fi
# The window needs a display: the whole script runs under one Xvfb, so that its start is not timed.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

g++ -std=c++20 -fPIC -O2 -I"$root/src" $(pkg-config --cflags Qt6Widgets) "$root/bench/window/tool_run.cpp" \
    "$build/src/tools/libquillmark_tools.a" "$build/src/services/libquillmark_services.a" \
    "$build/src/platform/libquillmark_platform.a" "$build/src/core/libquillmark_core.a" \
    $(pkg-config --libs Qt6Widgets) -ldivsufsort -ldivsufsort64 -ldl -lpthread -o "$work/tool_run"

# One run under /usr/bin/time: "wall cpu peak" (seconds, seconds, MB), the program's own output in $work/out.
timed() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.2f s wall, %.2f s processor, %d MB peak", $1, $2 + $3, $4 / 1024 }' "$work/time"
}

for tool in remove extract; do
    if [ "$tool" = remove ]; then
        cli="$build/bin/quillmark-cli remove $data/list.txt $data/remove10000.txt -o $work/cli.txt"
        win="$work/tool_run remove $data/list.txt $data/remove10000.txt $work/win.txt"
    else
        cli="$build/bin/quillmark-cli extract $data/list.txt -k .com -o $work/cli.txt"
        win="$work/tool_run extract $data/list.txt $work/win.txt .com"
    fi
    echo "$tool:"
    round=1
    while [ "$round" -le "$rounds" ]; do
        rm -f "$work/cli.txt" "$work/win.txt"
        # shellcheck disable=SC2086
        echo "  command line: $(timed $cli)"
        # shellcheck disable=SC2086
        echo "  window:       $(timed env QT_QPA_PLATFORM=xcb $win)"
        echo "                $(cat "$work/out")"
        cmp -s "$work/cli.txt" "$work/win.txt" || { echo "  the window's output differs from the command line's" >&2; exit 1; }
        round=$((round + 1))
    done
done
