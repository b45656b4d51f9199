#!/usr/bin/env bash
# zenk-cli bench as a test: it passes only when the process ends with status 0 and its
# last line is the expected signature. A crash, or a sanitizer's leak report at exit (a
# nonzero status), after a correct signature still fails it.
#   bench_signature.sh ZENK_CLI SIGNATURE
set -u
out=$("$1" bench 2>&1)
status=$?
printf '%s\n' "$out"
if [ "$status" -ne 0 ]; then
  echo "FAIL: zenk-cli bench ended with status $status"
  exit 1
fi
last=$(printf '%s\n' "$out" | tail -n 1)
if [ "$last" != "signature $2" ]; then
  echo "FAIL: expected 'signature $2' as the last line"
  exit 1
fi
