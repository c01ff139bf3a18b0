#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for cross-building the Windows binaries and running
# them under Wine (headless: Xvfb). Safe to run again.
set -euo pipefail
source "$(dirname "$0")/apt-install.sh"

packages=(cmake make g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb x11-utils)
apt_install_missing "${packages[@]}"
