#!/usr/bin/env python3
"""Signs installer fixtures with a key of the test build's throwaway key ring.

  sign_installer.py HOMEDIR SIGNER appimage FILE
      writes into FILE's .sha256_sig section an armoured detached signature over the lower-case
      hex SHA-256 digest of FILE read with its .sha256_sig and .sig_key sections as zeros.
  sign_installer.py HOMEDIR SIGNER deb OUT MEMBER...
      builds the Debian package OUT from the members in the order given and an _gpgorigin
      member holding a detached signature over their concatenation; it stands where the word
      _gpgorigin stands among the members, and after them when it is not given.

Each run signs from a private copy of the key ring, so parallel runs share no agent.
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def detached_signature(homedir, signer, data, armor):
    with tempfile.TemporaryDirectory(prefix="solvane-sign-") as work:
        ring = os.path.join(work, "gnupg")
        shutil.copytree(homedir, ring, ignore=shutil.ignore_patterns("S.*", "*.lock"))
        os.chmod(ring, 0o700)
        # Names on gpg's command line are read as UTF-8, not in the charset of the locale.
        command = ["gpg", "--batch", "--utf8-strings", "--homedir", ring,
                   "--pinentry-mode", "loopback", "--passphrase", "", "--local-user", "=" + signer,
                   "--detach-sign", "--output", "-"]
        if armor:
            command.append("--armor")
        try:
            done = subprocess.run(command, input=data, capture_output=True, check=True)
        finally:
            subprocess.run(["gpgconf", "--homedir", ring, "--kill", "all"],
                           capture_output=True, check=False)
        return done.stdout


def elf_sections(image):
    shoff, = struct.unpack_from("<Q", image, 0x28)
    entsize, count, names_index = struct.unpack_from("<HHH", image, 0x3A)
    entries = []
    for i in range(count):
        name, = struct.unpack_from("<I", image, shoff + i * entsize)
        offset, size = struct.unpack_from("<QQ", image, shoff + i * entsize + 24)
        entries.append((name, offset, size))
    names_offset = entries[names_index][1]
    sections = {}
    for name, offset, size in entries:
        end = image.index(b"\0", names_offset + name)
        sections[image[names_offset + name:end].decode()] = (offset, size)
    return sections


def sign_appimage(homedir, signer, path):
    with open(path, "rb") as f:
        image = bytearray(f.read())
    sections = elf_sections(image)
    for name in (".sha256_sig", ".sig_key"):
        if name in sections:
            offset, size = sections[name]
            image[offset:offset + size] = bytes(size)
    digest = hashlib.sha256(image).hexdigest().encode()
    signature = detached_signature(homedir, signer, digest, armor=True)
    offset, size = sections[".sha256_sig"]
    if len(signature) >= size:
        sys.exit("the signature does not fit the .sha256_sig section")
    image[offset:offset + len(signature)] = signature
    with open(path, "wb") as f:
        f.write(image)


def build_deb(homedir, signer, out, members):
    if "_gpgorigin" not in members:
        members = [*members, "_gpgorigin"]
    signed = b"".join(open(m, "rb").read() for m in members if m != "_gpgorigin")
    with tempfile.TemporaryDirectory(prefix="solvane-deb-") as work:
        origin = os.path.join(work, "_gpgorigin")
        with open(origin, "wb") as f:
            f.write(detached_signature(homedir, signer, signed, armor=False))
        if os.path.exists(out):
            os.remove(out)
        members = [origin if m == "_gpgorigin" else m for m in members]
        # Appended one by one, so that a name given twice stands twice.
        subprocess.run(["ar", "qc", out, *members], check=True)


def main():
    homedir, signer, kind = sys.argv[1:4]
    if kind == "appimage":
        sign_appimage(homedir, signer, sys.argv[4])
    elif kind == "deb":
        build_deb(homedir, signer, sys.argv[4], sys.argv[5:])
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
