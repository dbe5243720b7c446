#!/bin/bash
# run-jobs.sh CORPUS_DIR [ROUNDS]
#
# Jobs A and B (bench/peers/common.sh) on the main set of the corpus (40 pictures) and Job A
# on its large set (8 x 12 MP), quality 100, 2 cores: mevobatch-cli (mevo.sh) against
# Pillow, ImageMagick with and without the jpeg:size hint, on the large set vips in
# processes, and the decode-plus-encode floor of the same pictures (floor.sh).
# The corpus comes from bench/corpus/make-corpus.sh CORPUS_DIR.
#
# Every tool runs once first and its output is checked by check_outputs.py (that run is
# the warm-up), so no time is quoted for a run that skipped work. Then ROUNDS rounds
# (default 5), each one hyperfine call that times every command once, one after the
# other: a load that comes and goes on a shared machine then hits all commands of a round
# alike. summarise.py gives each command's median and range and mevo's paired ratio to it:
# the median, minimum and maximum over the rounds of mevo's time divided by the command's
# time in the same round. Hyperfine's JSON files stay in $RESULTS (default: a new
# temporary folder). MEVOBATCH_CLI names the program (default build/release).
set -euo pipefail
export PATH="/usr/bin:/bin:$PATH"
HERE=$(cd "$(dirname "$0")" && pwd)
PEERS=$(cd "$HERE/../peers" && pwd)
C=$(cd "${1:?usage: run-jobs.sh CORPUS_DIR [ROUNDS]}" && pwd)
ROUNDS=${2:-5}
[ -f "$C/assets/frame.png" ] || { echo "run-jobs: $C is no corpus; build one with bench/corpus/make-corpus.sh $C" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "run-jobs: hyperfine is missing (scripts/install-deps)" >&2; exit 2; }
RESULTS=${RESULTS:-$(mktemp -d)}
mkdir -p "$RESULTS"
rm -f "$RESULTS"/*.json
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
Q=100
CORES=2

command_of() { # tool set -> the command line, arguments quoted for hyperfine
  local in=$C
  [ "$2" = large ] && in=$C/large
  case $1 in
    mevo) printf '%q ' "$HERE/mevo.sh" ;;
    floor) printf '%q %q %q %q' "$HERE/floor.sh" "$WORK/floor-$2" "$Q" "$CORES"; return ;;
    *) printf '%q ' "$PEERS/$1.sh" ;;
  esac
  printf '%q %q %q %q %q %q' "$JOB" "$Q" "$CORES" "$in" "$OUT_DIR" "$C/assets"
}

one_job() { # set job tools...
  local set=$1 in=$C cmds=() t
  JOB=$2
  shift 2
  [ "$set" = large ] && in=$C/large
  [ -d "$WORK/floor-$set" ] || "$HERE/floor.sh" --prepare "$in" "$WORK/floor-$set"
  for t in "$@" floor; do
    OUT_DIR=$WORK/out/$set-$JOB-$t
    rm -rf "$OUT_DIR"
    eval "$(command_of "$t" "$set")" >/dev/null 2>"$WORK/err" || { echo "run-jobs: $t failed on $set job $JOB:" >&2; tail -3 "$WORK/err" >&2; exit 1; }
    if [ "$t" != floor ] && ! python3 "$PEERS/check_outputs.py" "$JOB" "$in" "$OUT_DIR" > "$WORK/check" 2>&1; then
      echo "run-jobs: $t failed the output check on $set job $JOB:" >&2; tail -3 "$WORK/check" >&2; exit 1
    fi
    cmds+=(-n "$t" --prepare "rm -rf $(printf '%q' "$OUT_DIR")" "$(command_of "$t" "$set")")
  done
  for ((r = 1; r <= ROUNDS; r++)); do
    hyperfine -N --style none -r 1 --export-json "$RESULTS/$set-$JOB-$r.json" "${cmds[@]}" >/dev/null
  done
}

one_job main A mevo pillow im im-hint
one_job main B mevo pillow im im-hint
one_job large A mevo vips-procs pillow

python3 "$HERE/summarise.py" "$RESULTS"
echo "hyperfine results: $RESULTS" >&2
