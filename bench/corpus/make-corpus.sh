#!/bin/bash
# make-corpus.sh OUT_DIR
#
# Builds the benchmark corpus of real photographs from Debian 12 wallpaper packages, as
# recipe.tsv (beside this script) lists them:
#   OUT_DIR/          40 pictures: 24 JPEG, 6 PNG (2 with alpha), 5 GIF, 5 BMP
#   OUT_DIR/large/    8 JPEG of 12 MP (4000x3000, one 3000x4000), q=92
#   OUT_DIR/assets/   watermark.png (120x40, semi-transparent logo, no font needed) and
#                     frame.png (800x600, opaque 20 px dark-red frame, transparent centre)
#   OUT_DIR/SOURCES.txt       the packages (version, sha256 of the .deb) and the recipe's hash
#   OUT_DIR/MANIFEST.sha256   sha256 of every file above
#
# Needs apt-get with current package lists (apt-get update), dpkg-deb and ImageMagick 6
# (package imagemagick). Nothing is installed: the packages are fetched with
# `apt-get download` and unpacked with `dpkg-deb -x` into a temporary folder.
# Idempotent: when SOURCES.txt names the same recipe and MANIFEST.sha256 verifies, nothing
# is rebuilt. The output does not depend on the time or the machine (no dates, no
# metadata), so a rebuild gives the same bytes. CORPUS_DEB_CACHE=DIR keeps the .deb files.
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH" # Debian's ImageMagick, not a wrapper earlier in PATH
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
RECIPE_FILE=$HERE/recipe.tsv
OUT=${1:?usage: make-corpus.sh OUT_DIR}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)

for tool in apt-get dpkg-deb convert identify sha256sum; do
  command -v "$tool" >/dev/null || {
    echo "make-corpus: $tool is missing (apt-get install imagemagick dpkg apt)" >&2; exit 2; }
done

# The recipe's identity: this script and the table. Editing either rebuilds the corpus.
RECIPE=$(cat "$0" "$RECIPE_FILE" | sha256sum | cut -c1-16)

summary() {
  echo "== corpus $OUT"
  local set dir
  for set in main large; do
    dir=$OUT; [ "$set" = large ] && dir=$OUT/large
    for f in "$dir"/*.jpg "$dir"/*.png "$dir"/*.gif "$dir"/*.bmp; do
      if [ -f "$f" ]; then echo "$(identify -ping -format '%w %h' "${f}[0]" 2>/dev/null) ${f##*.} $(stat -c %s "$f")"; fi
    done | awk -v set="$set" '
        { n++; px[n] = $1 * $2; dim[n] = $1 "x" $2; kind[$3]++; bytes += $4; mp += $1 * $2 / 1e6 }
        END {
          if (!n) exit
          for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (px[j] < px[i]) {
            t = px[i]; px[i] = px[j]; px[j] = t; t = dim[i]; dim[i] = dim[j]; dim[j] = t }
          printf "%-6s %d files:", set, n
          split("jpg png gif bmp", k, " ")
          for (i = 1; i <= 4; i++) if (kind[k[i]]) printf " %s=%d", k[i], kind[k[i]]
          printf "\n       by pixel count: min %s, median %s, max %s\n", dim[1], dim[int((n + 1) / 2)], dim[n]
          printf "       %.1f megapixels, %d bytes\n", mp, bytes }'
  done
  echo "       in all (assets, lists): $(find "$OUT" -type f | wc -l) files, $(du -sb "$OUT" | cut -f1) bytes"
}

if [ -s "$OUT/MANIFEST.sha256" ] && grep -qx "recipe $RECIPE" "$OUT/SOURCES.txt" 2>/dev/null &&
   (cd "$OUT" && sha256sum --quiet --strict -c MANIFEST.sha256 >/dev/null 2>&1); then
  echo "make-corpus: $OUT is complete (MANIFEST.sha256 verifies); nothing rebuilt"
  summary
  exit 0
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DEBS=${CORPUS_DEB_CACHE:-$WORK/debs}
mkdir -p "$DEBS" "$WORK/root"
rm -f "$OUT/MANIFEST.sha256" # an interrupted build never passes for a complete one

# Fetch and unpack each package once.
: > "$WORK/sources"
grep -v '^#' "$RECIPE_FILE" | cut -f2 | sort -u > "$WORK/packages"
while read -r pkg; do
  if ! compgen -G "$DEBS/${pkg}_*.deb" >/dev/null; then
    (cd "$DEBS" && apt-get download "$pkg" </dev/null >/dev/null 2>"$WORK/apt.err") || {
      echo "make-corpus: apt-get download $pkg failed (run apt-get update first?)" >&2
      cat "$WORK/apt.err" >&2; exit 3; }
  fi
  deb=$(printf '%s\n' "$DEBS/${pkg}"_*.deb | sort -V | tail -1)
  dpkg-deb -x "$deb" "$WORK/root/$pkg"
  printf 'package %s %s sha256=%s\n' "$pkg" "$(dpkg-deb -f "$deb" Version)" "$(sha256sum "$deb" | cut -c1-16)" >> "$WORK/sources"
done < "$WORK/packages"

# No metadata and no time chunks, so the bytes depend on the recipe alone.
# shellcheck disable=SC2054 # the commas belong to one argument
PLAIN=(-strip +set date:create +set date:modify -define png:exclude-chunks=date,time)

make_one() { # name source action [args]
  local name=$1 src=$2 dst=$OUT/$1 action=$3 w h
  shift 3
  case $action in
    copy) cp "$src" "$dst" ;;
    jpeg) local progressive=()
          [ "${3:-}" = prog ] && progressive=(-interlace JPEG)
          convert "$src" -resize "$1x" "${PLAIN[@]}" -quality "$2" "${progressive[@]}" "$dst" ;;
    png)  if [ "${1:-}" = alpha ]; then
            # opaque inside an ellipse of 90 % of each side, fading out over ~12 px
            read -r w h <<< "$(identify -format '%w %h' "$src")"
            convert "$src" \( -size "${w}x${h}" xc:black -fill white \
                -draw "ellipse $((w / 2)),$((h / 2)) $((w * 45 / 100)),$((h * 45 / 100)) 0,360" -blur 0x12 \) \
              -alpha off -compose CopyOpacity -composite "${PLAIN[@]}" "PNG32:$dst"
          else
            convert "$src" "${PLAIN[@]}" "PNG24:$dst"
          fi ;;
    gif)  convert "$src" "${PLAIN[@]}" "$dst" ;;
    bmp)  convert "$src" "${PLAIN[@]}" -type TrueColor "BMP3:$dst" ;;
    large) local box=4000x3000
           read -r w h <<< "$(identify -format '%w %h' "$src")"
           [ "$h" -gt "$w" ] && box=3000x4000
           convert "$src" -resize "${box}^" -gravity center -extent "$box" "${PLAIN[@]}" -quality 92 "$dst" ;;
    *)    echo "make-corpus: $name: unknown action '$action'" >&2; exit 4 ;;
  esac
}

mkdir -p "$OUT/large" "$OUT/assets"
while IFS=$'\t' read -r name pkg path how; do
  case $name in '#'* | '') continue ;; esac
  src=$WORK/root/$pkg/$path
  [ -f "$src" ] || { echo "make-corpus: $pkg has no $path" >&2; exit 4; }
  # shellcheck disable=SC2086 # the action and its arguments are words
  make_one "$name" "$src" $how
done < "$RECIPE_FILE"

# The watermark: a rounded white plate, a red dot and three dark bars (text without a font).
convert -size 120x40 xc:none \
  -fill 'rgba(255,255,255,0.55)' -stroke 'rgba(0,0,0,0.6)' -strokewidth 2 -draw 'roundrectangle 1,1 118,38 8,8' \
  -stroke none -fill 'rgba(200,30,30,0.75)' -draw 'circle 20,20 20,8' \
  -fill 'rgba(0,0,0,0.6)' -draw 'rectangle 40,10 108,15' -draw 'rectangle 40,19 96,23' -draw 'rectangle 40,27 102,30' \
  "${PLAIN[@]}" "PNG32:$OUT/assets/watermark.png"
# The border: 800x600, a 20 px opaque frame around a transparent centre.
convert -size 760x560 xc:none -bordercolor '#8b1a1a' -compose Copy -border 20 "${PLAIN[@]}" "PNG32:$OUT/assets/frame.png"

{ cat "$WORK/sources"; echo "recipe $RECIPE"; } > "$OUT/SOURCES.txt"
(cd "$OUT" && find . -type f ! -name 'MANIFEST.sha256*' -print0 | sort -z | xargs -0 sha256sum) > "$OUT/MANIFEST.sha256.part"
mv "$OUT/MANIFEST.sha256.part" "$OUT/MANIFEST.sha256"
echo "make-corpus: built $OUT"
summary
