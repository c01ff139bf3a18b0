#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing Zelk. Safe to run again.
set -euo pipefail
source "$(dirname "$0")/apt-install.sh"

packages=(cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
          pkg-config libyuv-dev libpng-dev clang-format libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core)
# The display buffer's screenshot tests on an X server of their own.
packages+=(xvfb x11-utils x11-apps imagemagick)
# The tools' man pages, made from their --help texts.
packages+=(help2man)
# The yardsticks of the natural-content benchmarks (zelk_vs_vp8, zelk_rd_curves; built in CI, not
# run).
packages+=(libvpx-dev nettle-dev libtheora-dev)
apt_install_missing "${packages[@]}"
