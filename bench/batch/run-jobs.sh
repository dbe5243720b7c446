#!/bin/bash
# run-jobs.sh CORPUS_DIR [RUNS]
#
# Jobs A and B of ../shared/bench/README.md on the main set (40 pictures) and Job A on the
# large set (8 x 12 MP), at 2 cores, timed by hyperfine in one run per job: mevobatch-cli
# against Pillow, ImageMagick (plain and with the jpeg:size hint) and, on the large set,
# vips in two processes. Every tool's output is checked by check_outputs.py first, so no
# time is quoted for a run that skipped work. Prints one table with the wall-time ratios
# of mevobatch-cli to each peer and to the decode-plus-encode limit, and keeps the
# hyperfine JSON files in $RESULTS (default: a fresh temporary folder).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
SHARED=${MEVO_SHARED_BENCH:-$REPO/../shared/bench}
C=$(cd "${1:?usage: run-jobs.sh CORPUS_DIR [RUNS]}" && pwd)
RUNS=${2:-5}
RESULTS=${RESULTS:-$(mktemp -d)}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
export PATH="/usr/bin:/bin:$PATH"
Q=100; CORES=2

tool() { # name -> script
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
  hyperfine -N --style basic -w 1 -r "$RUNS" --export-json "$RESULTS/$set-$job.json" "${cmds[@]}" >&2
}

one_job main A mevo pillow im im-hint
one_job main B mevo pillow im im-hint
one_job large A mevo vips-procs pillow

python3 "$HERE/summarise.py" "$RESULTS"/main-A.json "$RESULTS"/main-B.json "$RESULTS"/large-A.json
echo "hyperfine results: $RESULTS" >&2
