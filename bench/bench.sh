#!/usr/bin/env bash
# The speed of predicting meetings, from one run:
#   1. a whole meeting against its extraction alone (Google Benchmark, BM_PredictMeeting
#      and BM_ExtractMeetingArchive in one run, medians of 5): goal at most 2.0 times;
#   2. 100 generated meetings through one `zenk-cli predict`: time and peak memory
#      (maximum resident set, /usr/bin/time -v): goal at most 20 MB; -j 2 against -j 1
#      (goal at least 1.7 times faster), also less the time of starting the process, and
#      its peak memory (goal at most 30 MB);
#   3. 1,000 to 10,000 meetings through one `zenk-cli predict`: time per meeting stays
#      the same (time grows linearly) and peak memory stays flat; the same meetings with
#      -j 2, where the process's fixed costs no longer weigh on the speed-up.
# The 10,000 meetings are hard links to the 100 generated archives under new keys, so
# they cost no disk space beyond their reports (about 20 KB a meeting, removed after
# each step). The generated folder needs jlha (tools/make-sample.sh).
#
#   bench/bench.sh               builds in $BUILD_DIR (default build)
#   bench/bench.sh --quick       steps of 1,000 and 2,000 meetings only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# The build's packages, and time for the peak memory, installed when missing.
bash "$root/tools/deps.sh"
bash "$root/tools/deps.sh" time
steps="1000 2000 5000 10000"
if [ "${1:-}" = "--quick" ]; then
    steps="1000 2000"
elif [ $# -gt 0 ]; then
    echo "usage: bench/bench.sh [--quick]" >&2
    exit 2
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zenk-cli zenk_bench >/dev/null
cli=$build/cli/zenk-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- 1. A meeting against its extraction ---------------------------------------------
"$build/bench/zenk_bench" --benchmark_filter='^BM_(PredictMeeting|ExtractMeetingArchive)$' \
    --benchmark_repetitions=5 --benchmark_out="$work/meeting.json" \
    --benchmark_out_format=json >/dev/null 2>&1
python3 - "$work/meeting.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def median(name, field):
    for r in runs:
        if r.get("run_name") == name and r.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
            return r[field] * scale
    raise SystemExit("no median for " + name)
meeting_cpu, extract_cpu = median("BM_PredictMeeting", "cpu_time"), median("BM_ExtractMeetingArchive", "cpu_time")
meeting_real, extract_real = median("BM_PredictMeeting", "real_time"), median("BM_ExtractMeetingArchive", "real_time")
print(f"meeting {meeting_cpu:.3f} ms, extraction {extract_cpu:.3f} ms (CPU, medians of 5): "
      f"ratio {meeting_cpu / extract_cpu:.2f} (goal at most 2.0; wall clock {meeting_real / extract_real:.2f})")
PY

# ---- 2. 100 generated meetings ---------------------------------------------------------
bash "$root/tools/make-sample.sh" --big "$work/big" >/dev/null
app() {   # a fresh application folder with the tables and no archives
    rm -rf "$work/app"
    mkdir -p "$work/app/JraData" "$work/app/WFILE" "$work/app/KFILE"
    cp "$work/big/KIJUN.DAT" "$work/big/ZENK.DAT" "$work/big/KISYU.DAT" "$work/app/"
}
predict() {   # [JOBS] prints seconds and peak memory in MB of one zenk-cli predict
    /usr/bin/time -v -o "$work/time" "$cli" predict --app-folder "$work/app" --seed 1 -j "${1:-1}" >/dev/null 2>"$work/err" || {
        cat "$work/err" >&2
        exit 1
    }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i] }
                /Maximum resident set size/ { kb = $2 }
                END { printf "%.2f %.1f\n", s, kb / 1024 }' "$work/time"
}
app
cp "$work"/big/JraData/*.lzh "$work/app/JraData/"
read -r seconds mb < <(predict)
echo "100 meetings through one zenk-cli predict: ${seconds} s, peak memory ${mb} MB (goal at most 20 MB)"

# ---- -j 2 against -j 1 ----------------------------------------------------------------
# The same 100 meetings with -j 1 and -j 2, 7 runs of each taken in turn on fresh copies
# of the folder, and the medians: once here on the disk (every meeting's reports are
# synced to it) and once in memory (/dev/shm), where only the processors count. The clock
# is the shell's own ($EPOCHREALTIME): starting a `date` process around each run would add
# its own start-up, several milliseconds here, to every time.
ms_of() {   # COMMAND...: milliseconds the command took, its output dropped
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo $(((${end/[.,]/} - ${start/[.,]/}) / 1000))
}
elapsed_ms() {   # FOLDER JOBS: milliseconds of one run on a fresh copy of the folder
    rm -rf "$1/app" && cp -r "$work/app" "$1/app" && sync
    ms_of "$cli" predict --app-folder "$1/app" --seed 1 -j "$2"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for where in disk memory; do
    folder=$work/batch
    if [ "$where" = memory ]; then
        [ -d /dev/shm ] && [ -w /dev/shm ] || continue
        folder=$(mktemp -d /dev/shm/zenk-bench.XXXXXX)
    fi
    mkdir -p "$folder"
    : >"$work/j1" && : >"$work/j2" && : >"$work/start"
    for i in 1 2 3 4 5 6 7; do
        elapsed_ms "$folder" 1 >>"$work/j1"
        elapsed_ms "$folder" 2 >>"$work/j2"
        ms_of "$cli" --help >>"$work/start"   # starting and ending with nothing to do
    done
    rm -rf "$folder/app"
    [ "$where" = memory ] && rm -rf "$folder"
    one=$(median <"$work/j1")
    two=$(median <"$work/j2")
    start=$(median <"$work/start")
    # The spread of the seven pairs, each -j 1 run against the -j 2 run after it: on a
    # shared machine a single run moves by several milliseconds.
    spread=$(paste "$work/j1" "$work/j2" | awk '{ print $1 / $2 }' | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f to %.2f", v[1], v[NR] }')
    awk -v w="$where" -v a="$one" -v b="$two" -v s="$spread" 'BEGIN { printf "100 meetings (%s): -j 1 %d ms, -j 2 %d ms, speed-up %.2f (goal at least 1.7; pairs %s)\n", w, a, b, a / b, s }'
    # What the batch itself gains: the same medians less the time of starting and ending
    # the process, which -j 2 cannot halve (here mostly loading libarchive's libraries).
    awk -v a="$one" -v b="$two" -v p="$start" 'BEGIN { if (b > p) printf "    without starting the process (zenk-cli --help, %d ms): -j 1 %d ms, -j 2 %d ms, speed-up %.2f\n", p, a - p, b - p, (a - p) / (b - p) }'
done
read -r seconds mb < <(predict 2)
echo "100 meetings with -j 2: peak memory ${mb} MB (goal at most 30 MB)"

# ---- 3. 1,000 to 10,000 meetings -------------------------------------------------------
echo "meetings  seconds  ms/meeting  peak MB  |  -j 2 seconds  speed-up  peak MB"
for n in $steps; do
    app
    # Meeting i is generated archive i mod 100 under a key of its own, with the place
    # digit of its archive: 28 days, 12 months, years from 10 on.
    python3 - "$work/big/JraData" "$work/app/JraData" "$n" <<'PY'
import os, sys
src, dest, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
archives = sorted(f for f in os.listdir(src) if f.endswith(".lzh"))
for i in range(n):
    a = archives[i % len(archives)]
    key = "%02d%02d%02d%s" % (10 + i // 336, 1 + (i // 28) % 12, 1 + i % 28, a[6])
    os.link(os.path.join(src, a), os.path.join(dest, key + ".lzh"))
PY
    read -r seconds mb < <(predict)
    find "$work/app/WFILE" "$work/app/KFILE" -type f -delete   # -j 2 starts as -j 1 did
    read -r seconds2 mb2 < <(predict 2)
    awk -v n="$n" -v s="$seconds" -v m="$mb" -v s2="$seconds2" -v m2="$mb2" \
        'BEGIN { printf "%8d  %7.2f  %10.2f  %7.1f  |  %12.2f  %8.2f  %7.1f\n", n, s, s * 1000 / n, m, s2, s / s2, m2 }'
done
rm -rf "$work/app"
