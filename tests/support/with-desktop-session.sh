#!/bin/bash
# Runs a command inside a private desktop session: a D-Bus session bus of its own, GSettings
# in a key file and xfconf's channels under a temporary folder that is removed afterwards.
# Nothing reaches the desktop of the person running the tests.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/mevo-desktop.XXXXXX") || exit 1
mkdir -p "$home/config"
export XDG_CONFIG_HOME="$home/config" GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME MEVO_PRIVATE_SESSION=1
dbus-run-session -- "$@"
status=$?
# A daemon the session started (xfconfd) may still be saving as the bus goes away.
rm -rf "$home" 2>/dev/null || { sleep 1; rm -rf "$home"; }
exit $status
