#!/bin/bash
# memory.sh CORPUS_DIR      (the corpus of bench/corpus/make-corpus.sh)
#
# Peak resident memory (GNU time, the largest RSS of the process) of mevobatch-cli with 2
# jobs on the main set, Jobs A and B, and on the main set listed twice and four times over
# (through symbolic-link folders, as the list refuses the same path twice): the peak must
# stay flat as the number of pictures grows.
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH"
HERE=$(cd "$(dirname "$0")" && pwd)
C=$(cd "${1:?usage: memory.sh CORPUS_DIR}" && pwd)
[ -f "$C/assets/frame.png" ] || { echo "memory.sh: $C is no corpus; build one with bench/corpus/make-corpus.sh $C" >&2; exit 2; }
W=$(mktemp -d); trap 'rm -rf "$W"' EXIT
for i in 1 2 3 4; do ln -s "$C" "$W/copy$i"; done
peak() { # label job folders...
  local label=$1 job=$2; shift 2
  /usr/bin/time -o "$W/time-$label" -f '%M' "$HERE/mevo.sh" "$job" 100 2 "$@" "$W/out-$label" "$C/assets" >/dev/null 2>&1 || true
  printf '%s\tjob %s\t%d pictures\tpeak %d MiB\n' "$label" "$job" "$(ls "$W/out-$label" | wc -l)" \
    "$(( $(tail -1 "$W/time-$label") / 1024 ))"
}
# mevo.sh takes one input folder; a folder of links stands for several.
mk() { local d=$W/in-$1; mkdir -p "$d"; shift; for f in "$@"; do ln -s "$f" "$d/$(basename "$(dirname "$f")")-$(basename "$f")"; done; echo "$d"; }
pics() { find -L "$C" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.png' -o -iname '*.gif' -o -iname '*.bmp' \) | sort; }
one=$(mk 1 $(pics | sed "s|^$C|$W/copy1|"))
two=$(mk 2 $(pics | sed "s|^$C|$W/copy1|") $(pics | sed "s|^$C|$W/copy2|"))
four=$(mk 4 $(for i in 1 2 3 4; do pics | sed "s|^$C|$W/copy$i|"; done))
peak main-A A "$one"
peak main-B B "$one"
peak 2x-main-A A "$two"
peak 4x-main-A A "$four"
