#!/bin/sh
# Runs a command with a 64 KiB tmpfs mounted at $MEVO_SMALL_DISK, in a private user and mount
# namespace (no root needed where user namespaces are allowed; nothing is mounted for the
# rest of the machine). Where no such namespace can be made, the command runs without the
# variable and the tests that need the small disk skip.
dir=$(mktemp -d "${TMPDIR:-/tmp}/mevo-small-disk.XXXXXX")
trap 'rm -rf "$dir"' EXIT
if unshare -rm true 2>/dev/null; then
  unshare -rm sh -c '
    dir=$1; shift
    if mount -t tmpfs -o size=64k,mode=0777 mevo-small-disk "$dir" 2>/dev/null; then
      MEVO_SMALL_DISK=$dir "$@"
    else
      echo "with-small-disk: no tmpfs could be mounted; the full-disk tests skip" >&2
      "$@"
    fi' sh "$dir" "$@"
else
  echo "with-small-disk: no private mount namespace; the full-disk tests skip" >&2
  "$@"
fi
