#!/usr/bin/env bash
# Installs the Debian 12 packages the shell needs.
# Usage: tools/install-deps.sh run    what building and running the shell needs
#        tools/install-deps.sh test   that, and what the tests, benchmarks and checks add
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev
  libasio-dev libsecret-1-dev libicu-dev libbrotli-dev brotli fonts-noto-color-emoji
  libgpgme-dev libssl-dev gnupg gpg-agent
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy-19 libx11-dev libxtst-dev
  xvfb xauth x11-utils openbox dbus dbus-x11 gnome-keyring
  python3 openssl iproute2 util-linux binutils clang-19 libclang-rt-19-dev
  g++-mingw-w64-x86-64-posix wine wine64 googletest osslsigncode
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/install-deps.sh run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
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
