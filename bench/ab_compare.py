#!/usr/bin/env python3
"""Compares two builds of one benchmark program in one run.

    bench/ab_compare.py OLD_BINARY NEW_BINARY SCENARIO... [--rounds N]

Runs every scenario of both programs in turns (old, new, new, old, ...), so
that a busy machine weighs on both alike, and prints each figure line with
every number as the median of the old runs, the median of the new runs and
their ratio new / old.
"""

import argparse
import re
import statistics
import subprocess
import sys

NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def figures(binary, scenario):
    out = subprocess.run([binary, scenario], capture_output=True, text=True, check=False).stdout
    # The figure line; the child's memory line follows it.
    lines = [l for l in out.splitlines() if l.strip() and "process peak RSS" not in l]
    if not lines:
        sys.exit(f"{binary} {scenario}: no figures")
    return lines[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("scenarios", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    for scenario in args.scenarios:
        runs = {"old": [], "new": []}
        for r in range(args.rounds):
            order = ("old", "new") if r % 2 == 0 else ("new", "old")
            for which in order:
                runs[which].append(figures(getattr(args, which), scenario))
        template = NUMBER.split(runs["old"][0])
        old = [[float(x) for x in NUMBER.findall(l)] for l in runs["old"]]
        new = [[float(x) for x in NUMBER.findall(l)] for l in runs["new"]]
        if any(len(v) != len(old[0]) for v in old + new):
            sys.exit(f"{scenario}: the figure lines differ in shape")
        parts = [template[0]]
        for i in range(len(old[0])):
            a = statistics.median(v[i] for v in old)
            b = statistics.median(v[i] for v in new)
            if a == b:
                parts.append(f"{a:g}")
            else:
                ratio = f" x{b / a:.2f}" if a else ""
                parts.append(f"[{a:g} -> {b:g}{ratio}]")
            parts.append(template[i + 1])
        print(f"{scenario} ({args.rounds} rounds each): {''.join(parts)}", flush=True)


if __name__ == "__main__":
    main()
