#!/usr/bin/env bash
# One `zenk-cli predict` over 100 generated meetings (tools/make-sample.sh --big), with
# every report written durably: each new report synced to the disk before it replaces
# the old one, the report folders synced after the renames. Best of 3 wall-clock times,
# first into empty report folders, then replacing the reports of the first run.
# Goal: 1 s each. Then the replacement alone (Google Benchmark, zenk_bench): on the disk,
# on the disk without the syncs, and in memory.
#
#   bench/bench_predict.sh       builds in $BUILD_DIR (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# The build's packages, installed when missing.
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zenk-cli zenk_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/tools/make-sample.sh" --big "$work/app" >/dev/null

best() {   # best of 3 runs of the prediction, in ms; $1 empties the report folders first
    local best="" start end ms
    for _ in 1 2 3; do
        if [ "$1" = fresh ]; then rm -f "$work"/app/WFILE/*.dat "$work"/app/KFILE/*.dab; fi
        start=$EPOCHREALTIME
        "$build/cli/zenk-cli" predict --app-folder "$work/app" --seed 1 >/dev/null
        end=$EPOCHREALTIME
        ms=$(( (${end/[.,]/} - ${start/[.,]/}) / 1000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}
meetings=$(ls "$work"/app/JraData/*.lzh | wc -l)
echo "$meetings meetings, one zenk-cli predict, new reports:       $(best fresh) ms (goal 1000 ms)"
echo "$meetings meetings, one zenk-cli predict, replacing reports: $(best replace) ms (goal 1000 ms)"

"$build/bench/zenk_bench" --benchmark_filter='ReplaceReports|PredictMeeting' --benchmark_min_time=0.5
