#!/usr/bin/env bash
# The library as users get it: the example programs built in the tree give the same picture and
# sound as zelkdec; then an install into a fresh prefix, and the examples built against it with
# pkg-config (shared and static) and with find_package(zelk).
# install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tools="$build/src/tools"
cc="${CC:-cc}"
fail() { echo "FAIL: $*"; exit 1; }

# A movie of our own making, its first picture and its sound as zelkdec writes them.
"$tools/zelksynth/zelksynth" --size 64x48 --frames 10 "$work/a.y4m" "$work/a.wav" >/dev/null
"$tools/zelkenc/zelkenc" -q -o "$work/m.zlk" "$work/a.y4m" "$work/a.wav"
"$tools/zelkdec/zelkdec" "$work/m.zlk" --frames 1 --ppm "$work/ref_%d.ppm"
"$tools/zelkdec/zelkdec" "$work/m.zlk" --wav "$work/ref.wav"

check() {  # check LABEL FRAME_TO_PPM TRACK_TO_WAV [LIBRARY_PATH]
  LD_LIBRARY_PATH="${4:-}" "$2" "$work/m.zlk" "$work/$1.ppm" || fail "$1: frame_to_ppm"
  cmp -s "$work/$1.ppm" "$work/ref_1.ppm" || fail "$1: the picture differs from zelkdec's"
  LD_LIBRARY_PATH="${4:-}" "$3" "$work/m.zlk" "$work/$1.wav" || fail "$1: track_to_wav"
  cmp -s "$work/$1.wav" "$work/ref.wav" || fail "$1: the sound differs from zelkdec's"
  echo "ok: $1"
}
check tree "$build/examples/frame_to_ppm" "$build/examples/track_to_wav"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$(dirname "$(find "$prefix" -name zelk.pc)")/.."
for f in include/zelk/zelk.h bin/zelkdec bin/zelkenc bin/zelkinfo bin/zelksynth \
         share/man/man1/zelkdec.1; do
  [ -e "$prefix/$f" ] || fail "the install has no $f"
done
for f in libzelk.a libzelk.so libzelk.so.0 cmake/zelk/zelkConfig.cmake; do
  [ -e "$libdir/$f" ] || fail "the install has no lib/$f"
done
objdump -p "$libdir/libzelk.so" | grep -q 'SONAME *libzelk.so.0' || fail "SONAME"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
for example in frame_to_ppm track_to_wav; do
  # shellcheck disable=SC2046
  "$cc" -std=c99 -o "$work/pc_$example" "$source/examples/$example.c" \
    $(pkg-config --cflags --libs zelk)
  static="$(pkg-config --static --libs zelk)"
  # shellcheck disable=SC2086
  "$cc" -std=c99 -DZELK_STATIC -o "$work/static_$example" "$source/examples/$example.c" \
    $(pkg-config --cflags zelk) ${static/-lzelk/-l:libzelk.a}
done
check pkg-config "$work/pc_frame_to_ppm" "$work/pc_track_to_wav" "$libdir"
check static "$work/static_frame_to_ppm" "$work/static_track_to_wav"

cmake -S "$source/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
check find_package "$work/cmake/frame_to_ppm" "$work/cmake/track_to_wav" "$libdir"

# Added with add_subdirectory, Zelk brings its library and nothing else unless asked.
mkdir -p "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES C CXX)
add_subdirectory("$source" zelk)
add_executable(frame_to_ppm "$source/examples/frame_to_ppm.c")
target_link_libraries(frame_to_ppm PRIVATE zelk::zelk)
CMAKE
cmake -S "$work/consumer" -B "$work/consumer/build" >/dev/null
targets="$(cmake --build "$work/consumer/build" --target help)"
for t in zelk_tests zelk_bench zelkdec zelkenc track_to_wav; do
  if grep -qw "$t" <<<"$targets"; then fail "add_subdirectory builds $t by default"; fi
done
grep -qw frame_to_ppm <<<"$targets" || fail "the consumer's own program is missing"
echo "ok: add_subdirectory"
