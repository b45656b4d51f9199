#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest. Ends with the counts
# of the Release suite, and a nonzero status when any step failed.
set -euo pipefail
cd "$(dirname "$0")"

JUNIT=$(mktemp)
STEP="installing the build dependencies"
# The closing line however test.sh ends: the Release suite's tests passed, failed and
# skipped, each counted apart from ctest's JUnit report; before it, the step that failed.
summary() {
  local status=$?
  trap - EXIT
  count() { grep -m1 -o "$1=\"[0-9]*\"" "$JUNIT" 2>/dev/null | grep -o '[0-9]*' || echo 0; }
  local tests failures skipped disabled
  tests=$(count tests) failures=$(count failures) skipped=$(count skipped) disabled=$(count disabled)
  rm -f "$JUNIT"
  ((status == 0)) || echo "test.sh: failed while $STEP (status $status)"
  echo "test.sh: $((tests - failures - skipped - disabled)) passed, $failures failed, $((skipped + disabled)) skipped"
  exit "$status"
}
trap summary EXIT

bash tools/deps.sh

# A new build folder is made for Ninja (tools/deps.sh installs it); one configured before
# keeps its own generator.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
STEP="building the Release suite"
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
STEP="running the Release suite"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --output-junit "$JUNIT"

# The whole suite again, GUI tests included, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
STEP="running the suite under AddressSanitizer (tools/sanitize.sh)"
ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-build-asan} bash tools/sanitize.sh

# The tests of the batch's threads under ThreadSanitizer.
STEP="running the thread tests under ThreadSanitizer (tools/tsan.sh)"
TSAN_BUILD_DIR=${TSAN_BUILD_DIR:-build-tsan} bash tools/tsan.sh

# Every fuzz target briefly on its seed corpus (FUZZ_SECONDS each, 30 by default).
STEP="fuzzing (tools/fuzz.sh)"
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz} bash tools/fuzz.sh "${FUZZ_SECONDS:-30}"
STEP=done
