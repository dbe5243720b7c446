#!/bin/bash
# The decode-plus-encode floor of a batch: the codec work no tool can avoid, done with the
# standard libraries, to time beside mevobatch-cli in the same run.
#
#   floor.sh --prepare IN_DIR WORK_DIR   lists the pictures of IN_DIR and makes, untimed,
#                                        the 600 px picture of each (a PPM) for the encode
#   floor.sh WORK_DIR QUALITY CORES      the timed part, CORES processes at a time:
#     1. every JPEG decoded by libjpeg-turbo's djpeg at the smallest DCT scale (1/8, 1/4,
#        1/2) that keeps the width at least twice the 600 px target, with -nosmooth when
#        scaled, as the engine decodes it;
#     2. every PNG, GIF and BMP decoded whole by Pillow (they cannot be decoded smaller),
#        one Python process with a pool of CORES workers (its start-up, ~50 ms, counts);
#     3. every 600 px picture encoded by cjpeg at QUALITY, 4:4:4 from quality 90 as the
#        engine writes it, else 4:2:0.
# Left out: the resampling to 600 px and the writing of files (output goes to /dev/null).
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH"
export LC_ALL=C
TARGET_W=600

if [ "${1:-}" = --prepare ]; then
  IN=$(cd "${2:?usage: floor.sh --prepare IN_DIR WORK_DIR}" && pwd)
  W=${3:?usage: floor.sh --prepare IN_DIR WORK_DIR}
  for t in djpeg cjpeg convert identify; do
    command -v $t >/dev/null || { echo "floor.sh: $t is missing (apt-get install libjpeg-turbo-progs imagemagick)" >&2; exit 2; }
  done
  rm -rf "$W"
  mkdir -p "$W/small"
  : > "$W/jpeg.args"; : > "$W/other.list"; : > "$W/small.list"
  n=0
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    # Numbered links: the lists are split at blanks.
    ext=${f##*.}; ext=${ext,,}
    ln -s "$f" "$W/$n.$ext"
    read -r w _ <<< "$(identify -ping -format '%w %h' "${f}[0]" 2>/dev/null)"
    case $ext in
      jpg | jpeg)
        d=1
        for s in 8 4 2; do if [ $(( (w + s - 1) / s )) -ge $((2 * TARGET_W)) ]; then d=$s; break; fi; done
        if [ $d -gt 1 ]; then echo "-scale 1/$d -nosmooth $W/$n.$ext"; else echo "$W/$n.$ext"; fi >> "$W/jpeg.args" ;;
      *) echo "$W/$n.$ext" >> "$W/other.list" ;;
    esac
    convert "${f}[0]" -resize "${TARGET_W}x" -background white -alpha remove -alpha off "$W/small/$n.ppm" 2>/dev/null
    echo "$W/small/$n.ppm" >> "$W/small.list"
  done < <(find -L "$IN" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \
             -o -iname '*.gif' -o -iname '*.bmp' \) -print0 | sort -z)
  [ "$n" -gt 0 ] || { echo "floor.sh: no pictures in $IN" >&2; exit 2; }
  exit 0
fi

W=${1:?usage: floor.sh WORK_DIR QUALITY CORES}
Q=${2:?usage: floor.sh WORK_DIR QUALITY CORES}
CORES=${3:?usage: floor.sh WORK_DIR QUALITY CORES}
[ -f "$W/small.list" ] || { echo "floor.sh: $W is not prepared (floor.sh --prepare IN_DIR $W)" >&2; exit 2; }
sample=2x2
[ "$Q" -ge 90 ] && sample=1x1
xargs -r -L 1 -P "$CORES" djpeg -outfile /dev/null < "$W/jpeg.args"
if [ -s "$W/other.list" ]; then
  python3 -c '
import sys
from multiprocessing import Pool
from PIL import Image

def decode(path):
    with Image.open(path) as im:
        im.load()

with Pool(int(sys.argv[1])) as pool:
    pool.map(decode, open(sys.argv[2]).read().split(), chunksize=1)
' "$CORES" "$W/other.list"
fi
xargs -r -L 1 -P "$CORES" cjpeg -quality "$Q" -sample "$sample" -outfile /dev/null < "$W/small.list"
