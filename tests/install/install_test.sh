#!/usr/bin/env bash
# install_test.sh BUILD_DIR HAVE_WINDOW
# Installs BUILD_DIR under a temporary root (DESTDIR, prefix /usr), then, with an empty
# home: zenk-cli predict says where the tables go and fails; with the tables copied into
# the per-user folder, zenk-cli add takes the sample archives and predict writes the
# reports there; zenk-cli works on a copy of the installed sample folder; the installed
# zenk starts offscreen. Checks the menu entry, metainfo, icons and manuals are in place.
set -euo pipefail
build=$1
have_window=${2:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr > "$work/install.log" || { cat "$work/install.log"; fail "install"; }
usr=$root/usr
for f in bin/zenk-cli share/zenk/Vedurar.hlp share/zenk/sample/KIJUN.DAT share/zenk/sample/JraData/9805175.lzh \
         share/applications/org.zenk.Zenk.desktop share/metainfo/org.zenk.Zenk.metainfo.xml \
         share/icons/hicolor/scalable/apps/zenk.svg share/man/man1/zenk.1.gz share/man/man1/zenk-cli.1.gz \
         share/doc/zenk/copyright; do
  [ -e "$usr/$f" ] || fail "not installed: $f"
done
if command -v rsvg-convert > /dev/null; then
  for s in 16 32 48 64 128 256; do
    [ -s "$usr/share/icons/hicolor/${s}x${s}/apps/zenk.png" ] || fail "no ${s}x${s} icon"
  done
fi
[ -d "$usr/share/zenk/sample/WFILE" ] && [ -d "$usr/share/zenk/sample/KFILE" ] || fail "sample report folders"

# A new user: empty home, no XDG variables.
export HOME=$work/home
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME
cli=$usr/bin/zenk-cli
data=$HOME/.local/share/zenk

set +e
"$cli" predict > "$work/out" 2> "$work/err"
rc=$?
set -e
[ $rc -eq 1 ] || fail "predict without tables exited $rc"
for t in KIJUN.DAT ZENK.DAT KISYU.DAT "$data"; do
  grep -qF "$t" "$work/err" || { cat "$work/err"; fail "message does not name $t"; }
done
for d in JraData WFILE KFILE; do [ -d "$data/$d" ] || fail "per-user $d not made"; done

cp "$usr"/share/zenk/sample/*.DAT "$data/"
"$cli" add "$usr"/share/zenk/sample/JraData/*.lzh > "$work/out" || fail "add"
[ "$(ls "$data/JraData" | wc -l)" -eq 3 ] || fail "archives not added"
set +e
"$cli" add "$usr/share/zenk/sample/JraData/9805175.lzh" 2> "$work/err"
rc=$?
set -e
[ $rc -eq 1 ] && grep -q -- "--replace" "$work/err" || fail "same key taken without --replace ($rc)"
"$cli" add --replace "$usr/share/zenk/sample/JraData/9805175.lzh" > /dev/null || fail "add --replace"
"$cli" predict --seed 1 > "$work/out" 2> "$work/err" || { cat "$work/err"; fail "predict in the per-user folder"; }
[ -s "$data/WFILE/W9805175.dat" ] && [ -s "$data/KFILE/K9805175.dab" ] || fail "no reports in $data"

# A copy of the installed sample folder, named on the command line.
cp -r "$usr/share/zenk/sample" "$work/sample"
chmod -R u+w "$work/sample"
"$cli" predict --app-folder "$work/sample" --seed 1 9805165 > /dev/null || fail "predict on the sample copy"
[ -s "$work/sample/WFILE/W9805165.dat" ] || fail "no report in the sample copy"
cmp -s "$work/sample/WFILE/W9805165.dat" "$data/WFILE/W9805165.dat" || fail "same seed, different reports"

# The folder chosen last in the window, read from the file the window keeps it in.
mkdir -p "$HOME/.config/zenk"
cp "$work/sample/JraData/9805165.lzh" "$work/sample/JraData/9912315.lzh"   # a key only it has
printf '%s\n' "$work/sample" > "$HOME/.config/zenk/last-folder"
"$cli" list | grep -q "9912315" || fail "the folder chosen in the window is not used"
rm "$HOME/.config/zenk/last-folder"

# The PDF, through the installed PDF module.
if [ "$have_window" = 1 ]; then
  QT_QPA_PLATFORM=offscreen "$cli" export --app-folder "$work/sample" 9805165 --pdf -o "$work/m.pdf" 2> "$work/err" \
    || { cat "$work/err"; fail "export --pdf"; }
  head -c 5 "$work/m.pdf" | grep -q "%PDF-" || fail "no PDF written"
fi

if [ "$have_window" = 1 ]; then
  [ -x "$usr/bin/zenk" ] || fail "zenk not installed"
  QT_QPA_PLATFORM=offscreen timeout 60 "$usr/bin/zenk" --quit-when-shown > "$work/out" 2>&1 \
    || { cat "$work/out"; fail "installed zenk did not start"; }
fi
echo "installed program works for a new user"
