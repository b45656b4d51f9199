#!/usr/bin/env bash
# The window's speed over 1,000 meetings' reports:
#   - start-up: from process start to the main window drawn with the newest meeting shown
#     (zenk --quit-when-shown), best of 5, and zenk's peak memory;
#   - RefreshFileList and selecting a meeting (Google Benchmark, bench_ui).
# Goals: start-up 0.5 s, RefreshFileList 100 ms, selection 20 ms, peak memory 80 MB.
#
#   bench/bench_ui.sh            builds in $BUILD_DIR (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# The build's packages, and time for the peak memory, installed when missing.
bash "$root/tools/deps.sh"
bash "$root/tools/deps.sh" time
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zenk bench_ui >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_CONFIG_HOME=$work/config TMPDIR=$work
mkdir -p "$work/app/WFILE" "$work/app/KFILE"

# 1,000 meetings: every report a copy of one realistic pair.
python3 - "$work/app" <<'PY'
import sys, os
app = sys.argv[1]
line = " １( 1)シルバーパレード　 加藤浩     53.0 ???? D 82 D 82   76   77  Mn 76 Mx 82\r\n"
w = (line * 16).encode("cp932")
k = (line * 300).encode("cp932")
for i in range(1000):
    key = "%02d%02d%02d%d" % (90 + i // 300, 1 + (i // 25) % 12, 1 + i % 25, i % 10)
    open(os.path.join(app, "WFILE", "W%s.dat" % key), "wb").write(w)
    open(os.path.join(app, "KFILE", "K%s.dab" % key), "wb").write(k)
PY

best=""
for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$build/ui/zenk" --app-folder "$work/app" --quit-when-shown 2>/dev/null
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "start-up to the newest meeting shown: ${best} ms (goal 500 ms)"

/usr/bin/time -f "%M" -o "$work/rss" "$build/ui/zenk" --app-folder "$work/app" --quit-when-shown 2>/dev/null
echo "zenk peak memory: $(( $(cat "$work/rss") / 1024 )) MB (goal 80 MB)"

"$build/ui/bench_ui" --benchmark_min_time=0.2
