"""summarise.py RESULTS_DIR: one table from the hyperfine JSON files of run-jobs.sh.

The files are SET-JOB-ROUND.json, each holding one time per tool. For every set and job
the table gives each tool's median and range of wall times over the rounds and mevo's
paired ratio to it (median, min and max over the rounds of mevo's time divided by the
tool's time in the same round), then mevo against the decode-plus-encode limit of
../shared/bench/README.md (64 ms a picture a core on the main set, 38 on the large set;
2 cores)."""
import glob
import json
import os
import statistics
import sys
from collections import defaultdict

LIMIT_MS = {"main": 64.0, "large": 38.0}
PICTURES = {"main": 40, "large": 8}
CORES = 2


def main(folder):
    runs = defaultdict(list)  # (set, job) -> [ {tool: seconds} per round ]
    for path in sorted(glob.glob(os.path.join(folder, "*-*-*.json"))):
        set_, job, _ = os.path.basename(path)[:-5].split("-")
        results = json.load(open(path))["results"]
        runs[(set_, job)].append({r["command"]: r["times"][0] for r in results})
    print("| set | job | tool | median s | min-max s | mevo / tool, paired (min-max) |")
    print("|---|---|---|---|---|---|")
    for (set_, job) in sorted(runs, key=lambda k: (k[0] != "main", k[1], k[0])):
        rounds = runs[(set_, job)]
        for name in rounds[0]:
            times = [r[name] for r in rounds]
            ratio = ""
            if name != "mevo":
                pairs = [r["mevo"] / r[name] for r in rounds]
                ratio = f"{statistics.median(pairs):.2f} ({min(pairs):.2f}-{max(pairs):.2f})"
            print(f"| {set_} | {job} | {name} | {statistics.median(times):.3f} | {min(times):.3f}-{max(times):.3f} | {ratio} |")
        limit = PICTURES[set_] * LIMIT_MS[set_] / 1000 / CORES
        mevo = statistics.median(r["mevo"] for r in rounds)
        print(f"| {set_} | {job} | limit (decode+encode, 2 cores) | {limit:.3f} | | {mevo / limit:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1])
