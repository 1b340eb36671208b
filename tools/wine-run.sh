#!/usr/bin/env bash
# Runs a program of the Windows cross build under wine, in the prefix WINEPREFIX names, with
# wine's own diagnostics off. tools/run-windows-tests.sh makes a throwaway prefix for it.
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "error: WINEPREFIX is not set; run the Windows tests with tools/run-windows-tests.sh" >&2
  exit 2
fi
export WINEDEBUG=-all
exec wine "$@"
