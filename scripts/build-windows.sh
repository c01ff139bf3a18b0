#!/usr/bin/env bash
# Cross-builds the Windows binaries with mingw-w64 into BUILD_DIR (default build-windows/):
# zelk.dll with its import library libzelk.dll.a, the static libzelk.a, and the tools and tests
# as self-contained .exe files. Installs the cross compiler and Wine when they are missing.
# Extra arguments go to cmake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup-windows.sh"
build="${BUILD_DIR:-$root/build-windows}"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DZELK_WERROR="$werror" -DZELK_BUILD_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j "$jobs"
