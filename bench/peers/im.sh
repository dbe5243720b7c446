#!/bin/bash
# ImageMagick 6 `convert`, one process per picture, CORES of them at a time, each on one
# thread. IM_HINT=1 (im-hint.sh) adds -define jpeg:size=1200x1: libjpeg then decodes a JPEG
# at the smallest DCT scale still at least twice the target width.
#   im.sh JOB QUALITY CORES IN_DIR OUT_DIR [ASSETS_DIR]
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/common.sh"

if [ "${1:-}" = --one ]; then # one picture; the rest comes from the environment
  in=$2
  out=$(out_path "$in")
  hint=()
  [ "${IM_HINT:-0}" = 1 ] && hint=(-define "jpeg:size=$((TARGET_W * 2))x1")
  base=("${hint[@]}" "${in}[0]" -resize "${TARGET_W}x" -background white -alpha remove -alpha off)
  if [ "$JOB" = A ]; then
    exec convert "${base[@]}" -strip -quality "$Q" "$out"
  fi
  # The frame is stretched to the output size, which needs the height: the header only.
  read -r w h <<< "$(identify -ping -format '%w %h' "${in}[0]")"
  H=$(( (h * TARGET_W + w / 2) / w ))
  # TrueColor: a grey photo would otherwise come out as a grey JPEG, frame and logo grey too.
  exec convert "${base[@]}" -type TrueColor \
    \( "$FRAME" -resize "${TARGET_W}x${H}!" \) -composite \
    "$WM" -gravity SouthEast -geometry "+${MARGIN}+${MARGIN}" -composite \
    -gravity NorthEast -font "$FONT" -pointsize "$TEXT_PX" -fill black -annotate "+${MARGIN}+${MARGIN}" "$TEXT" \
    -strip -quality "$Q" "$out"
fi

job_args "$@"
export JOB Q OUT FRAME WM FONT IM_HINT MAGICK_THREAD_LIMIT=1
pictures | xargs -0 -r -n 1 -P "$CORES" "$0" --one
