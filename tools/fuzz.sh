#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each for SECONDS on its seed corpus in fuzz/corpus/<target>.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     default 30 s, every target
#   tools/fuzz.sh --build                   build only
#   tools/fuzz.sh --merge TARGET...         fold what the runs found into the seed corpus,
#                                           minimised (-merge=1)
#
# New inputs go to <build>/corpus/<target>, never into the repository's seeds; a crash,
# leak or hang is written to <build>/artifacts/ and fails the script.
# FUZZ_BUILD_DIR picks the build folder (default build-fuzz), FUZZ_JOBS the build jobs,
# FUZZ_PARALLEL how many targets run at a time (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# A new build folder is made for Ninja (tools/deps.sh installs it); one configured before
# keeps its own generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
ALL=(racecard horse kijun zenk kisyu unlha_cmd unlha_archive run report jrdb_records)

build() {
  local flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined"
  flags+=" -fno-sanitize-recover=undefined -D_GLIBCXX_ASSERTIONS"
  # Debug keeps the assertions of the 1-based tables on.
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DZENK_FUZZ=ON -DZENK_BUILD_UI=OFF -DZENK_BUILD_TESTS=OFF -DZENK_BUILD_BENCH=OFF >/dev/null
  local targets=()
  for t in "${ALL[@]}"; do targets+=(--target "fuzz_$t"); done
  cmake --build "$BUILD" -j"${FUZZ_JOBS:-$(nproc)}" "${targets[@]}"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if [ "${1:-}" = "--build" ]; then build; exit 0; fi

if [ "${1:-}" = "--merge" ]; then
  shift
  for t in "${@:-${ALL[@]}}"; do
    seeds=$ROOT/fuzz/corpus/$t
    tmp=$(mktemp -d) box=$(mktemp -d)
    TMPDIR=$box "$BUILD/fuzz/fuzz_$t" -merge=1 "$tmp" "$seeds" "$BUILD/corpus/$t" >/dev/null 2>&1
    rm -f "$seeds"/*
    cp "$tmp"/* "$seeds"/
    rm -rf "$tmp" "$box"
    echo "$t: $(ls "$seeds" | wc -l) seeds, $(du -sk "$seeds" | cut -f1) KB"
  done
  exit 0
fi

SECONDS_EACH=30
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then SECONDS_EACH=$1; shift; fi
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL[@]}")

build
mkdir -p "$BUILD/artifacts"

# One target: its own corpus of new inputs, its own folder under TMPDIR to play the
# application folder in, and a line of result.
run_target() {
  local t=$1 log=$BUILD/fuzz_$1.log tmp=$BUILD/tmp/$1
  mkdir -p "$BUILD/corpus/$t"
  rm -rf "$tmp" && mkdir -p "$tmp"
  if TMPDIR=$tmp "$BUILD/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/${t}-" \
       "$BUILD/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$t: ${SECONDS_EACH}s, ${runs:-?} executions, no findings" > "$log.result"
  else
    { echo "fuzz_$t: FAILED (see $log)"
      grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -20 || true; } > "$log.result"
  fi
  rm -rf "$tmp"
}

# As many targets at a time as there are cores (FUZZ_PARALLEL).
PARALLEL=${FUZZ_PARALLEL:-$(nproc)}
for t in "${TARGETS[@]}"; do
  rm -f "$BUILD/fuzz_$t.log.result"
  while [ "$(jobs -rp | wc -l)" -ge "$PARALLEL" ]; do wait -n || true; done
  run_target "$t" &
done
wait
failed=0
for t in "${TARGETS[@]}"; do
  cat "$BUILD/fuzz_$t.log.result"
  grep -q "no findings" "$BUILD/fuzz_$t.log.result" || failed=1
done
exit $failed
