#!/usr/bin/env bash
# Builds the Windows cross build (preset windows-test, mingw-w64) and runs its tests under wine
# in a throwaway prefix, which is removed afterwards together with its wine server.
# Usage: tools/run-windows-tests.sh [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh windows
cmake --preset windows-test
cmake --build --preset windows-test -j "$(nproc)"

WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/solvane-wine.XXXXXX")"
# No .NET or HTML engine is needed: wine is told not to offer to install them.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# The prefix is made once, before the tests share it.
wineboot --init >/dev/null 2>&1
wineserver -w
bash tools/report-skips.sh ctest --preset windows-test -j "$(nproc)" "$@"
