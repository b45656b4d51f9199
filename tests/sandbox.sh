#!/usr/bin/env bash
# Runs a test command in a home of its own, as tests/sandbox.cpp does for the test
# executables: HOME and the XDG folders in a temporary folder, removed when it ends.
#   tests/sandbox.sh COMMAND [ARG...]
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/zenk-home-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
for d in home data config cache state runtime; do mkdir "$root/$d"; done
chmod 700 "$root/runtime"
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config \
  XDG_CACHE_HOME=$root/cache XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime
"$@"
