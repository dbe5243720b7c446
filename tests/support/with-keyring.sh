#!/bin/bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, whose
# keyrings live in a temporary folder that is removed afterwards.
set -eu
data=$(mktemp -d "${TMPDIR:-/tmp}/mevo-keyring.XXXXXX")
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data" MEVO_EXPECT_KEYRING=1
exec dbus-run-session -- bash -c '
  # The daemon hands its environment back on standard output; keep it out of the log.
  started=$(printf test | gnome-keyring-daemon --unlock --components=secrets 2>&1) || {
    echo "with-keyring: gnome-keyring-daemon did not start: $started" >&2; exit 1; }
  "$@"
' bash "$@"
