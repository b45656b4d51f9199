#!/usr/bin/env bash
# Builds the engine, zenk-cli and the tests that run the batch on several threads with
# ThreadSanitizer, and runs them through CTest: the engine's tests of the workers and of
# the prediction runs, and zenk-cli predict -j N (the Batch tests). Any report of the
# sanitizer ends the test that caused it with a failure.
#
#   tools/tsan.sh            TSAN_BUILD_DIR picks the build folder (default build-tsan),
#                            TSAN_JOBS the build and test jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
# A new build folder is made for Ninja (tools/deps.sh installs it); one configured before
# keeps its own generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
BUILD=${TSAN_BUILD_DIR:-build-tsan}
JOBS=${TSAN_JOBS:-$(nproc)}

# -O1 keeps the runs quick; Debug keeps the assertions of the 1-based tables on. No window:
# the batch has no part in it.
FLAGS="-O1 -g -fno-omit-frame-pointer -fsanitize=thread"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="$FLAGS" -DCMAKE_C_FLAGS_DEBUG="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DZENK_BUILD_UI=OFF -DZENK_BUILD_BENCH=OFF -DZENK_THREAD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target engine_thread_tests zenk-cli cli_batch_tests

# mktime (libarchive's LZH reader calls it for each entry) sets up the time zone under a
# lock inside glibc, which ThreadSanitizer cannot see.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tools/tsan.supp"
# Only the tests built above.
ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" -R '^(threads|Batch)\.'
