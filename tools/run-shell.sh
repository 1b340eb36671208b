#!/usr/bin/env bash
# Installs what the shell needs, builds the release preset and starts the shell.
# Usage: tools/run-shell.sh [-DSETTING=value ...] [-- shell arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

settings=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do settings+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift

bash tools/install-deps.sh
cmake --preset release "${settings[@]}" >/dev/null
cmake --build --preset release -j "$(nproc)" --target ormel-solvane
exec ./build/release/ormel-solvane "$@"
