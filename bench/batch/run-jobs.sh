#!/bin/bash
# run-jobs.sh CORPUS_DIR [ROUNDS]
#
# Jobs A and B of ../shared/bench/README.md on the main set (40 pictures) and Job A on the
# large set (8 x 12 MP), quality 100, 2 cores: mevobatch-cli against Pillow, ImageMagick
# (plain and with the jpeg:size hint) and, on the large set, vips in two processes.
#
# Every tool runs once first and its output is checked by check_outputs.py (that run is
# the warm-up), so no time is quoted for a run that skipped work. Then ROUNDS rounds
# (default 5), each one hyperfine call that times every tool once, one after the other: a
# load that comes and goes on a shared machine then hits all tools of a round alike. The
# table gives each tool's median and range, and mevo's paired ratio to it (the median,
# min and max over the rounds of mevo's time / the tool's time in the same round), and
# mevo against the decode-plus-encode limit. Hyperfine's JSON files stay in $RESULTS
# (default: a fresh temporary folder).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
SHARED=${MEVO_SHARED_BENCH:-$REPO/../shared/bench}
C=$(cd "${1:?usage: run-jobs.sh CORPUS_DIR [ROUNDS]}" && pwd)
ROUNDS=${2:-5}
RESULTS=${RESULTS:-$(mktemp -d)}
mkdir -p "$RESULTS"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
export PATH="/usr/bin:/bin:$PATH"
Q=100; CORES=2

tool() { # name -> command
  case $1 in
    mevo) echo "$HERE/mevo.sh" ;;
    vips-procs) echo "env VIPS_MODE=procs $SHARED/peers/vips.sh" ;;
    *) echo "$SHARED/peers/$1.sh" ;;
  esac
}

one_job() { # set job tools...
  local set=$1 job=$2; shift 2
  local in=$C; [ "$set" = large ] && in=$C/large
  local cmds=()
  for t in "$@"; do
    local o=$OUT/$set-$job-$t
    rm -rf "$o"
    $(tool "$t") "$job" $Q $CORES "$in" "$o" "$C/assets" >/dev/null 2>&1 || true
    if ! python3 "$SHARED/check_outputs.py" "$job" "$in" "$o" >"$o.check" 2>&1; then
      echo "run-jobs: $t failed the output check for $set job $job:" >&2; tail -3 "$o.check" >&2; exit 1
    fi
    cmds+=(-n "$t" --prepare "rm -rf $o" "$(tool "$t") $job $Q $CORES $in $o $C/assets")
  done
  for ((r = 1; r <= ROUNDS; r++)); do
    hyperfine -N --style none -r 1 --export-json "$RESULTS/$set-$job-$r.json" "${cmds[@]}" >/dev/null
  done
}

one_job main A mevo pillow im im-hint
one_job main B mevo pillow im im-hint
one_job large A mevo vips-procs pillow

python3 "$HERE/summarise.py" "$RESULTS"
echo "hyperfine results: $RESULTS" >&2
