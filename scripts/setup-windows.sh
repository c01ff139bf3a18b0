#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for cross-building the Windows binaries and running
# them under Wine (headless: Xvfb). Safe to run again.
set -euo pipefail

packages=(cmake make g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb x11-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
