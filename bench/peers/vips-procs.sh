#!/bin/bash
# libvips command-line tools (libvips-tools; Debian 12 has no Python binding), in CORES
# processes, each on one thread (VIPS_CONCURRENCY=1).
#   Job A: vipsthumbnail, four pictures per process (shrink-on-load for JPEG, then a
#          Lanczos reduce).
#   Job B: per picture vipsthumbnail to a .v file, vipsheader for its height, vips thumbnail
#          --size force for the stretched frame, then one vips composite of picture, frame,
#          watermark and the text layer (made once with vips text) to the JPEG.
#   vips-procs.sh JOB QUALITY CORES IN_DIR OUT_DIR [ASSETS_DIR]
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"

if [ "${1:-}" = --one ]; then # Job B for the pictures given; the rest from the environment
  shift
  for in in "$@"; do
    base=${in##*/}
    t=$SCRATCH/${base%.*}
    vipsthumbnail "$in" -s "${TARGET_W}x" -o "$t.v"
    H=$(vipsheader -f height "$t.v")
    vips thumbnail "$FRAME" "$t.frame.v" "$TARGET_W" --height "$H" --size force
    vips composite "$t.v $t.frame.v $WM $TEXT_LAYER" "$(out_path "$in")[Q=$Q,strip,background=255]" "2 2 2" \
      --x "0 $((TARGET_W - 120 - MARGIN)) $TEXT_X" --y "0 $((H - 40 - MARGIN)) $MARGIN"
    rm -f "$t.v" "$t.frame.v"
  done
  exit 0
fi

job_args "$@"
export VIPS_CONCURRENCY=1
if [ "$JOB" = A ]; then
  pictures | xargs -0 -r -n 4 -P "$CORES" vipsthumbnail -s "${TARGET_W}x" -o "$OUT/%s.jpg[Q=$Q,strip,background=255]"
  exit 0
fi

SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
# The text in black, its coverage as the alpha band.
vips text "$SCRATCH/ink.v" "$TEXT" --fontfile "$FONT" --font "$TEXT_FONT_NAME ${TEXT_PX}" --dpi 72
vips linear "$SCRATCH/ink.v" "$SCRATCH/black.v" 0 0 --uchar
vips bandjoin "$SCRATCH/black.v $SCRATCH/black.v $SCRATCH/black.v $SCRATCH/ink.v" "$SCRATCH/rgba.v"
vips copy "$SCRATCH/rgba.v" "$SCRATCH/text.v" --interpretation srgb
TEXT_LAYER=$SCRATCH/text.v
TEXT_X=$((TARGET_W - MARGIN - $(vipsheader -f width "$TEXT_LAYER")))
export JOB Q OUT FRAME WM SCRATCH TEXT_LAYER TEXT_X
pictures | xargs -0 -r -n 2 -P "$CORES" "$0" --one
