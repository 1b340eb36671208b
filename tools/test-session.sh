#!/usr/bin/env bash
# Runs a command inside a throwaway desktop session: a private HOME and XDG folders, a D-Bus
# session bus with an unlocked Secret Service keyring, and an Xvfb display managed by openbox.
set -euo pipefail

# As root, the session gets a network namespace of its own with just a loopback: the tests' servers
# on port 443 then collide with nothing on the machine, and nothing outside can be reached.
if [ -z "${SOLVANE_TEST_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  export SOLVANE_TEST_NETNS=1
  exec unshare --net -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi

if [ -z "${SOLVANE_TEST_SESSION:-}" ]; then
  export SOLVANE_TEST_SESSION=1
  exec dbus-run-session -- bash "$0" "$@"
fi

session=$(mktemp -d /tmp/solvane-session.XXXXXX)
export HOME="$session/home"
export XDG_RUNTIME_DIR="$session/run"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER
export NO_AT_BRIDGE=1  # no accessibility bus in tests

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$session"
}
trap cleanup EXIT

# The keyring reads its password on standard input and prints the variables that reach it.
eval "$(printf 'solvane-test-password' | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
export GNOME_KEYRING_CONTROL

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$session/display" 2>"$session/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$session/display")"

openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

status=0
"$@" || status=$?
exit $status
