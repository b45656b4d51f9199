# What bench_import.sh and bench_backtest.sh share, sourced by both: the packages, the
# build of zenk-cli, a scratch folder, the timing of one command, and the synthetic JRDB
# data of tools/jrdbgen.py, generated once and kept under the build folder (years of it
# take minutes to make).
#   root, build      the checkout and the build folder ($BUILD_DIR, default build)
#   cli, work        zenk-cli, and a scratch folder removed on exit
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# The build's packages, and GNU time, installed when missing.
bash "$root/tools/deps.sh"
bash "$root/tools/deps.sh" time
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target zenk-cli >/dev/null
cli="$build/cli/zenk-cli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {   # label, then the command: wall seconds and peak memory; its output in $work/out
    local label=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out" 2>&1 || true
    read -r wall kb <"$work/time"
    awk -v l="$label" -v w="$wall" -v k="$kb" 'BEGIN { printf "%-58s %6.2f s  %5.1f MB\n", l, w, k / 1024 }'
}

# The folder of `jrdbgen.py --synthetic-days DAYS --seed SEED [--packs]`, made when the
# cache has none for this generator. Read only: copy what you change.
synthetic_data() {   # DAYS SEED [--packs]
    local hash dir
    hash=$(sha1sum "$root/tools/jrdbgen.py" | cut -c1-12)
    dir="$build/bench-data/synthetic-$1-seed$2${3:+-packs}-$hash"
    if [ ! -d "$dir/data" ]; then
        rm -rf "$dir/data.tmp"
        mkdir -p "$dir"
        python3 "$root/tools/jrdbgen.py" --synthetic-days "$1" --seed "$2" --out "$dir/data.tmp" ${3:+"$3"} >/dev/null
        mv "$dir/data.tmp" "$dir/data"
    fi
    echo "$dir/data"
}

# An application folder with that data imported, made once beside it (by this build's
# zenk-cli: made again when the cache is removed). Read only: copy it to change it.
imported_app() {   # DATA_FOLDER
    local app
    app="$(dirname "$1")/app"
    if [ ! -d "$app" ]; then
        rm -rf "$app.tmp"
        "$cli" import --app-folder "$app.tmp" "$1" >/dev/null
        mv "$app.tmp" "$app"
    fi
    echo "$app"
}
