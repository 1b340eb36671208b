#!/usr/bin/env bash
# Makes the Authenticode fixtures of the verification tests from an unsigned program, with
# throwaway keys made here: a root certificate the tests trust (root.der), the program signed
# by "Solvane Test Publisher" under that root (signed.exe), and the same program signed by a
# self-signed certificate of the same name that no one trusts (untrusted.exe).
# Usage: make-signed-fixtures.sh PROGRAM OUTPUT-FOLDER
set -euo pipefail
program="$1"
out="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Solvane Test Root" \
  -keyout "$work/root.key" -out "$work/root.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" > "$work/signer.ext"
openssl req -newkey rsa:2048 -nodes -subj "/CN=Solvane Test Publisher" \
  -keyout "$work/signer.key" -out "$work/signer.csr" 2>/dev/null
openssl x509 -req -days 3650 -in "$work/signer.csr" -CA "$work/root.pem" \
  -CAkey "$work/root.key" -CAcreateserial -extfile "$work/signer.ext" \
  -out "$work/signer.pem" 2>/dev/null
cat "$work/signer.pem" "$work/root.pem" > "$work/chain.pem"

openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Solvane Test Publisher" \
  -keyout "$work/stranger.key" -out "$work/stranger.pem" \
  -addext "extendedKeyUsage=codeSigning" 2>/dev/null

osslsigncode sign -certs "$work/chain.pem" -key "$work/signer.key" -h sha256 \
  -in "$program" -out "$work/signed.exe" >/dev/null
osslsigncode sign -certs "$work/stranger.pem" -key "$work/stranger.key" -h sha256 \
  -in "$program" -out "$work/untrusted.exe" >/dev/null
openssl x509 -in "$work/root.pem" -outform DER -out "$work/root.der"
mv "$work/signed.exe" "$work/untrusted.exe" "$work/root.der" "$out/"
