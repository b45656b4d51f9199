#!/usr/bin/env bash
# Builds the whole project, window and GUI tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest. Any report of either
# sanitizer ends the test that caused it with a failure.
#
#   tools/sanitize.sh            ASAN_BUILD_DIR picks the build folder (default build-asan),
#                                ASAN_JOBS the build and test jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# A new build folder is made for Ninja (tools/deps.sh installs it); one configured before
# keeps its own generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
BUILD=${ASAN_BUILD_DIR:-build-asan}
JOBS=${ASAN_JOBS:-$(nproc)}

# -O1 keeps the runs quick; Debug keeps the assertions of the 1-based tables on.
FLAGS="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="$FLAGS" -DCMAKE_C_FLAGS_DEBUG="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DZENK_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS"

# Leaks inside the system's font and graphics libraries belong to them, not to us.
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
# The killed-run test times its kills by the run's own steps; instrumented and beside the
# heaviest tests on two cores it once went past its time limit, so it runs on its own
# after the others.
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" -E '^KilledRun\.'
ctest --test-dir "$BUILD" --output-on-failure -R '^KilledRun\.'
