#!/usr/bin/python3 -Xutf8
"""Stands in for a program in tests: started through a link named like that program (which,
spd-say), it appends one JSON line about the run to the file named by SOLVANE_TEST_TOOL_LOG:
the program's name, its arguments and what its three standard streams are connected to.

As "which" it exits 0 when every name it is given is an executable file beside it, else 1;
as anything else it exits 0."""
import fcntl
import json
import os
import sys


def stream_target(fd):
    try:
        return os.readlink("/proc/self/fd/%d" % fd)
    except OSError:
        return None


def main():
    name = os.path.basename(sys.argv[0])
    record = {"program": name, "args": sys.argv[1:],
              "streams": [stream_target(fd) for fd in (0, 1, 2)]}
    log = os.environ.get("SOLVANE_TEST_TOOL_LOG")
    if log:
        with open(log, "a", encoding="utf-8") as f:
            fcntl.flock(f, fcntl.LOCK_EX)
            f.write(json.dumps(record) + "\n")
    if name == "which":
        here = os.path.dirname(os.path.abspath(sys.argv[0]))
        found = all(os.access(os.path.join(here, wanted), os.X_OK) for wanted in sys.argv[1:])
        return 0 if found and len(sys.argv) > 1 else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
