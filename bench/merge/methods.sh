#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How the ways of copying a file compare, for merge's copy: read/write in blocks, copy_file_range and sendfile,
# at 128 KiB and 1 MiB a call, next to cat, on the folders given (one ext4, one tmpfs), for a list and for a
# file of ten copies of it. The input is read once before it is timed (from the page cache, like a list just
# written); every output is deleted as soon as it is timed. Prints one line per way and size: the median seconds
# of ROUNDS runs and the rate in MB/s.
#
#   bench/merge/methods.sh LIST ROUNDS FOLDER...      e.g. /tmp/quillmark-bench/list.txt 3 /tmp/x /dev/shm/x
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list="$1"; rounds="$2"; shift 2
tool="$(mktemp -d)/copy_methods"
g++ -O2 -std=c++20 -o "$tool" "$here/copy_methods.cpp"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for folder in "$@"; do
    mkdir -p "$folder"
    kind=$(df -T "$folder" | awk 'NR == 2 { print $2 }')
    for copies in 1 10; do
        input="$folder/input-$copies.txt"
        for ((i = 0; i < copies; i++)); do cat "$list"; done > "$input"
        cat "$input" > /dev/null
        bytes=$(stat -c %s "$input")
        for way in cat read:131072 read:1048576 copy_file_range:131072 copy_file_range:1048576 \
            sendfile:131072 sendfile:1048576; do
            times=()
            for ((r = 0; r < rounds; r++)); do
                rm -f "$folder/out"
                if [ "$way" = cat ]; then
                    start=$(date +%s.%N); cat "$input" > "$folder/out"; end=$(date +%s.%N)
                    times+=("$(echo "$end - $start" | bc)")
                else
                    times+=("$("$tool" "${way%%:*}" "$input" "$folder/out" "${way##*:}" | awk '{ print $4 }')")
                fi
                cmp -s "$input" "$folder/out" || { echo "FAIL: $way copy differs" >&2; exit 1; }
            done
            rm -f "$folder/out"
            seconds=$(printf '%s\n' "${times[@]}" | median)
            printf '%-6s %11d bytes  %-24s %7.3f s  %7.0f MB/s\n' "$kind" "$bytes" "$way" "$seconds" \
                "$(echo "$bytes / $seconds / 1000000" | bc -l)"
        done
        rm -f "$input"
    done
done
rm -rf "$(dirname "$tool")"
