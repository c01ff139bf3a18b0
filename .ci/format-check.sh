#!/usr/bin/env bash
# clang-format check of the C and C++ files changed since the landing named in .ci/format-base,
# committed or not: whoever touches a file leaves it formatted, and older files are checked once
# they change. ZELK_FORMAT_BASE=<commit> compares against another commit (e.g. a branch's merge
# base with main).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

patterns=('*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
base="${ZELK_FORMAT_BASE:-$(tr -d '[:space:]' < .ci/format-base)}"
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  # A shallow clone may not reach the base: check what the last commit changed.
  echo "format check: $base is not in this clone; checking the last commit's files"
  base="$(git rev-parse --verify -q HEAD~1 || git hash-object -t tree /dev/null)"
fi
mapfile -t files < <({
  git diff --name-only --diff-filter=d "$base" -- "${patterns[@]}"
  git ls-files --others --exclude-standard -- "${patterns[@]}"
} | sort -u)
echo "format check: ${#files[@]} changed C/C++ file(s)"
[ ${#files[@]} -eq 0 ] || clang-format --dry-run -Werror "${files[@]}"
