#!/usr/bin/env bash
# Installs what the tests need, builds the test preset and runs every test
# (unit, integration and end-to-end) inside a throwaway desktop session.
# Extra arguments go to ctest, for example: tools/run-tests.sh -L unit
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
bash tools/test-session.sh ctest --preset test -j "$(nproc)" "$@"
