#!/usr/bin/env bash
# Builds the Debian package zenk_<version>_<arch>.deb with CPack in build-package/, then
# checks it: lintian (no errors), desktop-file-validate and appstreamcli on the installed
# desktop entry and metainfo. Installs the build dependencies and its checkers when they
# are missing, so that it works as the first step on a fresh system.
#   tools/package.sh            build and check
#   BUILD_DIR=... tools/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${BUILD_DIR:-$ROOT/build-package}

bash "$ROOT/tools/deps.sh"
bash "$ROOT/tools/deps.sh" lintian desktop-file-utils appstream librsvg2-bin dpkg-dev file

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZENK_BUILD_TESTS=OFF -DZENK_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}"
cmake --build "$BUILD" -j"$(nproc)"
rm -f "$BUILD"/zenk_*.deb
(cd "$BUILD" && cpack -G DEB)
DEB=$(ls "$BUILD"/zenk_*.deb)
echo "== package: $DEB"
dpkg-deb --field "$DEB"

status=0
echo "== lintian"
# Errors fail the check; warnings are shown.
lintian --tag-display-limit 0 "$DEB" | tee "$BUILD/lintian.txt" || true
if grep -q '^E:' "$BUILD/lintian.txt"; then
  echo "lintian reports errors" >&2
  status=1
fi

UNPACKED=$(mktemp -d)
trap 'rm -rf "$UNPACKED"' EXIT
dpkg-deb -x "$DEB" "$UNPACKED"
# A program that uses the results store needs the SQLite library: dpkg-shlibdeps must have
# made it a dependency.
if objdump -p "$UNPACKED"/usr/bin/* 2>/dev/null | grep -q 'NEEDED.*libsqlite3' &&
  ! dpkg-deb --field "$DEB" Depends | grep -q 'libsqlite3-0'; then
  echo "the package does not depend on libsqlite3-0, which its programs need" >&2
  status=1
fi
echo "== desktop-file-validate"
for f in "$UNPACKED"/usr/share/applications/*.desktop; do
  desktop-file-validate "$f" || status=1
done
echo "== appstreamcli validate --no-net"
for f in "$UNPACKED"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$f" || status=1
done

if ((status == 0)); then
  echo "OK: $DEB"
  echo "Install it with: sudo apt install $DEB"
fi
exit $status
