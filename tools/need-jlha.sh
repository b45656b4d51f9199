#!/usr/bin/env bash
# The fixture and sample scripts pack archives with jlha (Debian package jlha-utils);
# the build and the tests do not need it, so it is installed only here.
if ! command -v jlha >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q jlha-utils
fi
