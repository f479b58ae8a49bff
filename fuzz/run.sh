#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target (or those named) from its seed corpus, one after the other.
#   fuzz/run.sh SECONDS [TARGET...]        each target runs SECONDS of wall-clock time
#   fuzz/run.sh --cpu SECONDS [TARGET...]  each target runs until it has used SECONDS of CPU time, however busy
#                                          the machine is (for long campaigns run beside other work)
# Builds the "fuzz" preset first. Each target starts from its seeds: the hand-made and regression inputs in
# fuzz/corpus/NAME, and the minimised corpus of the past campaigns, kept as fuzz/corpus/campaign/NAME.tar.xz and
# unpacked into build-fuzz/campaign/NAME. New inputs found go to build-fuzz/corpus/NAME; a crash leaves its input in
# build-fuzz/artifacts/ and makes this script fail. Each target's full output is in build-fuzz/NAME.log, and the
# CPU seconds it used are printed and kept in build-fuzz/NAME.cpu.
set -euo pipefail
cd "$(dirname "$0")/.."
budget=wall
if [ "${1:-}" = "--cpu" ]; then
    budget=cpu
    shift
fi
seconds=${1:?usage: fuzz/run.sh [--cpu] SECONDS [TARGET...]}
shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
mkdir -p build-fuzz/artifacts
ticks=$(getconf CLK_TCK)

# CPU seconds used so far by process $1 (user + system), or nothing once it has gone.
cpuSeconds() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) } # the fields after the program's name, which may hold blanks
    read -r -a fields <<<"$stat"
    echo $(( (fields[11] + fields[12]) / ticks ))
}

# The campaign corpus of target $1, unpacked afresh whenever its archive changed; prints its folder.
campaignCorpus() {
    local archive=fuzz/corpus/campaign/$1.tar.xz folder=build-fuzz/campaign/$1
    if [ -f "$archive" ] && { [ ! -f "$folder.unpacked" ] || [ "$archive" -nt "$folder.unpacked" ]; }; then
        rm -rf "$folder"
        mkdir -p "$folder"
        tar -xJf "$archive" -C "$folder"
        touch "$folder.unpacked"
    fi
    mkdir -p "$folder"
    echo "$folder"
}

for target in "${targets[@]}"; do
    name=${target#fuzz_}
    work=build-fuzz/corpus/$name
    log=build-fuzz/$name.log
    mkdir -p "$work" "fuzz/corpus/$name"
    campaign=$(campaignCorpus "$name")
    echo "== $target for ${seconds}s ($budget), from $(find "fuzz/corpus/$name" -maxdepth 1 -type f | wc -l) seeds" \
        "and $(find "$campaign" -type f | wc -l) campaign inputs"
    limit=()
    [ "$budget" = wall ] && limit=(-max_total_time="$seconds")
    started=$(date +%s)
    ./build-fuzz/bin/"$target" "${limit[@]}" -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ \
        -timeout=20 -rss_limit_mb=4096 "$work" "fuzz/corpus/$name" "$campaign" >"$log" 2>&1 &
    pid=$!
    used=0
    stopped=no
    while kill -0 "$pid" 2>/dev/null; do
        now=$(cpuSeconds "$pid")
        [ -n "$now" ] && used=$now
        if [ "$budget" = cpu ] && [ "$used" -ge "$seconds" ]; then
            kill -INT "$pid" 2>/dev/null || true
            stopped=yes
            break
        fi
        sleep 1
    done
    status=0
    wait "$pid" || status=$?
    # libFuzzer leaves with 72 when interrupted: here that is the budget running out, not a finding.
    [ "$stopped" = yes ] && [ "$status" -eq 72 ] && status=0
    echo "$used" >"build-fuzz/$name.cpu"
    echo "cpu seconds: $used (wall $(( $(date +%s) - started )))"
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|check failed|SUMMARY)' "$log" || true
    if [ "$status" -ne 0 ]; then
        echo "$target failed (status $status); the end of its log:"
        tail -n 40 "$log"
        exit 1
    fi
done
