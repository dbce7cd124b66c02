#!/usr/bin/env python3
"""Sums a compile-time log (scripts/compile-times.sh) by target, largest first.

The target of an object is the CMake folder it was written to (<name>.dir); precompiled headers
and unity batches are counted with their target and also shown apart."""
import collections
import re
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: compile-times.py <log>")
    totals = collections.Counter()
    pch = collections.Counter()
    counts = collections.Counter()
    with open(sys.argv[1], encoding="utf-8") as log:
        for line in log:
            parts = line.split(maxsplit=2)
            if len(parts) != 3:
                continue  # a "Command exited with non-zero status" line
            try:
                seconds = float(parts[0]) + float(parts[1])
            except ValueError:
                continue
            match = re.search(r"([^/]+)\.dir/", parts[2])
            target = match.group(1) if match else "other"
            totals[target] += seconds
            counts[target] += 1
            if "cmake_pch" in parts[2]:
                pch[target] += seconds
    grand = sum(totals.values())
    print(f"{'target':40} {'CPU s':>9} {'compiles':>9} {'of it pch':>10}")
    for target, seconds in totals.most_common():
        print(f"{target:40} {seconds:9.1f} {counts[target]:9d} {pch[target]:10.1f}")
    tests = sum(s for t, s in totals.items() if t.startswith("test_"))
    print(f"{'total':40} {grand:9.1f}")
    print(f"{'of which test_* programs':40} {tests:9.1f}")


if __name__ == "__main__":
    main()
