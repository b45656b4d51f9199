#!/usr/bin/env bash
# Printing end to end through a real print queue: starts a private CUPS server with a
# queue that passes the job on unchanged to a file, makes it the default printer, has the
# window print a meeting through its default-printer path (tests/ui/print_through_cups),
# and checks the PDF that comes out of the queue with pdftotext.
#
#   tools/cups-test.sh PRINT_PROGRAM SAMPLE_DIR
#
# Everything lives in one temporary folder: the server's configuration, spool, logs and
# socket, the home of the programs run here, and the PDF. Nothing is written outside it;
# the system's CUPS is never touched. The folder and the server go when the script ends,
# however it ends: a guard outside the script's process tree removes them even after a
# SIGKILL (CTest's timeout). Exit 77 (a skip for ctest) only when CUPS is missing or the
# server cannot start here; every later failure is a failure. Waits are on conditions,
# with generous limits, never on fixed sleeps.
set -uo pipefail

PROGRAM=${1:?print program}
SAMPLE=${2:?sample folder}
SKIP=77
LIMIT=${CUPS_TEST_LIMIT:-180}   # seconds for each wait

skip() { echo "SKIP: $*"; exit $SKIP; }
fail() {
  echo "FAIL: $*"
  for log in "$ROOT"/log/error_log; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 60 "$log"; }
  done
  exit 1
}

CUPSD=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$CUPSD" ] || skip "cupsd is not installed (tools/deps.sh installs cups)"
command -v lpadmin >/dev/null || skip "lpadmin is missing (cups-client)"
command -v pdftotext >/dev/null || skip "pdftotext is missing (poppler-utils)"
# cupsd runs as the system's lp user only when it is root itself.
[ "$(id -u)" -eq 0 ] || skip "a private cupsd needs root"

ROOT=$(mktemp -d /tmp/zenk-cups-XXXXXX)
chmod 755 "$ROOT"
CUPSD_PID=
LISTENER_PID=
cleanup() {
  [ -n "$LISTENER_PID" ] && kill "$LISTENER_PID" 2>/dev/null
  if [ -n "${CUPS_TEST_KEEP:-}" ]; then echo "kept: $ROOT (cupsd $CUPSD_PID)"; return; fi
  if [ -n "$CUPSD_PID" ] && kill -0 "$CUPSD_PID" 2>/dev/null; then
    kill "$CUPSD_PID" 2>/dev/null
    for _ in $(seq 1 100); do kill -0 "$CUPSD_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$CUPSD_PID" 2>/dev/null
  fi
  rm -rf "$ROOT"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The guard: a process of its own session, so that a kill of this script's process tree
# or group passes it by. It holds the reading end of a pipe whose writing end only this
# script holds (the server and the programs that may run long are started without it).
# The end of the script, by any means, ends the pipe: the guard stops the server and the
# listener below if they still run, and removes the folder (unless CUPS_TEST_KEEP asks
# to keep them).
exec {GUARD}> >(exec setsid -f bash -c '
    cat >/dev/null
    [ -n "$2" ] && exit
    for name in cupsd python3; do
      pid=$(cat "$1/$name.pid" 2>/dev/null)
      [ -n "$pid" ] && [ "$(cat /proc/$pid/comm 2>/dev/null)" = "$name" ] || continue
      kill "$pid"
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null
    done
    rm -rf "$1"' zenk-cups-guard "$ROOT" "${CUPS_TEST_KEEP:-}" >/dev/null 2>&1)

# The programs run here have their home in the folder too.
export HOME=$ROOT/home XDG_CONFIG_HOME=$ROOT/home/.config XDG_DATA_HOME=$ROOT/home/.local/share \
  XDG_CACHE_HOME=$ROOT/home/.cache XDG_RUNTIME_DIR=$ROOT/runtime
mkdir -p "$ROOT/runtime" && chmod 700 "$ROOT/runtime"

mkdir -p "$ROOT"/{etc/ppd,spool/tmp,cache,state,log,out,home,app/WFILE,app/KFILE}
chmod 1777 "$ROOT"/spool/tmp "$ROOT"/out
SOCKET=$ROOT/cups.sock

cat >"$ROOT/etc/cups-files.conf" <<CONF
ServerRoot $ROOT/etc
RequestRoot $ROOT/spool
TempDir $ROOT/spool/tmp
CacheDir $ROOT/cache
StateDir $ROOT/state
AccessLog $ROOT/log/access_log
ErrorLog $ROOT/log/error_log
PageLog $ROOT/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
Sandboxing Relaxed
CONF
cat >"$ROOT/etc/cupsd.conf" <<CONF
LogLevel ${CUPS_TEST_LOGLEVEL:-warn}
Listen $SOCKET
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cp /etc/cups/mime.types /etc/cups/mime.convs "$ROOT/etc/" 2>/dev/null || true

"$CUPSD" -f -c "$ROOT/etc/cupsd.conf" -s "$ROOT/etc/cups-files.conf" >"$ROOT/log/cupsd.out" 2>&1 {GUARD}>&- &
CUPSD_PID=$!
echo "$CUPSD_PID" >"$ROOT/cupsd.pid"
export CUPS_SERVER=$SOCKET
for _ in $(seq 1 $((LIMIT * 10))); do
  kill -0 "$CUPSD_PID" 2>/dev/null || break
  [ -S "$SOCKET" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.1
done
if ! kill -0 "$CUPSD_PID" 2>/dev/null || ! lpstat -r >/dev/null 2>&1; then
  echo "--- cupsd said:"; cat "$ROOT/log/cupsd.out" "$ROOT/log/error_log" 2>/dev/null | tail -n 20
  skip "the private CUPS server could not start here"
fi

# A queue without a driver: the PDF the window hands to CUPS goes through the queue and
# the socket backend, as to a network printer, to a listener here that writes it into the
# folder as it is. The listener gives up after the wait limit, so that it never outlives
# the test by long.
python3 - "$ROOT/out/job.pdf" "$ROOT/port" "$LIMIT" >"$ROOT/log/listener.out" 2>&1 {GUARD}>&- <<'PY' &
import os, socket, sys
out, port, limit = sys.argv[1], sys.argv[2], float(sys.argv[3])
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(limit)
with open(port + ".part", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(port + ".part", port)
job, _ = server.accept()
job.settimeout(limit)
with open(out + ".part", "wb") as f:
    while data := job.recv(65536):
        f.write(data)
job.close()
os.rename(out + ".part", out)
PY
LISTENER_PID=$!
echo "$LISTENER_PID" >"$ROOT/python3.pid"
for _ in $(seq 1 $((LIMIT * 10))); do [ -s "$ROOT/port" ] && break; sleep 0.1; done
[ -s "$ROOT/port" ] || fail "the listener did not start"
lpadmin -p ZenkPDF -E -v "socket://127.0.0.1:$(cat "$ROOT/port")" || fail "lpadmin could not add the queue"
lpadmin -d ZenkPDF || fail "lpadmin could not make it the default printer"
cupsenable ZenkPDF 2>/dev/null; cupsaccept ZenkPDF 2>/dev/null

# A meeting to print: the sample's first meeting predicted with a fixed seed.
for f in KIJUN.DAT ZENK.DAT KISYU.DAT; do cp "$SAMPLE/$f" "$ROOT/app/"; done
cp -r "$SAMPLE/JraData" "$ROOT/app/"

# The window prints through Qt's CUPS support, which asks this server for the default.
QT_QPA_PLATFORM=offscreen "$PROGRAM" "$ROOT/app" >"$ROOT/log/print.out" 2>&1 {GUARD}>&- \
  || { cat "$ROOT/log/print.out"; fail "the window could not print"; }
cat "$ROOT/log/print.out"
EXPECT=$(grep '^expect:' "$ROOT/log/print.out" | sed 's/^expect://')
[ -n "$EXPECT" ] || fail "the print program named no text to look for"

# The job goes through the queue and the backend; wait until it left the queue and the
# PDF is complete (its trailer written).
PDF=
for _ in $(seq 1 $((LIMIT * 10))); do
  if [ -z "$(lpstat -o ZenkPDF 2>/dev/null)" ]; then
    PDF=$(find "$ROOT/out" -name '*.pdf' -size +0 | head -n1)
    if [ -n "$PDF" ] && tail -c 64 "$PDF" | grep -q '%%EOF'; then break; fi
  fi
  PDF=
  sleep 0.1
done
[ -n "$PDF" ] || fail "no PDF came out of the queue within ${LIMIT}s ($(lpstat -W completed -o 2>&1 | tail -n 3))"

TEXT=$(pdftotext -layout "$PDF" - 2>/dev/null) || fail "pdftotext could not read $PDF"
PAGES=$(pdfinfo "$PDF" 2>/dev/null | awk '/^Pages:/ {print $2}')
echo "printed $PDF: ${PAGES:-?} pages"
while IFS= read -r want; do
  [ -z "$want" ] && continue
  grep -qF -- "$want" <<<"$TEXT" || fail "the printed PDF lacks: $want"
done <<<"$(echo "$EXPECT" | tr '|' '\n')"
[ "${PAGES:-0}" -ge 2 ] || fail "expected the W page and the K pages, got ${PAGES:-0} pages"
echo "PASS: printed through CUPS and read back"
