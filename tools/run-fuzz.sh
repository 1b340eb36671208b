#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang 19 with ASan and UBSan) and runs each for a
# bounded time from its seeds. Usage: tools/run-fuzz.sh [seconds per target, default 30]
set -euo pipefail

cd "$(dirname "$0")/.."
seconds="${1:-30}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j8

status=0
for target in build/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  # Seeds kept outside the project, read where they are: fuzz/external-seeds names them.
  while read -r target_name folder; do
    if [ "$target_name" = "$name" ] && [ -d "$folder" ]; then
      seeds+=("$folder")
    fi
  done < <(grep -v '^#' fuzz/external-seeds)
  echo "fuzzing $name for ${seconds}s"
  # New inputs go to the build folder's corpus; the committed seeds stay as they are.
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}" 2>"build/fuzz/$name.log"; then
    echo "$name failed; see build/fuzz/$name.log" >&2
    tail -n 40 "build/fuzz/$name.log" >&2
    status=1
  fi
done
exit "$status"
