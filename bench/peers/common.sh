# shellcheck shell=bash disable=SC2034 # the settings are for the scripts that source this
# Sourced by the tool scripts of bench/peers and by bench/batch/mevo.sh. Every tool script
# takes the same command line and does the same job:
#
#   TOOL.sh JOB QUALITY CORES IN_DIR OUT_DIR [ASSETS_DIR]
#
#   JOB       A: every picture to 600 px wide (height by aspect), transparency on white,
#                first frame of a GIF, no metadata, JPEG at QUALITY
#             B: A, then assets/frame.png stretched over the whole picture, assets/watermark.png
#                at the bottom right (5 px margin) and the text "Mevo图片批处理" (12 px, black,
#                WenQuanYi Micro Hei) at the top right (5 px margin)
#   CORES     how many cores the tool may use (processes or threads)
#   IN_DIR    the pictures: *.jpg *.jpeg *.png *.gif *.bmp directly inside it
#   OUT_DIR   created if missing; OUT_DIR/<name without extension>.jpg per picture
#   ASSETS    frame.png and watermark.png; default IN_DIR/assets, else IN_DIR/../assets
#
# Each tool keeps its own resampling filter and chroma subsampling.
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH" # Debian's tools, not wrappers earlier in PATH
export LC_ALL=C.UTF-8

TARGET_W=600
TEXT="Mevo图片批处理"
TEXT_PX=12
MARGIN=5
TEXT_FONT_NAME="WenQuanYi Micro Hei"

# Reads the command line into JOB Q CORES IN OUT ASSETS FRAME WM (and FONT for Job B).
job_args() {
  if [ $# -lt 5 ]; then
    echo "usage: $(basename "$0") A|B QUALITY CORES IN_DIR OUT_DIR [ASSETS_DIR]" >&2
    exit 2
  fi
  JOB=$1 Q=$2 CORES=$3 IN=$4 OUT=$5 ASSETS=${6:-}
  case $JOB in A | B) ;; *) echo "$(basename "$0"): JOB is A or B, not '$JOB'" >&2; exit 2 ;; esac
  [ -d "$IN" ] || { echo "$(basename "$0"): no folder $IN" >&2; exit 2; }
  if [ -z "$ASSETS" ]; then
    if [ -d "$IN/assets" ]; then ASSETS=$IN/assets; else ASSETS=$IN/../assets; fi
  fi
  FRAME=$ASSETS/frame.png
  WM=$ASSETS/watermark.png
  FONT=
  if [ "$JOB" = B ]; then
    if [ ! -f "$FRAME" ] || [ ! -f "$WM" ]; then
      echo "$(basename "$0"): no frame.png and watermark.png in $ASSETS" >&2; exit 2
    fi
    FONT=$(fc-match -f '%{file}' "$TEXT_FONT_NAME")
    case $FONT in *wqy*) ;; *) echo "$(basename "$0"): the font is missing (apt-get install fonts-wqy-microhei)" >&2; exit 2 ;; esac
  fi
  mkdir -p "$OUT"
}

# The input pictures, sorted, NUL-separated.
pictures() {
  find -L "$IN" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \
    -o -iname '*.gif' -o -iname '*.bmp' \) -print0 | sort -z
}

# OUT_DIR/<name without extension>.jpg for an input picture.
out_path() {
  local base=${1##*/}
  echo "$OUT/${base%.*}.jpg"
}
