#!/usr/bin/env bash
# Installs what the tests need, builds a test preset and runs every test
# (unit, integration and end-to-end) inside a throwaway desktop session. The last line says which
# test cases were skipped and why; with SOLVANE_NO_SKIP=1 a skipped case fails the run.
# Usage: tools/run-tests.sh [--preset test|test-asan] [ctest arguments, for example -L unit]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=test
if [ "${1:-}" = "--preset" ]; then
  preset="${2:?usage: tools/run-tests.sh [--preset test|test-asan] [ctest arguments]}"
  shift 2
fi
case "$preset" in
  test | test-asan) ;;
  *) echo "usage: tools/run-tests.sh [--preset test|test-asan] [ctest arguments]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh run test
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
bash tools/report-skips.sh bash tools/test-session.sh ctest --preset "$preset" -j "$(nproc)" "$@"
