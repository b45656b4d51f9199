#!/usr/bin/env bash
# The JRDB import, timed as a user meets it, with peak memory (GNU time). Data from
# tools/jrdbgen.py (synthetic: 3 racecourses × 12 races a day, two days a week).
#   1. A daily pack (3 racecourses, 36 races) into a store that already holds the
#      weeks before it: stored, its 3 archives written, the tables made again.
#      Goal: 0.3 s for the pack and its archives; 50 MB.
#   2. A year of SED (about 48,000 results) into an empty folder. Goal: 3 s; 50 MB.
#   3. The tables made again from five years of results (--tables on a file already
#      stored, so nothing else happens). Goal: 2 s; 50 MB.
# The first wall time is the best of 3 (the pack imported again into a copy each time).
#
#   bench/bench_import.sh        builds in $BUILD_DIR (default build); YEARS=5
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
years=${YEARS:-5}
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
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
    read -r wall kb <"$work/time"
    awk -v l="$label" -v w="$wall" -v k="$kb" 'BEGIN { printf "%-58s %6.2f s  %5.1f MB\n", l, w, k / 1024 }'
}

# 1. A daily pack after 20 weeks of others.
python3 "$root/tools/jrdbgen.py" --synthetic-days 41 --seed 1 --out "$work/weeks" --packs >/dev/null
last=$(find "$work/weeks" -name "*.zip" | sort | tail -n 1)
mv "$last" "$work/last.zip"
"$cli" import --app-folder "$work/app" "$work/weeks" >/dev/null
best=""
for _ in 1 2 3; do
    rm -rf "$work/copy" && cp -r "$work/app" "$work/copy"
    start=$EPOCHREALTIME
    "$cli" import --app-folder "$work/copy" "$work/last.zip" >/dev/null
    end=$EPOCHREALTIME
    ms=$(( (${end/[.,]/} - ${start/[.,]/}) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
rm -rf "$work/copy" && cp -r "$work/app" "$work/copy"
measure "daily pack, 36 races, archives and tables (best $best ms)" \
    "$cli" import --app-folder "$work/copy" "$work/last.zip"
rm -rf "$work/copy" && cp -r "$work/app" "$work/copy"
"$cli" import --app-folder "$work/copy" "$work/last.zip" | grep "所要時間"   # the steps' times

# 2. A year of results: 104 meeting days.
python3 "$root/tools/jrdbgen.py" --synthetic-days 104 --seed 2 --out "$work/year" >/dev/null
mkdir -p "$work/sed"
mv "$work"/year/SED*.txt "$work/sed/"
echo "$(cat "$work"/sed/*.txt | wc -l) results in a year of SED"
measure "a year of SED into an empty store" "$cli" import --app-folder "$work/y" "$work/sed"

# 3. Five years of results, then the tables alone.
python3 "$root/tools/jrdbgen.py" --synthetic-days $((104 * years)) --seed 3 --out "$work/five" >/dev/null
"$cli" import --app-folder "$work/f" "$work/five" >/dev/null
echo "$(cat "$work"/five/SED*.txt | wc -l) results in $years years"
first=$(find "$work/five" -name "BAC*.txt" | sort | sed -n 1p)
measure "the tables made again from $years years" "$cli" import --app-folder "$work/f" --tables "$first"
"$cli" import --app-folder "$work/f" --tables "$first" | grep "所要時間"
