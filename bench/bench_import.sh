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
source "$(dirname "$0")/common.sh"
years=${YEARS:-5}

# 1. A daily pack after 20 weeks of others.
cp -r "$(synthetic_data 41 1 --packs)" "$work/weeks"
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
year=$(synthetic_data 104 2)
mkdir -p "$work/sed"
cp "$year"/SED*.txt "$work/sed/"
echo "$(cat "$work"/sed/*.txt | wc -l) results in a year of SED"
measure "a year of SED into an empty store" "$cli" import --app-folder "$work/y" "$work/sed"

# 3. Five years of results, then the tables alone.
five=$(synthetic_data $((104 * years)) 3)
"$cli" import --app-folder "$work/f" "$five" >/dev/null
echo "$(cat "$five"/SED*.txt | wc -l) results in $years years"
first=$(find "$five" -name "BAC*.txt" | sort | sed -n 1p)
measure "the tables made again from $years years" "$cli" import --app-folder "$work/f" --tables "$first"
"$cli" import --app-folder "$work/f" --tables "$first" | grep "所要時間"
