#!/usr/bin/env bash
# The shared library exports the public calls and nothing else: every defined dynamic symbol
# carries the Zelk prefix.
set -euo pipefail
lib="$1"
symbols="$(nm -D --defined-only "$lib" | awk '{print $NF}')"
[ -n "$symbols" ] || { echo "$lib exports nothing"; exit 1; }
others="$(grep -v '^Zelk' <<<"$symbols" || true)"
if [ -n "$others" ]; then
  echo "$lib exports names outside the public interface:"
  echo "$others"
  exit 1
fi
echo "$(wc -l <<<"$symbols") public calls exported"
