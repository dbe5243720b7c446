"""summarise.py RESULT.json ...: one table from hyperfine's JSON exports of run-jobs.sh.

For each file (named SET-JOB.json) prints every command's median and min-max wall time and
the ratio of mevo's median to each peer's median, then mevo against the decode-plus-encode
limit of ../shared/bench/README.md (64 ms a picture a core on the main set, 38 on the large
set, 2 cores)."""
import json
import os
import statistics
import sys

LIMIT_MS = {"main": 64.0, "large": 38.0}
PICTURES = {"main": 40, "large": 8}
CORES = 2


def main(paths):
    print("| set | job | tool | median s | min-max s | mevo / tool |")
    print("|---|---|---|---|---|---|")
    for path in paths:
        set_, job = os.path.basename(path)[:-5].split("-")
        results = json.load(open(path))["results"]
        med = {r["command"]: statistics.median(r["times"]) for r in results}
        mevo = med["mevo"]
        for r in results:
            name = r["command"]
            ratio = "" if name == "mevo" else f"{mevo / med[name]:.2f}"
            print(f"| {set_} | {job} | {name} | {med[name]:.3f} | {min(r['times']):.3f}-{max(r['times']):.3f} | {ratio} |")
        limit = PICTURES[set_] * LIMIT_MS[set_] / 1000 / CORES
        print(f"| {set_} | {job} | limit (decode+encode) | {limit:.3f} | | {mevo / limit:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1:])
