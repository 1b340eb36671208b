#!/usr/bin/env bash
# Runs the skipping program a few ways and checks what the entry point and tools/report-skips.sh
# make of its skips: exit status, the skip log and the summary line.
# Usage: check.sh SKIPPING-PROGRAM SOURCE-DIR
set -uo pipefail
program="$1"
report="$2/tools/report-skips.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# name | filter | SOLVANE_NO_SKIP | SOLVANE_SKIP_ALLOWED | expected status
while IFS='|' read -r name filter no_skip allowed expected; do
  status=0
  SOLVANE_SKIP_LOG="$work/$name.log" SOLVANE_NO_SKIP="$no_skip" SOLVANE_SKIP_ALLOWED="$allowed" \
    "$program" --gtest_filter="$filter" >"$work/$name.out" 2>&1 || status=$?
  [ "$status" -eq "$expected" ] || fail "$name: exit status $status, expected $expected"
done <<'CASES'
all pass|Reporting.Passes|||0
a skip among passes|Reporting.Passes:Reporting.Skips|||77
a skip when skips are forbidden|Reporting.Skips|1||1
an allowed skip when skips are forbidden|Reporting.Skips|1|Other.Case:Reporting.Skips|77
a skip allowed only by a longer name|Reporting.Skips|1|Reporting.SkipsNot:Reporting|1
a failure beside a skip|Reporting.Skips:Reporting.Fails|||1
CASES

expected_line="$(printf 'skipping_program\tReporting.Skips\tneeds a part that is missing')"
[ "$(cat "$work/a skip among passes.log" 2>/dev/null)" = "$expected_line" ] ||
  fail "the skip log holds '$(cat "$work/a skip among passes.log" 2>/dev/null)'"
[ "$(cat "$work/a failure beside a skip.log" 2>/dev/null)" = "$expected_line" ] ||
  fail "a failing run logged '$(cat "$work/a failure beside a skip.log" 2>/dev/null)'"
[ ! -e "$work/all pass.log" ] || fail "a run without skips wrote a skip log"

# The summary counts each case once and groups cases by reason.
summary="$(SOLVANE_NO_SKIP='' bash "$report" bash -c "
  '$program' --gtest_filter=Reporting.Skips >/dev/null
  '$program' --gtest_filter=Reporting.Skips >/dev/null
  exit 3" | tail -n 1)"
[ "$summary" = "skipped: 1 test case: 1 in 1 program (needs a part that is missing)" ] ||
  fail "summary line '$summary'"
status=0
bash "$report" bash -c "exit 3" >/dev/null || status=$?
[ "$status" -eq 3 ] || fail "report-skips.sh exits $status, not the command's 3"
[ "$(bash "$report" true)" = "skipped: none" ] || fail "no 'skipped: none' line without skips"

[ "$failures" -eq 0 ] && echo "skip reporting: all checks passed"
exit $((failures > 0))
