#!/usr/bin/env bash
# Installs what the shell needs, builds the release preset and starts the shell.
# Usage: tools/run-shell.sh [-DSETTING=value ...] [-- shell arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: tools/run-shell.sh [-DSETTING=value ...] [-- shell arguments]"
settings=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    -DSOLVANE_TRUST_TEST_CERT=* | -DSOLVANE_TEST_BUILD=*)
      echo "error: ${1%%=*} belongs to the test builds only; the shell trusts the system's certificate authorities" >&2
      exit 2 ;;
    -D?*=*) settings+=("$1") ;;
    *) echo "$usage" >&2; echo "  (not a -DSETTING=value build setting: $1)" >&2; exit 2 ;;
  esac
  shift
done
[ "${1:-}" = "--" ] && shift

bash tools/install-deps.sh run
cmake --preset release "${settings[@]}" >/dev/null
cmake --build --preset release -j "$(nproc)" --target ormel-solvane
exec ./build/release/ormel-solvane "$@"
