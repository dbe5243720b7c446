#!/bin/bash
# quality.sh CORPUS_DIR
#
# Output quality of Job A (600 px wide, JPEG q=100) of mevobatch-cli on the five photos of
# ../shared/bench/quality.sh, against the same reference: ImageMagick -filter Lanczos
# -resize 600x of the full-size decode, kept as PNG. Prints SSIM (luma) and PSNR (RGB) per
# photo, their mean and minimum, and the chroma subsampling written.
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH"
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
SHARED=${MEVO_SHARED_BENCH:-$REPO/../shared/bench}
C=$(cd "${1:?usage: quality.sh CORPUS_DIR}" && pwd)
PHOTOS="j01-brushes.jpg j05-clock.jpg j09-tree.jpg j13-bird.jpg j15-ladybird.jpg"
W=$(mktemp -d); trap 'rm -rf "$W"' EXIT
mkdir -p "$W/in" "$W/ref"
for p in $PHOTOS; do
  ln -s "$C/$p" "$W/in/$p"
  convert "$C/$p" -filter Lanczos -resize 600x "$W/ref/${p%.*}.png"
done
"$HERE/mevo.sh" A 100 2 "$W/in" "$W/mevo"
printf 'photo\tSSIM_Y\tPSNR_RGB_dB\tbytes\tsampling\n'
for p in $PHOTOS; do
  s=${p%.*}
  printf '%s\t%s\t%s\t%s\n' "$s" "$(python3 "$SHARED/ssim.py" "$W/ref/$s.png" "$W/mevo/$s.jpg" | cut -f2,3)" \
    "$(stat -c %s "$W/mevo/$s.jpg")" "$(identify -format '%[jpeg:sampling-factor]' "$W/mevo/$s.jpg")"
done | tee "$W/rows"
awk -F'\t' '{ n++; s += $2; p += $3; if (n == 1 || $2 < mn) mn = $2 }
  END { printf "mean SSIM_Y %.4f  min SSIM_Y %.4f  mean PSNR %.2f dB\n", s / n, mn, p / n }' "$W/rows"
