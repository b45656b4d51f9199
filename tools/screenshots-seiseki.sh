#!/usr/bin/env bash
# The backtest for the README: invented JRDB data (tools/jrdbgen.py, eight weekends of
# three racecourses) imported into a temporary folder, `zenk-cli backtest` over it (its
# summary printed, as the READMEs show it), then the 成績 dialog after its 集計 and its two
# charts under Xvfb in Noto Sans CJK JP 11 pt: seiseki.png, seiseki-return.png and
# seiseki-calibration.png.
#
#   tools/screenshots-seiseki.sh [OUT_DIR]     default docs/screenshots
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$root/docs/screenshots}")
mkdir -p "$out"
"$root/tools/deps.sh" >/dev/null

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zenk-cli shoot_window >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app/JraData" "$work/app/WFILE" "$work/app/KFILE" "$work/jrdb"
# The sample's tables stand in for the courses sixteen invented days cannot time.
cp "$root/sample/KIJUN.DAT" "$root/sample/ZENK.DAT" "$root/sample/KISYU.DAT" "$work/app/"
python3 "$root/tools/jrdbgen.py" --synthetic-days 16 --seed 21 --out "$work/jrdb"
"$build/cli/zenk-cli" import --app-folder "$work/app" "$work/jrdb" >/dev/null
"$build/cli/zenk-cli" backtest --app-folder "$work/app" --seed 1

export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1280x900x24" \
  env QT_QPA_PLATFORM=xcb "$build/tests/ui/shoot_window" --app-folder "$work/app" --out "$out" --seiseki
ls -l "$out"/seiseki*.png
