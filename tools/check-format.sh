#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what the project's .clang-format gives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh format
# The tracked sources in a clone; every source outside the build folders in an unpacked archive.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.hpp' '*.h'
else
  find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run -Werror
