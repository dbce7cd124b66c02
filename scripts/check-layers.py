#!/usr/bin/env python3
"""Checks that includes between the areas of src/ go downward only.

The order of the areas is read from the "Layer order" list of docs/architecture.md
(lowest first). An include '#include "area/..."' from a file of one area into an area
above it fails the check, naming the file and line, unless the pair is in the
allow-list (scripts/layers-allow.txt: one 'src/file included/header' per line).
Files in an area's ui/ folder belong to the user-interface storey, with the UI areas.
An allow-list line that no longer matches an include fails too, so the list only shrinks.
Areas of one storey (the UI areas' storey holds every ui/ folder) may include each other, but
never round in a cycle: a cycle fails, naming an include of each step. No allow-list covers it.

    check-layers.py [--root DIR]            check
    check-layers.py [--root DIR] --generate write today's upward includes as the allow-list
"""
import argparse
import os
import re
import sys

ORDER_ITEM = re.compile(r"^\d+\.\s+`([a-z0-9_]+)`")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z0-9_]+)/([^"]+)"')


def read_order(doc_path):
    """Returns {area: rank} from the numbered list under '## Layer order'."""
    order = {}
    in_section = False
    with open(doc_path, encoding="utf-8") as doc:
        for line in doc:
            if line.startswith("## "):
                in_section = line.strip() == "## Layer order"
                continue
            if in_section:
                match = ORDER_ITEM.match(line)
                if match:
                    area = match.group(1)
                    if area in order:
                        raise ValueError(f"{doc_path}: area '{area}' listed twice")
                    order[area] = len(order)
    if not order:
        raise ValueError(f"{doc_path}: no '## Layer order' list found")
    return order


def level_of(path_parts, order, ui_rank):
    """Rank of a file or include given as path parts below src/."""
    area = path_parts[0]
    if len(path_parts) > 2 and path_parts[1] == "ui":
        return ui_rank, area + "/ui"
    if area not in order:
        return None, area
    return order[area], area


def scan(src_dir, order, ui_rank, sideways=None):
    """Yields (file, line number, included path, problem) for every upward include. Includes
    between two different areas of the same storey go into `sideways`, {(from, to): (file,
    line, included path)} with the first include of each pair."""
    for dirpath, dirnames, filenames in os.walk(src_dir):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith((".h", ".cpp", ".hpp", ".cc")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src_dir).replace(os.sep, "/")
            parts = rel.split("/")
            if len(parts) < 2:
                continue
            own_rank, own_area = level_of(parts, order, ui_rank)
            with open(full, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match or not os.path.isdir(os.path.join(src_dir, match.group(1))):
                        continue
                    target = match.group(1) + "/" + match.group(2)
                    target_rank, target_area = level_of(target.split("/"), order, ui_rank)
                    if own_rank is None:
                        yield rel, number, target, f"area '{own_area}' is not in the layer order"
                    elif target_rank is None:
                        yield rel, number, target, f"area '{target_area}' is not in the layer order"
                    elif target_rank > own_rank:
                        yield rel, number, target, f"'{own_area}' includes '{target_area}', which lies above it"
                    elif target_rank == own_rank and target_area != own_area and sideways is not None:
                        sideways.setdefault((own_area, target_area), (rel, number, target))


def cycles(sideways):
    """The include cycles among the areas of one storey: for each group of areas that reach
    each other, one cycle through them as a list of (from, to) steps."""
    graph = {}
    for a, b in sideways:
        graph.setdefault(a, []).append(b)
        graph.setdefault(b, [])
    for targets in graph.values():
        targets.sort()
    # Tarjan's strongly connected components, iteratively.
    index = {}
    low = {}
    on_stack = set()
    stack = []
    groups = []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, 0)]
        while work:
            node, i = work.pop()
            if i == 0:
                index[node] = low[node] = counter
                counter += 1
                stack.append(node)
                on_stack.add(node)
            if i < len(graph[node]):
                work.append((node, i + 1))
                nxt = graph[node][i]
                if nxt not in index:
                    work.append((nxt, 0))
                elif nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
                continue
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
    found = []
    for group in groups:
        members = set(group)
        # A shortest way back to the group's first area from the step out of it.
        start = group[0]
        previous = {start: None}
        queue = [start]
        back = None
        while queue and back is None:
            node = queue.pop(0)
            for nxt in graph[node]:
                if nxt not in members:
                    continue
                if nxt == start:
                    back = node
                    break
                if nxt not in previous:
                    previous[nxt] = node
                    queue.append(nxt)
        path = [back]
        while previous[path[-1]] is not None:
            path.append(previous[path[-1]])
        path.reverse()
        path.append(start)
        found.append(list(zip(path, path[1:])))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--generate", action="store_true")
    args = parser.parse_args()

    doc = os.path.join(args.root, "docs", "architecture.md")
    allow_path = os.path.join(args.root, "scripts", "layers-allow.txt")
    try:
        order = read_order(doc)
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 2
    ui_rank = order.get("screen", len(order))
    sideways = {}
    found = list(scan(os.path.join(args.root, "src"), order, ui_rank, sideways))

    if args.generate:
        with open(allow_path, "w", encoding="utf-8") as out:
            out.write("# Upward includes between areas still to be removed (see docs/architecture.md,\n")
            out.write("# 'Layer order'). Generated by scripts/check-layers.py --generate; only shrink it.\n")
            for pair in sorted({f"src/{f} {t}" for f, _, t, _ in found}):
                out.write(pair + "\n")
        print(f"wrote {len(found)} upward includes to {allow_path}")
        return 0

    allowed = set()
    if os.path.exists(allow_path):
        with open(allow_path, encoding="utf-8") as allow:
            for line in allow:
                line = line.split("#", 1)[0].strip()
                if line:
                    allowed.add(" ".join(line.split()))
    failures = 0
    used = set()
    for rel, number, target, problem in found:
        key = f"src/{rel} {target}"
        if key in allowed:
            used.add(key)
            continue
        print(f"src/{rel}:{number}: #include \"{target}\": {problem}")
        failures += 1
    for stale in sorted(allowed - used):
        print(f"scripts/layers-allow.txt: '{stale}' no longer occurs; remove the line")
        failures += 1
    for cycle in cycles(sideways):
        names = " -> ".join([cycle[0][0]] + [b for _, b in cycle])
        print(f"include cycle between areas of one storey: {names}")
        for step in cycle:
            rel, number, target = sideways[step]
            print(f"  src/{rel}:{number}: #include \"{target}\"")
        failures += 1
    if failures:
        print(f"{failures} layer order problem(s)", file=sys.stderr)
        return 1
    print(f"layer order holds ({len(used)} allowed exceptions left)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
