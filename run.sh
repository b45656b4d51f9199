#!/usr/bin/env bash
# Installs what is missing, builds in Release, and predicts the bundled sample meetings
# in a scratch copy of the sample application folder, then prints the reports.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/deps.sh

BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zenk-cli

APP=$(mktemp -d "${TMPDIR:-/tmp}/zenk-sample.XXXXXX")
trap 'rm -rf "$APP"' EXIT
cp -r sample/. "$APP/"

CLI="$BUILD/cli/zenk-cli"
echo "== Predicting the sample meetings in $APP"
"$CLI" predict --app-folder "$APP"

FIRST=$(ls "$APP/WFILE" | grep -i '^W.*\.dat$' | sort | head -n 1)
KEY=${FIRST:1:7}
echo
echo "== W report of meeting $KEY"
"$CLI" show --app-folder "$APP" "$KEY" --w
echo
echo "== K report of meeting $KEY, first race"
"$CLI" show --app-folder "$APP" "$KEY" --k | awk '/^=+$/ { n++ } { print } n == 2 { exit }'
