#!/usr/bin/env bash
# The backtest, timed as a user meets it, with peak memory (GNU time). Data from
# tools/jrdbgen.py (synthetic: 3 racecourses × 12 races a day, two days a week), imported
# into a store first (not timed).
#   1. Every meeting of the store predicted with -j 2 from what was known before it, the
#      predictions kept. Goal: 20 s for about 35,000 races (DAYS=972: 2916 meetings).
#   2. The same period again: every prediction read from the store. Goal: 1 s.
#
#   bench/bench_backtest.sh      builds in $BUILD_DIR (default build); DAYS=972
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
days=${DAYS:-972}
# The build's packages, and GNU time, installed when missing.
bash "$root/tools/deps.sh"
bash "$root/tools/deps.sh" time
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zenk-cli >/dev/null
cli="$build/cli/zenk-cli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {   # label, then the command: wall seconds and peak memory
    local label=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>&1 || true
    read -r wall kb <"$work/time"
    awk -v l="$label" -v w="$wall" -v k="$kb" 'BEGIN { printf "%-58s %6.2f s  %5.1f MB\n", l, w, k / 1024 }'
}

start=$EPOCHREALTIME
python3 "$root/tools/jrdbgen.py" --synthetic-days "$days" --seed 4 --out "$work/data" >/dev/null
"$cli" import --app-folder "$work/app" "$work/data" >/dev/null
end=$EPOCHREALTIME
echo "$days meeting days generated and imported in $(( (${end/[.,]/} - ${start/[.,]/}) / 1000000 )) s (not timed below)"

measure "backtest of $((days * 36)) races, -j 2, predicted and kept" \
    "$cli" backtest --app-folder "$work/app" --seed 1 -j 2
head -2 "$work/out"
measure "the same period again, from the stored predictions" \
    "$cli" backtest --app-folder "$work/app" --seed 1 -j 2
head -1 "$work/out"
