#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"

bash tools/deps.sh

BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" | tee "$LOG"

# The whole suite again, GUI tests included, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
ASAN_BUILD_DIR=${ASAN_BUILD_DIR:-build-asan} bash tools/sanitize.sh

# Every fuzz target briefly on its seed corpus (FUZZ_SECONDS each, 30 by default).
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz} bash tools/fuzz.sh "${FUZZ_SECONDS:-30}"

# The release suite's count, as the closing line.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$LOG" | tail -n 1)
echo "test.sh: ${total:-0} passed, 0 failed"
