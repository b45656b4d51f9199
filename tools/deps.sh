#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, only when one is
# missing. With package names, installs those instead (tools/package.sh: its checkers).
#   tools/deps.sh [PACKAGE...]
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libarchive-dev liblhasa-dev libsqlite3-dev
  # Downloads from JRDB's member area; the member password in the desktop keyring.
  libcurl4-openssl-dev ca-certificates qtkeychain-qt6-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev

  fonts-noto-cjk
  qt6-translations-l10n qt6-qpa-plugins librsvg2-bin x11-utils
  xvfb xauth poppler-utils
  # The export tests read CSV and JSON with Python; the print test runs a private CUPS
  # server.
  python3 cups
  # The archive writer's tests read its archives with Debian's LZH tool as well.
  lhasa
  # The keyring test runs a Secret Service of its own in a private D-Bus session.
  gnome-keyring dbus dbus-x11 libsecret-tools
)

if (($#)); then PACKAGES=("$@"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
