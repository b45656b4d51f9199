#!/usr/bin/env bash
# Draws the prediction dialog and the scratch dialog on a copy of the sample folder under
# a virtual X display (Debian package xvfb) and saves docs/screenshots/yosou.png and
# docs/screenshots/torikesi.png for the user guide.
#
#   tools/screenshots-dialogs.sh        (build folder: $BUILD_DIR, or build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j2 --target shoot_dialogs > /dev/null

mkdir -p "$root/docs/screenshots"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/dialogs/shoot_dialogs" "$root/docs/screenshots"
