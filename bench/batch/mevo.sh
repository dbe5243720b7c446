#!/bin/bash
# mevobatch-cli behind the command line of the tools in bench/peers, so the same harness
# times it and checks it:
#   mevo.sh JOB QUALITY CORES IN_DIR OUT_DIR [ASSETS_DIR]
# JOB A: 600 px wide, JPEG QUALITY. JOB B: A + frame.png stretched over the picture, the
# watermark at the bottom right and the text "Mevo图片批处理" (9 pt = 12 px, WenQuanYi Micro
# Hei, black) at the top right. Results are named after their sources (--source-names),
# as the checker expects. MEVOBATCH_CLI names the program (default: the release build of scripts/test).
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
# shellcheck source=../peers/common.sh
. "$HERE/../peers/common.sh"
job_args "$@"
CLI=${MEVOBATCH_CLI:-$REPO/build/release/src/cli/mevobatch-cli}
[ -x "$CLI" ] || { echo "mevo.sh: no $CLI (scripts/test builds it, or set MEVOBATCH_CLI)" >&2; exit 2; }

# A private settings file and program folder: the defaults, whatever the user configured.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config MEVOBATCH_HOME=$scratch/home

args=(--quiet --source-names -W "$TARGET_W" -q "$Q" -j "$CORES" -o "$OUT")
if [ "$JOB" = B ]; then
  args+=(--border "$FRAME" --mark "$WM" --mark-pos 0
         --text "$TEXT" --text-pos 3 --text-font "$TEXT_FONT_NAME" --text-size 9)
fi
"$CLI" "${args[@]}" "$IN"
