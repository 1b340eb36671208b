#!/usr/bin/env bash
# Runs a test command (ctest) and ends with one line saying which test cases were skipped and
# why; exits with the command's status. The test programs append each skip to the file
# SOLVANE_SKIP_LOG names: program, case and reason per line, separated by tabs.
# Usage: tools/report-skips.sh COMMAND [ARGUMENTS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: tools/report-skips.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }

SOLVANE_SKIP_LOG="$(mktemp "${TMPDIR:-/tmp}/solvane-skips.XXXXXX")"
export SOLVANE_SKIP_LOG
trap 'rm -f "$SOLVANE_SKIP_LOG"' EXIT

status=0
"$@" || status=$?

if [ -s "$SOLVANE_SKIP_LOG" ]; then
  LC_ALL=C.UTF-8 awk -F'\t' '
    !seen[$1 FS $2]++ {
      if (!($3 in cases)) order[++reasons] = $3
      cases[$3]++
      if (!(($3 FS $1) in in_program)) { in_program[$3 FS $1] = 1; programs[$3]++ }
      total++
    }
    END {
      line = "skipped: " total (total == 1 ? " test case" : " test cases")
      for (i = 1; i <= reasons; i++) {
        r = order[i]
        line = line (i == 1 ? ": " : "; ") cases[r] " in " programs[r] \
               (programs[r] == 1 ? " program" : " programs") " (" r ")"
      }
      print line
    }' "$SOLVANE_SKIP_LOG"
else
  echo "skipped: none"
fi
exit "$status"
