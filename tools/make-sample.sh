#!/usr/bin/env bash
# Makes a synthetic application folder with the sample generator and jlha (Debian
# package jlha-utils):
#
#   tools/make-sample.sh             sample/: 3 meetings (東京 Saturday and Sunday,
#                                    京都 Sunday), committed with the project
#   tools/make-sample.sh --big DIR   DIR: 100 meetings, for benchmarks
#
# The folder gets KIJUN.DAT, ZENK.DAT, KISYU.DAT, JraData/<key>.lzh per meeting (each
# holding JRA#DEN1.DAT and JRA#UMAJ.DAT), and WFILE/ and KFILE/ with only a ".keep"
# placeholder. The 京都 archive stores its two files in lower case, as some archivers
# do. The generator is built on its own in build-tools/ (or $ZENK_TOOLS_BUILD).
set -euo pipefail
bash "$(dirname "$0")/need-jlha.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
meetings=3
dest=$root/sample
if [ "${1:-}" = "--big" ]; then
    meetings=100
    dest=${2:?usage: tools/make-sample.sh [--big DIR]}
elif [ $# -gt 0 ]; then
    echo "usage: tools/make-sample.sh [--big DIR]" >&2
    exit 2
fi

build=${ZENK_TOOLS_BUILD:-$root/build-tools}
mkdir -p "$build"
if ! { cmake -S "$root/tools" -B "$build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j2 --target gen_sample; } > "$build/make-sample.log" 2>&1; then
    cat "$build/make-sample.log" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/gen_sample" --meetings "$meetings" --out "$work"

mkdir -p "$dest/JraData" "$dest/WFILE" "$dest/KFILE"
rm -f "$dest"/JraData/*.lzh "$dest"/WFILE/*.dat "$dest"/KFILE/*.dab
cp "$work/KIJUN.DAT" "$work/ZENK.DAT" "$work/KISYU.DAT" "$dest/"
: > "$dest/WFILE/.keep"
: > "$dest/KFILE/.keep"

for dir in "$work"/meetings/*/; do
    key=$(basename "$dir")
    (
        cd "$dir"
        if [ "$key" = 9805178 ]; then
            mv JRA#DEN1.DAT jra#den1.dat
            mv JRA#UMAJ.DAT jra#umaj.dat
        fi
        # A fixed time stamp keeps the archives the same from one making to the next.
        TZ=UTC touch -t "19${key:0:6}0600" ./*
        # Level-1 headers and -lh5-, as the archivers of the day wrote them.
        TZ=UTC jlha c1o5 "$dest/JraData/$key.lzh" * > /dev/null
    )
done

echo "$meetings meetings in $dest"
