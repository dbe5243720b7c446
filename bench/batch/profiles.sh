#!/bin/bash
# profiles.sh CORPUS_DIR [RUNS]     (the corpus of bench/corpus/make-corpus.sh)
#
# Several output profiles in one run of mevobatch-cli against one run per profile, with the
# three example profiles ("主图 800 方图白底", "详情图 宽750", "缩略图 220") over the corpus's
# main set (hyperfine, 2 jobs), and the peak resident memory (GNU time) of one run of the
# three profiles over 1,000 pictures (the main set listed again and again through folders of
# symbolic links, as the list refuses the same path twice).
# Outputs that break their profile's rules make the CLI exit 1: hyperfine is told to go on.
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH"
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
C=$(cd "${1:?usage: profiles.sh CORPUS_DIR [RUNS]}" && pwd)
RUNS=${2:-5}
CLI=${MEVOBATCH_CLI:-$REPO/build/release/src/cli/mevobatch-cli}
[ -x "$CLI" ] || { echo "profiles.sh: no $CLI (scripts/test builds it, or set MEVOBATCH_CLI)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "profiles.sh: hyperfine is needed (scripts/install-deps --bench)" >&2; exit 2; }

W=$(mktemp -d); trap 'rm -rf "$W"' EXIT
# A private settings file and program folder; the examples are copied in on the first run.
export XDG_CONFIG_HOME=$W/config MEVOBATCH_HOME=$W/home
"$CLI" --list-profiles >/dev/null

IN=$W/in; mkdir -p "$IN"
find -L "$C" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.png' -o -iname '*.gif' -o -iname '*.bmp' \) \
  -exec ln -s {} "$IN/" \;
N=$(ls "$IN" | wc -l)
P1="主图 800 方图白底" P2="详情图 宽750" P3="缩略图 220"
run() { printf '%q ' "$CLI" --quiet -j 2 "$@"; }
one() { run --profile "$1" -o "$W/out" "$IN"; }

echo "== $N pictures: two profiles in one run against two runs"
hyperfine -i -N --warmup 1 --runs "$RUNS" --prepare "rm -rf $W/out" \
  -n "one run, 2 profiles" "$(run --profile "$P1" --profile "$P2" -o "$W/out" "$IN")" \
  -n "2 runs, 1 profile each" "bash -c '$(one "$P1"); $(one "$P2")'" 2>&1 | grep -v '^ *Warning'
echo "== $N pictures: three profiles in one run against three runs"
hyperfine -i -N --warmup 1 --runs "$RUNS" --prepare "rm -rf $W/out" \
  -n "one run, 3 profiles" "$(run --profile "$P1" --profile "$P2" --profile "$P3" -o "$W/out" "$IN")" \
  -n "3 runs, 1 profile each" "bash -c '$(one "$P1"); $(one "$P2"); $(one "$P3")'" 2>&1 | grep -v '^ *Warning'

# 1,000 pictures: as many folders of links as it takes, each a subfolder of one folder
# taken with -r (so each copy keeps its own output names; a folder reached twice through
# links is taken once, so each copy is a folder of its own).
BIG=$W/big; mkdir -p "$BIG"
copies=$(( (1000 + N - 1) / N ))
for i in $(seq -w 1 "$copies"); do mkdir "$BIG/copy$i"; cp -P "$IN"/* "$BIG/copy$i/"; done
rm -rf "$W/out"
/usr/bin/time -o "$W/time" -f '%M %e' "$CLI" --quiet -j 2 -r --profile "$P1" --profile "$P2" --profile "$P3" \
  -o "$W/out" "$BIG" >/dev/null 2>&1 || true
read -r kib secs < <(tail -1 "$W/time")
echo "== $(( copies * N )) pictures x 3 profiles in one run: $(find "$W/out" -type f -name '*.jpg' | wc -l) outputs," \
  "peak $(( kib / 1024 )) MiB, ${secs} s"
