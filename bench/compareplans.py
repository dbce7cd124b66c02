#!/usr/bin/env python3
"""Compares two plan dumps of bench_planner (KESTRIN_PLAN_DUMP) number by number.

Usage: compareplans.py <before-folder> <after-folder> [relative tolerance, default 1e-9]
A number differs when |a - b| > tol * max(1, |a|, |b|) (an absolute floor of tol for values near
zero). Exits 1 when any plan differs or a file is missing.
"""
import os
import sys


def main():
    before, after = sys.argv[1], sys.argv[2]
    tol = float(sys.argv[3]) if len(sys.argv) > 3 else 1e-9
    bad = 0
    for name in sorted(os.listdir(before)):
        a_path, b_path = os.path.join(before, name), os.path.join(after, name)
        if not os.path.exists(b_path):
            print(f"{name}: missing after")
            bad += 1
            continue
        with open(a_path) as fa, open(b_path) as fb:
            la, lb = fa.read().split("\n"), fb.read().split("\n")
        if len(la) != len(lb):
            print(f"{name}: {len(la)} lines before, {len(lb)} after")
            bad += 1
        worst = 0.0
        diffs = 0
        for n, (x, y) in enumerate(zip(la, lb)):
            xs, ys = x.split(), y.split()
            if len(xs) != len(ys):
                diffs += 1
                continue
            for u, v in zip(xs, ys):
                try:
                    fu, fv = float(u), float(v)
                except ValueError:
                    if u != v:
                        diffs += 1
                    continue
                rel = abs(fu - fv) / max(1.0, abs(fu), abs(fv))
                worst = max(worst, rel)
                if rel > tol:
                    if diffs < 5:
                        print(f"{name}:{n + 1}: {u} vs {v}")
                    diffs += 1
        print(f"{name}: {len(la) - 1} lines, {diffs} differing numbers, largest relative difference {worst:.3g}")
        bad += diffs > 0
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
