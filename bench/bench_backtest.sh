#!/usr/bin/env bash
# The backtest, timed as a user meets it, with peak memory (GNU time). Data from
# tools/jrdbgen.py (synthetic: 3 racecourses × 12 races a day, two days a week), imported
# into a store first (not timed; both kept under the build folder for the next run).
#   1. Every meeting of the store predicted with -j 2 from what was known before it, the
#      predictions kept. Goal: 20 s for about 35,000 races (DAYS=972: 2916 meetings).
#   2. The same period again: every prediction, and every race as it was run, read from
#      the store. Goal: 1 s.
#   3. One year of it (the last), from the store as in 2.
#   4. One meeting's chances (the last meeting), from what 1 kept. Goal: 0.3 s.
#   5. The last day's meetings as new ones: their kept predictions forgotten, predicted
#      again from the ten years before them (the months' fits kept). Goal: 1 s, 60 MB.
#
#   bench/bench_backtest.sh      builds in $BUILD_DIR (default build); DAYS=972
set -euo pipefail
source "$(dirname "$0")/common.sh"
days=${DAYS:-972}

# Forgets the kept predictions of the store's last day; prints the day (yyyymmdd).
forget_last_day() {
    python3 - "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
day = db.execute("SELECT max(date) FROM predictions").fetchone()[0]
db.execute("DELETE FROM predictions WHERE date = ?", (day,))
db.commit()
print(day)
PY
}

start=$EPOCHREALTIME
data=$(synthetic_data "$days" 4)
cached=$(imported_app "$data")
end=$EPOCHREALTIME
echo "$days meeting days generated and imported (or found in $(dirname "$data")) in" \
    "$(( (${end/[.,]/} - ${start/[.,]/}) / 1000000 )) s (not timed below)"
cp -r "$cached" "$work/app"

measure "backtest of $((days * 36)) races, -j 2, predicted and kept" \
    "$cli" backtest --app-folder "$work/app" --seed 1 -j 2
head -2 "$work/out"
measure "the same period again, from the store" \
    "$cli" backtest --app-folder "$work/app" --seed 1 -j 2
head -1 "$work/out"
last=$(ls "$data"/SED*.txt | tail -n 1 | sed 's/.*SED\(..\)\(....\).txt/\1/')
measure "its last year again (20$last), from the store" \
    "$cli" backtest --app-folder "$work/app" --seed 1 -j 2 --from "${last}0101"
head -1 "$work/out"
# 4. One meeting's chances (the last), its prediction and its month's fit kept by 1.
key=$("$cli" list --app-folder "$work/app" | grep -o '^  [0-9]\{7\}' | tail -n 1 | tr -d ' ')
measure "chances of one meeting ($key), from the store" \
    "$cli" chances --app-folder "$work/app" --seed 1 "$key"
head -1 "$work/out"
# 5. The last day's meetings predicted again, as after an import of a new week.
lastday=$(forget_last_day "$work/app/zenk.db")
measure "the last day ($lastday) predicted again, the rest kept" \
    "$cli" backtest --app-folder "$work/app" --seed 1 -j 2 --from "${lastday:2}" --to "${lastday:2}"
head -1 "$work/out"
