#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what the project's .clang-format gives.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format --dry-run -Werror
