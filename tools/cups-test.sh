#!/usr/bin/env bash
# Printing end to end through a real print queue: starts a private CUPS server with the
# cups-pdf printer as the default printer, has the window print a meeting through its
# default-printer path (tests/ui/print_through_cups), and checks the PDF that comes out of
# the queue with pdftotext.
#
#   tools/cups-test.sh PRINT_PROGRAM SAMPLE_DIR
#
# Everything lives in a temporary folder: the server's configuration, spool, logs and
# socket, and the PDF. The system's CUPS is never touched. Exit 77 (a skip for ctest) only
# when CUPS or cups-pdf is missing or the server cannot start here; every later failure
# is a failure. Waits are on conditions, with generous limits, never on fixed sleeps.
set -uo pipefail

PROGRAM=${1:?print program}
SAMPLE=${2:?sample folder}
SKIP=77
LIMIT=${CUPS_TEST_LIMIT:-180}   # seconds for each wait

skip() { echo "SKIP: $*"; exit $SKIP; }
fail() {
  echo "FAIL: $*"
  for log in "$ROOT"/log/error_log "$ROOT"/log/cups-pdf*.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 60 "$log"; }
  done
  exit 1
}

CUPSD=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$CUPSD" ] || skip "cupsd is not installed (tools/deps.sh installs cups)"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the cups-pdf backend is not installed (printer-driver-cups-pdf)"
PPD=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF*.ppd 2>/dev/null | head -n1)
[ -n "$PPD" ] || skip "no cups-pdf PPD"
command -v pdftotext >/dev/null || skip "pdftotext is missing (poppler-utils)"
# cupsd runs the cups-pdf backend as root only when it is root itself.
[ "$(id -u)" -eq 0 ] || skip "a private cupsd with cups-pdf needs root"

ROOT=$(mktemp -d /tmp/zenk-cups-XXXXXX)
chmod 755 "$ROOT"
CUPSD_PID=
cleanup() {
  if [ -n "${CUPS_TEST_KEEP:-}" ]; then echo "kept: $ROOT (cupsd $CUPSD_PID, $CONF_FILE)"; return; fi
  if [ -n "$CUPSD_PID" ] && kill -0 "$CUPSD_PID" 2>/dev/null; then
    kill "$CUPSD_PID" 2>/dev/null
    for _ in $(seq 1 100); do kill -0 "$CUPSD_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$CUPSD_PID" 2>/dev/null
  fi
  [ -n "${CONF_FILE:-}" ] && rm -f "$CONF_FILE"
  rm -rf "$ROOT"
}
trap cleanup EXIT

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
# cups-pdf reads its configuration only from /etc/cups: cups-pdf-NAME.conf for the device
# cups-pdf:/NAME. A name of this run's own sends the PDF into the temporary folder; the
# file goes again with the folder.
NAME=zenktest$(basename "$ROOT" | tr -cd 'A-Za-z0-9')
CONF_FILE=/etc/cups/cups-pdf-$NAME.conf
[ -d /etc/cups ] && [ -w /etc/cups ] || skip "cannot write the cups-pdf configuration into /etc/cups"
cat >"$CONF_FILE" <<CONF
Out $ROOT/out
Spool $ROOT/spool/cups-pdf
Log $ROOT/log
LogType 3
Grp root
CONF
CONF_WRITTEN=1
cp /etc/cups/mime.types /etc/cups/mime.convs "$ROOT/etc/" 2>/dev/null || true

"$CUPSD" -f -c "$ROOT/etc/cupsd.conf" -s "$ROOT/etc/cups-files.conf" >"$ROOT/log/cupsd.out" 2>&1 &
CUPSD_PID=$!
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

# The queue turns the job into PostScript for cups-pdf; pdftocairo keeps the text of the
# fonts readable for pdftotext, where the default renderer turns it into bare glyphs.
lpadmin -p ZenkPDF -E -v "cups-pdf:/$NAME" -P "$PPD" -o pdftops-renderer-default=pdftocairo \
  || fail "lpadmin could not add the cups-pdf printer"
lpadmin -d ZenkPDF || fail "lpadmin could not make it the default printer"
cupsenable ZenkPDF 2>/dev/null; cupsaccept ZenkPDF 2>/dev/null

# A meeting to print: the sample's first meeting predicted with a fixed seed.
for f in KIJUN.DAT ZENK.DAT KISYU.DAT; do cp "$SAMPLE/$f" "$ROOT/app/"; done
cp -r "$SAMPLE/JraData" "$ROOT/app/"

# The window prints through Qt's CUPS support, which asks this server for the default.
HOME=$ROOT/home QT_QPA_PLATFORM=offscreen "$PROGRAM" "$ROOT/app" >"$ROOT/log/print.out" 2>&1 \
  || { cat "$ROOT/log/print.out"; fail "the window could not print"; }
cat "$ROOT/log/print.out"
EXPECT=$(grep '^expect:' "$ROOT/log/print.out" | sed 's/^expect://')
[ -n "$EXPECT" ] || fail "the print program named no text to look for"

# The job goes through the filters and the backend; wait until it left the queue and the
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
