#!/usr/bin/env bash
# Runs a test command in a home of its own, as tests/sandbox.cpp does for the test
# executables: HOME, the XDG folders and TMPDIR in a temporary folder, removed when it
# ends. The folder is locked (flock) for as long as the command runs; the folders of
# earlier tests that were killed, their lock free, are removed first.
#   tests/sandbox.sh COMMAND [ARG...]
set -u
base=${TMPDIR:-/tmp}
for old in "$base"/zenk-home-*; do
  [ -d "$old" ] && [ ! -L "$old" ] || continue
  # Through the locked folder itself, not its name, which may be a newer folder's by now.
  # Its maker writes the owner file once it holds the lock: without it, it is being made.
  (
    exec {held}<"$old" && flock -n "$held" || exit 0
    [ -e "/proc/self/fd/$held/owner" ] && [ "/proc/self/fd/$held" -ef "$old" ] && rm -rf "$old"
  ) 2>/dev/null
done

root=$(mktemp -d "$base/zenk-home-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# The command holds the lock too: the folder is in use until the test itself ends.
exec {lock}<"$root"
flock "$lock" && echo $$ >"$root/owner"
for d in home data config cache state runtime tmp; do mkdir "$root/$d"; done
chmod 700 "$root/runtime"
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config \
  XDG_CACHE_HOME=$root/cache XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime \
  TMPDIR=$root/tmp
"$@"
