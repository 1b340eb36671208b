#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the project's own C++ sources and fails on
# any finding. The sources and their flags come from the compile_commands.json of the test preset
# and, for the fuzz targets, of the fuzz preset; only the generated headers are built first.
# Usage: tools/run-tidy.sh [jobs, default 4] [path regex limiting the files, default all]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-4}"
only="${2:-.}"

# Debian 12's clang-tidy 14 cannot read C++23; version 19 can. Configuring the two presets needs
# the libraries of the build, the tests and the fuzz targets.
bash tools/install-deps.sh run test fuzz tidy
tidy=clang-tidy-19

# asio recognises coroutines only under GCC's feature macros; clang 19 has them under others.
extra=(--extra-arg=-Wno-unknown-warning-option --extra-arg=-DASIO_HAS_CO_AWAIT=1
  --extra-arg=-DASIO_HAS_STD_COROUTINE=1)

prepare() {
  local preset="$1"
  cmake --preset "$preset" >/dev/null
  local generated
  generated=$(ninja -C "build/$preset" -t targets all | sed -n 's|^\([^:]*generated/[^:]*\.hpp\):.*|\1|p')
  [ -z "$generated" ] || ninja -C "build/$preset" $generated >/dev/null
}

# Lists the project's own C++ sources in a preset's compilation database, matching $only.
sources_of() {
  python3 - "build/$1/compile_commands.json" "$PWD" "$2" "$only" <<'PY'
import json, re, sys
database, root, part, only = sys.argv[1:]
files = sorted({entry["file"] for entry in json.load(open(database))})
for name in files:
    relative = name[len(root) + 1:] if name.startswith(root + "/") else None
    if relative is None or relative.startswith("build/") or not relative.endswith(".cpp"):
        continue
    if re.match(part, relative) and re.search(only, relative):
        print(name)
PY
}

prepare test
prepare fuzz

findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
status=0
for pair in "test:^(?!fuzz/)" "fuzz:^fuzz/"; do
  preset="${pair%%:*}"
  part="${pair#*:}"
  sources_of "$preset" "$part" | xargs -r -P "$jobs" -n 2 "$tidy" -p "build/$preset" --quiet \
    "${extra[@]}" >>"$findings" 2>/dev/null || status=1
done

# A header's finding is reported once per file that includes it; show each once.
grep -E '^[^ ].*: (warning|error): ' "$findings" | sort -u || true
if [ "$status" -ne 0 ]; then
  echo "clang-tidy found problems" >&2
  exit 1
fi
echo "clang-tidy: no findings"
