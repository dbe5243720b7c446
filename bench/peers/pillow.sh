#!/bin/bash
# Pillow (Debian's python3-pil), as pillow_job.py describes: the way Image.thumbnail makes
# a small picture, CORES worker processes.
#   pillow.sh JOB QUALITY CORES IN_DIR OUT_DIR [ASSETS_DIR]
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"
job_args "$@"
exec python3 "$HERE/pillow_job.py" "$JOB" "$Q" "$CORES" "$IN" "$OUT" "$ASSETS" "${FONT:-none}"
