#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang 19 with ASan and UBSan) and runs each for a
# bounded time, and at most a bounded number of inputs when one is given, from its seeds: the
# committed ones in fuzz/corpus/<name> and those taken from the conformance data
# ($SOLVANE_TESTDATA_DIR, by default ../shared/testdata, when it is there; with SOLVANE_NO_SKIP=1
# it must be). Installs the fuzz group of tools/install-deps.sh first.
# Usage: tools/run-fuzz.sh [seconds per target, default 30] [most inputs per target]
set -euo pipefail

cd "$(dirname "$0")/.."
bash tools/install-deps.sh fuzz
seconds="${1:-30}"
runs="${2:-}"
testdata="${SOLVANE_TESTDATA_DIR:-../shared/testdata}"
if [ ! -d "$testdata" ] && [ "${SOLVANE_NO_SKIP:-}" = 1 ]; then
  echo "error: no conformance data at $testdata, and SOLVANE_NO_SKIP=1 makes a missing part fail" >&2
  exit 1
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

seed_root="build/fuzz/seeds"
if [ -d "$testdata" ]; then
  rm -rf "$seed_root"
  python3 tools/fuzz_seeds.py "$testdata" "$seed_root"
else
  echo "no conformance data at $testdata: fuzzing from the committed seeds only"
fi

limits=(-max_total_time="$seconds")
[ -n "$runs" ] && limits+=(-runs="$runs")

status=0
for target in build/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  [ -d "$seed_root/$name" ] && seeds+=("$seed_root/$name")
  echo "fuzzing $name for ${seconds}s${runs:+, at most $runs inputs}"
  # New inputs go to the build folder's corpus; the committed seeds stay as they are.
  if ! "$target" "${limits[@]}" -print_final_stats=1 \
       -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}" 2>"build/fuzz/$name.log"; then
    echo "$name failed; see build/fuzz/$name.log" >&2
    tail -n 40 "build/fuzz/$name.log" >&2
    status=1
  else
    executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/$name.log")"
    echo "$name: ${executed:-?} inputs, no crash"
  fi
done
exit "$status"
