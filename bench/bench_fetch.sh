#!/usr/bin/env bash
# zenk-cli fetch, timed as a member meets it, against the member area stand-in of the
# tests (tests/fetch/jrdbserver.py on 127.0.0.1, HTTP Basic authentication) serving data
# of tools/jrdbgen.py, with no pause between requests; peak memory by GNU time.
#   1. One race day: its 4 daily packs (PACI, SED, HJC, KZA) fetched and imported into a
#      folder that holds the weeks before it, from an empty cache. Goal: 0.5 s.
#   2. Five yearly archives of about 50,000 results each (SED of five years) fetched and
#      imported into an empty folder. Goal: 8 s.
#   Peak memory of either: goal 100 MB (downloads are streamed to disk).
# The first wall time is the best of 3.
#
#   bench/bench_fetch.sh        builds in $BUILD_DIR (default build); YEARS=5
set -euo pipefail
source "$(dirname "$0")/common.sh"
years=${YEARS:-5}
cmake --build "$build" -j2 --target jrdb_member_area >/dev/null
layout="$build/tests/fetch/jrdb_member_area"

# The member area's stand-in, ended when this script ends (its standard input closes).
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
serve() {   # ROOT: starts the server on ROOT; sets $base
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    coproc SERVER { exec python3 "$root/tests/fetch/jrdbserver.py" --root "$1" --lifetime 3600; }
    server_pid=$SERVER_PID
    echo "bench:bench-password" >&"${SERVER[1]}"
    local word port
    read -r word port <&"${SERVER[0]}"
    [ "$word" = PORT ] || { echo "bench_fetch: the server did not start" >&2; exit 1; }
    base="http://127.0.0.1:$port/member/"
}
echo "bench-password" >"$work/password"

fetch() {   # CACHE APP ARGS...: zenk-cli fetch, the password on standard input
    local cache=$1 app=$2
    shift 2
    XDG_CACHE_HOME=$cache ZENK_FETCH_PAUSE_MS=0 \
        "$cli" fetch --base-url "$base" --user bench --password-stdin --app-folder "$app" "$@" <"$work/password"
}

# 1. One race day after five others.
days=$(synthetic_data 6 1)
"$layout" "$days" "$work/daily" --yearly none >"$work/dates"
serve "$work/daily"
first=$(sed -n 1p "$work/dates")
before=$(sed -n 5p "$work/dates")
last=$(sed -n 6p "$work/dates")
# (The warning that http:// carries the password unencrypted goes to /dev/null.)
fetch "$work/cache-weeks" "$work/app" --from "${first:2}" --to "${before:2}" >/dev/null 2>&1
best=""
for _ in 1 2 3; do
    rm -rf "$work/copy" "$work/cache" && cp -r "$work/app" "$work/copy"
    start=$EPOCHREALTIME
    fetch "$work/cache" "$work/copy" --from "${last:2}" --to "${last:2}" >"$work/day-out" 2>/dev/null
    end=$EPOCHREALTIME
    ms=$(( (${end/[.,]/} - ${start/[.,]/}) / 1000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
grep "ダウンロード:" "$work/day-out"
rm -rf "$work/copy" "$work/cache" && cp -r "$work/app" "$work/copy"
measure "one race day, 4 daily packs fetched and imported (best $best ms)" \
    env XDG_CACHE_HOME="$work/cache" ZENK_FETCH_PAUSE_MS=0 \
    "$cli" fetch --base-url "$base" --user bench --password-stdin --app-folder "$work/copy" \
    --from "${last:2}" --to "${last:2}" <"$work/password"

# 2. Five years of SED, one yearly archive each.
history=$(synthetic_data $((104 * years)) 3)
"$layout" "$history" "$work/yearly" --no-daily --yearly SED >"$work/dates"
mkdir -p "$work/yearly/data/Paci" "$work/yearly/data/Sed" "$work/yearly/data/Hjc" "$work/yearly/data/Ks"
serve "$work/yearly"
y1=$(sed -n 1p "$work/dates" | cut -c1-4)
yn=$(tail -n 1 "$work/dates" | cut -c1-4)
python3 - "$work"/yearly/datazip/Sed/*.zip <<'PY'
import os, sys, zipfile
for z in sys.argv[1:]:
    lines = sum(zipfile.ZipFile(z).read(n).count(b"\n") for n in zipfile.ZipFile(z).namelist())
    print("%s: %d results, %.1f MB" % (os.path.basename(z), lines, os.path.getsize(z) / 2**20))
PY
measure "$years yearly archives (SED $y1-$yn) fetched and imported" \
    env XDG_CACHE_HOME="$work/cache-years" ZENK_FETCH_PAUSE_MS=0 \
    "$cli" fetch --base-url "$base" --user bench --password-stdin --app-folder "$work/years" \
    --from 000101 --to 000101 --years "$y1-$yn" --force <"$work/password"
grep -E "ダウンロード:|所要時間" "$work/out"
