"""summarise.py RESULTS_DIR: one table from the hyperfine JSON files of run-jobs.sh.

The files are SET-JOB-ROUND.json, each holding one time per command of that round. For
every set and job the table gives each command's median and range of wall times over the
rounds and mevo's paired ratio to it: the median, minimum and maximum over the rounds of
mevo's time divided by the command's time in the same round. The row "floor" is the
decode-plus-encode floor of the same pictures (floor.sh), timed in the same rounds, so
"mevo / floor" says how far above the bare codec work mevo is on this machine today.
"""
import glob
import json
import os
import statistics
import sys
from collections import defaultdict


def main(folder):
    runs = defaultdict(list)  # (set, job) -> [{command: seconds} per round]
    for path in sorted(glob.glob(os.path.join(folder, "*-*-*.json"))):
        set_, job, _ = os.path.basename(path)[:-5].split("-")
        results = json.load(open(path))["results"]
        runs[(set_, job)].append({r["command"]: r["times"][0] for r in results})
    if not runs:
        sys.exit(f"no hyperfine results in {folder}")
    print("| set | job | command | median s | min-max s | mevo / command, paired (min-max) |")
    print("|---|---|---|---|---|---|")
    for set_, job in sorted(runs, key=lambda k: (k[0] != "main", k[1])):
        rounds = runs[(set_, job)]
        for name in rounds[0]:
            times = [r[name] for r in rounds]
            ratio = ""
            if name != "mevo":
                pairs = [r["mevo"] / r[name] for r in rounds]
                ratio = f"{statistics.median(pairs):.2f} ({min(pairs):.2f}-{max(pairs):.2f})"
            label = "floor (decode + encode)" if name == "floor" else name
            print(f"| {set_} | {job} | {label} | {statistics.median(times):.3f} "
                  f"| {min(times):.3f}-{max(times):.3f} | {ratio} |")
    print(f"\nrounds: {len(next(iter(runs.values())))}; quality 100, 2 cores.")


if __name__ == "__main__":
    main(sys.argv[1])
