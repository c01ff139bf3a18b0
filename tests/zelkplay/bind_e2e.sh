#!/usr/bin/env bash
# zelkplay's stored options and settings end to end, headless: a self-running copy made with
# zelkbind plays its attached movie with its stored switches (the command line adds to them and
# cancels them with /-X); /! appends the quick-play switches of the user's settings file; beside
# a "reelkit" program the new-version offer records its date in that file.
# Usage: tests/zelkplay/bind_e2e.sh   (BUILD_DIR: the build folder, default build/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
tools="${BUILD_DIR:-$root/build}/src/tools"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "zelkplay bind e2e: FAILED: $*" >&2
  exit 1
}

"$tools/zelksynth/zelksynth" --size 160x90 --frames 30 "$work/m.y4m" "$work/m.wav" >/dev/null
"$tools/zelkenc/zelkenc" -o "$work/m.zlk" "$work/m.y4m" "$work/m.wav" >/dev/null

# Runs a player headless with its own settings folder; sets rc, out and err.
run() {
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY ZELKPLAY_HEADLESS=1 SDL_AUDIODRIVER=dummy \
    XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system" timeout 60 "$@" \
    >"$work/out" 2>"$work/err"
  rc=$?
  set -e
  [ "$rc" -lt 124 ] || fail "$* ended with status $rc (crash or hang)"
}
frames() { sed -n 's/^Total frames played: //p' "$work/out"; }

"$tools/zelkbind/zelkbind" --options "/L2 /S" "$tools/zelkplay/zelkplay" "$work/m.zlk" "$work/bound"
[ -x "$work/bound" ] || fail "the bound copy is not executable"
# Each case: arguments for the bound copy | frames in the summary (none: no summary; help: the
# help text, because a second /L is a switch that nothing takes).
cases=("|60" "/-L|30" "/-S|none" "/L3|help" "/-L /L3|90")
for c in "${cases[@]}"; do
  args="${c%|*}"
  want="${c##*|}"
  # shellcheck disable=SC2086
  run "$work/bound" $args
  if [ "$want" = help ]; then
    [ "$rc" = 1 ] && grep -q "^Zelk Video Player Help:" "$work/err" || fail "bound $args: no help"
    continue
  fi
  [ "$rc" = 0 ] || fail "bound $args: status $rc: $(cat "$work/err")"
  got="$(frames)"
  [ "${got:-none}" = "$want" ] || fail "bound $args: $want frames wanted, summary: $(cat "$work/out")"
done

# A copy of a bound copy plays the new movie; a file that is not a player is refused.
"$tools/zelkbind/zelkbind" --options "/S" "$work/bound" "$work/m.zlk" "$work/rebound"
run "$work/rebound"
[ "$rc" = 0 ] && [ "$(frames)" = 30 ] || fail "rebound copy: $(cat "$work/out" "$work/err")"
set +e
"$tools/zelkbind/zelkbind" "$work/m.zlk" "$work/m.zlk" "$work/nothing" 2>"$work/err"
rc=$?
set -e
[ "$rc" = 1 ] && grep -q "no stored-option block" "$work/err" && [ ! -e "$work/nothing" ] ||
  fail "binding a movie to a movie: status $rc"

mkdir -p "$work/config/zelk" "$work/system/zelk"
printf '[Reelworks]\nZelkQuickPlay=/S /L2\n' >"$work/system/zelk/zelkplay.ini"
run "$tools/zelkplay/zelkplay" "$work/m.zlk" /!
[ "$rc" = 0 ] && [ "$(frames)" = 60 ] || fail "/! with the system's setting: $(cat "$work/out")"
printf '[Reelworks]\nZelkQuickPlay=/S\n' >"$work/config/zelk/zelkplay.ini"
run "$tools/zelkplay/zelkplay" "$work/m.zlk" /!
[ "$rc" = 0 ] && [ "$(frames)" = 30 ] || fail "/! with the user's setting: $(cat "$work/out")"

mkdir "$work/suite"
cp "$tools/zelkplay/zelkplay" "$work/suite/"
run "$work/suite/zelkplay" "$work/m.zlk"
grep -q LastVersionCheckDate "$work/config/zelk/zelkplay.ini" && fail "offer without the suite"
touch "$work/suite/reelkit"
run "$work/suite/zelkplay" "$work/m.zlk" /S
[ "$rc" = 0 ] && [ "$(frames)" = 30 ] || fail "the offer (declined) stopped the play"
grep -qx "LastVersionCheckDate=$(date +%Y-%m-%d)" "$work/config/zelk/zelkplay.ini" ||
  fail "the offer did not record its date: $(cat "$work/config/zelk/zelkplay.ini")"
grep -qx "ZelkQuickPlay=/S" "$work/config/zelk/zelkplay.ini" || fail "the setting was lost"
echo "zelkplay bind e2e: passed"
