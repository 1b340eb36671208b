#!/usr/bin/env bash
# Installs the Debian 12 packages of one or more purposes; each tools/ script asks for its own.
# Usage: tools/install-deps.sh GROUP...
#   run      building and running the shell                         (tools/run-shell.sh)
#   test     what the tests and benchmarks add to run               (tools/run-tests.sh: run test)
#   fuzz     building the fuzz targets with clang 19, from run      (tools/run-fuzz.sh)
#   format   the formatting check                                   (tools/check-format.sh)
#   tidy     the static analysis, with run, test and fuzz            (tools/run-tidy.sh)
#   windows  the Windows cross build and wine                       (tools/run-windows-tests.sh)
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev
  libasio-dev libsecret-1-dev libicu-dev libbrotli-dev brotli fonts-noto-color-emoji
  libgpgme-dev libssl-dev gnupg gpg-agent
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libxtst-dev
  xvfb x11-utils openbox dbus gnome-keyring
  python3 openssl iproute2 util-linux binutils
)
# The fuzz preset configures the whole tree, so it needs the run group's libraries as well.
fuzz_packages=("${run_packages[@]}" clang-19 libclang-rt-19-dev python3)
format_packages=(clang-format)
tidy_packages=(clang-tidy-19)
# The cross build takes ICU's and nlohmann json's headers from the host.
windows_packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix googletest libicu-dev nlohmann-json3-dev
  wine wine64 osslsigncode openssl
)

usage="usage: tools/install-deps.sh run|test|fuzz|format|tidy|windows ..."
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
packages=()
for group in "$@"; do
  case "$group" in
    run) packages+=("${run_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    format) packages+=("${format_packages[@]}") ;;
    tidy) packages+=("${tidy_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "error: these Debian packages are missing and installing them needs root or sudo: ${missing[*]}" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
