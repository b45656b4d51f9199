#!/usr/bin/env bash
# Runs a test against a desktop keyring of its own: a private D-Bus session bus, and
# gnome-keyring's Secret Service in it with a login keyring unlocked by a test password,
# everything (the bus's socket, the keyring's files, the home) in a temporary folder that
# is removed at the end, with both daemons.
#   tests/ui/keyring-session.sh SECONDS COMMAND [ARG...]
# COMMAND gets at most SECONDS. Exits 77 (skipped), saying why, where the bus or the
# keyring cannot start here.
set -u
limit=$1
shift
skip() {
  echo "SKIP: $*"
  exit 77
}
for program in dbus-daemon dbus-send gnome-keyring-daemon timeout; do
  command -v "$program" >/dev/null || skip "$program is not installed (tools/deps.sh installs it)"
done

root=$(mktemp -d "${TMPDIR:-/tmp}/zenk-keyring-XXXXXX") || exit 1
bus_pid=
keyring_pid=
cleanup() {
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

for d in home data config cache state runtime; do mkdir "$root/$d"; done
chmod 700 "$root/runtime"
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config \
  XDG_CACHE_HOME=$root/cache XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime
# The test's keyring is the Secret Service, whatever desktop runs the suite, and no prompt
# ever reaches a display.
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
  KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

# Waits up to 10 s for a condition.
wait_for() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

dbus-daemon --session --nofork --nopidfile --address="unix:dir=$root" --print-address=3 \
  3>"$root/bus-address" 2>"$root/bus.log" &
bus_pid=$!
wait_for test -s "$root/bus-address" || skip "the D-Bus session bus did not start: $(cat "$root/bus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$root/bus-address")
export DBUS_SESSION_BUS_ADDRESS

# The login keyring's password, on standard input as a desktop login hands it over. It
# guards the test's own keyring and nothing else.
printf '%s' "zenk-test-keyring" >"$root/unlock"
gnome-keyring-daemon --foreground --unlock --components=secrets <"$root/unlock" >"$root/keyring.log" 2>&1 &
keyring_pid=$!
secrets_up() {
  kill -0 "$keyring_pid" 2>/dev/null || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
wait_for secrets_up || skip "gnome-keyring's Secret Service did not start: $(cat "$root/keyring.log")"

export ZENK_KEYRING_ROOT=$root
timeout --kill-after=5 "$limit" "$@"
