#!/usr/bin/env bash
# Pictures of the window for the README, taken under Xvfb on a copy of the sample folder
# with its meetings predicted:
#
#   tools/screenshots.sh [OUT_DIR]     default docs/screenshots
#
# Builds zenk, zenk-cli and the picture taker in $BUILD_DIR (default build), predicts
# the sample meetings with a fixed seed, then saves main.png (the newest meeting's W and
# K reports), about.png, help.png, yosou.png, torikesi.png, delete-question.png (はい/いいえ)
# and first-start.png (a folder without its tables), in Noto Sans CJK JP 11 pt; then the
# same at twice the size (QT_SCALE_FACTOR=2) as *-2x.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$root/docs/screenshots}")
mkdir -p "$out"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zenk zenk-cli shoot_window >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/sample" "$work/app"
mkdir -p "$work/app/WFILE" "$work/app/KFILE"
"$build/cli/zenk-cli" predict --app-folder "$work/app" --seed 1

export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1280x900x24" \
  env QT_QPA_PLATFORM=xcb "$build/tests/ui/shoot_window" --app-folder "$work/app" --out "$out"
xvfb-run -a -s "-screen 0 2560x1800x24" \
  env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$build/tests/ui/shoot_window" --app-folder "$work/app" \
  --out "$out" --suffix -2x
ls -l "$out"/*.png
