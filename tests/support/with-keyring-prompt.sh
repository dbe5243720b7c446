#!/bin/bash
# Runs a command inside a private D-Bus session whose gnome-keyring has to ask the user
# before it can store a password:
#   absent  no keyring at all: storing asks for the password of a new keyring;
#   locked  a keyring holding the program's FTP password ("stored-before"), locked: storing
#           and reading ask to unlock it.
# The prompts are the keyring's own (gcr-prompter), shown on a private virtual display where
# nobody answers them. MEVO_KEYRING_MODE tells the command which case it runs in.
set -eu
mode=$1
shift
case "$mode" in absent | locked) ;; *) echo "with-keyring-prompt: absent or locked, not '$mode'" >&2; exit 2 ;; esac

data=$(mktemp -d "${TMPDIR:-/tmp}/mevo-keyring-prompt.XXXXXX")
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

# A display of our own for the prompter; Xvfb writes its number once it accepts clients.
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$data/display" >"$data/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$data/display" ] && break
  sleep 0.1
done
[ -s "$data/display" ] || { echo "with-keyring-prompt: Xvfb did not start" >&2; cat "$data/xvfb.log" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$data/display")" XDG_DATA_HOME="$data" MEVO_KEYRING_MODE="$mode"
unset WAYLAND_DISPLAY
dbus-run-session -- bash -c '
  set -eu
  if [ "$MEVO_KEYRING_MODE" = absent ]; then
    gnome-keyring-daemon --start --components=secrets >/dev/null
    # Wait until the daemon holds its name: a request before that would have the bus start
    # a second daemon, whose prompts may never show.
    for _ in $(seq 100); do
      gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
      sleep 0.1
    done
  else
    printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    printf stored-before | secret-tool store --label="mevobatch FtpPSW" \
      xdg:schema org.mevobatch.Password application mevobatch key FtpPSW
    gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
      --method org.freedesktop.Secret.Service.Lock "[\"/org/freedesktop/secrets/collection/login\"]" >/dev/null
  fi
  "$@"
' bash "$@"
