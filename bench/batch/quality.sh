#!/bin/bash
# quality.sh CORPUS_DIR
#
# Output quality of Job A (600 px wide, JPEG q=100) on five photos of the corpus
# (bench/corpus/make-corpus.sh), for mevobatch-cli and the tools of bench/peers, against
# one reference: ImageMagick -filter Lanczos -resize 600x of the full-size decode, kept as
# PNG. "ceiling" is that reference itself through JPEG q=100 4:4:4: the most a JPEG at
# q=100 can score. ssim.py measures SSIM on the luma plane and PSNR over RGB.
# Prints mevo's figures per photo, then per tool the mean and minimum SSIM, the mean PSNR,
# the mean file size and the chroma sampling written (luma factors).
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH"
HERE=$(cd "$(dirname "$0")" && pwd)
PEERS=$(cd "$HERE/../peers" && pwd)
C=$(cd "${1:?usage: quality.sh CORPUS_DIR}" && pwd)
PHOTOS="j01-brushes.jpg j05-clock.jpg j09-tree.jpg j13-bird.jpg j15-ladybird.jpg"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
mkdir -p "$W/in" "$W/ref" "$W/ceiling"
for p in $PHOTOS; do
  [ -f "$C/$p" ] || { echo "quality.sh: no $C/$p; build the corpus with bench/corpus/make-corpus.sh $C" >&2; exit 2; }
  ln -s "$C/$p" "$W/in/$p"
  convert "$C/$p" -filter Lanczos -resize 600x "$W/ref/${p%.*}.png"
  convert "$W/ref/${p%.*}.png" -sampling-factor 1x1 -quality 100 "$W/ceiling/${p%.*}.jpg"
done

rows() { # tool -> photo SSIM PSNR bytes sampling, one line per photo
  local p s
  for p in $PHOTOS; do
    s=${p%.*}
    printf '%s\t%s\t%s\t%s\n' "$s" "$(python3 "$PEERS/ssim.py" "$W/ref/$s.png" "$W/$1/$s.jpg" | cut -f2,3)" \
      "$(stat -c %s "$W/$1/$s.jpg")" "$(identify -format '%[jpeg:sampling-factor]' "$W/$1/$s.jpg" | cut -d, -f1)"
  done
}

"$HERE/mevo.sh" A 100 2 "$W/in" "$W/mevo" >/dev/null
for t in pillow im im-hint vips-procs; do "$PEERS/$t.sh" A 100 2 "$W/in" "$W/$t" >/dev/null 2>&1; done

echo "mevo, per photo"
printf 'photo\tSSIM_Y\tPSNR_RGB_dB\tbytes\tluma_sampling\n'
rows mevo
echo
printf 'tool\tmean_SSIM_Y\tmin_SSIM_Y\tmean_PSNR_RGB_dB\tmean_bytes\tluma_sampling\n'
for t in ceiling mevo pillow im im-hint vips-procs; do
  rows "$t" | awk -F'\t' -v t="$t" '
    { n++; s += $2; p += $3; b += $4; if (n == 1 || $2 < lo) lo = $2; if (!seen[$5]++) f = f (f == "" ? "" : "|") $5 }
    END { printf "%s\t%.4f\t%.4f\t%.2f\t%d\t%s\n", t, s / n, lo, p / n, b / n, f }'
done
