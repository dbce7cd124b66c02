#!/usr/bin/env python3
"""The program's folder (build/bin) holds after the tests what it held before them.

The folder is the program's data root as scripts/run.sh starts it: a test that writes there (a
configuration, a backup, a dump) leaves what an operator would then find beside the shipped
profiles. ctest runs this twice around every other test:

    check_build_folder.py record BIN STATE      before the tests: what the folder holds now
    check_build_folder.py check BIN MANIFEST STATE
                                                after them: nothing new that the build's manifest
                                                does not name, and nothing that was there before
                                                changed or gone

The same idea for the home folder the tests run with (ctest gives every test the build's own
test-home as HOME):

    check_build_folder.py empty HOME            before the tests: the folder made empty (it is the
                                                suite's own, never a user's)
    check_build_folder.py left-empty HOME       after them: it is still empty

The manifest (build-folder-manifest.txt, written by CMake) has one line per program or file the
build makes in the folder: "program PATH" or "file PATH". A program or file the build did not make
this time (a build of some targets only) is not missed; only what is there is compared.

What the program's own use left in the folder before the tests (its backups, the script modules it
writes into a profile's scripts folder, a configuration saved at a close) is the user's: the check
compares it with what it was, and never asks for it to go.
"""
import json
import os
import shutil
import sys


def scan(folder):
    """{relative path: [kind, size, modification time in ns]} of everything below folder."""
    entries = {}
    for dirpath, dirnames, filenames in os.walk(folder):
        for name in dirnames + filenames:
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, folder).replace(os.sep, "/")
            info = os.lstat(full)
            if os.path.islink(full):
                kind = "link"
            elif os.path.isdir(full):
                kind = "dir"
            else:
                kind = "file"
            entries[rel] = [kind, info.st_size if kind == "file" else 0, info.st_mtime_ns if kind == "file" else 0]
    return entries


def read_manifest(path, folder):
    """The relative paths of the files the build makes in folder, and the folders that hold them."""
    files = set()
    root = os.path.realpath(folder)
    with open(path, encoding="utf-8") as manifest:
        for line in manifest:
            line = line.rstrip("\n")
            if not line:
                continue
            _, _, target = line.partition(" ")
            full = os.path.realpath(target)
            if os.path.commonpath([root, full]) != root:
                continue  # made elsewhere (a library's folder, a fuzz target's)
            files.add(os.path.relpath(full, root).replace(os.sep, "/"))
    folders = set()
    for rel in files:
        parent = os.path.dirname(rel)
        while parent:
            folders.add(parent)
            parent = os.path.dirname(parent)
    return files, folders


def record(folder, state):
    with open(state, "w", encoding="utf-8") as out:
        json.dump(scan(folder), out)
    print("recorded %s" % folder)
    return 0


def check(folder, manifest, state):
    files, folders = read_manifest(manifest, folder)
    try:
        with open(state, encoding="utf-8") as recorded:
            before = json.load(recorded)
    except (OSError, ValueError):
        before = {}
    now = scan(folder)

    problems = []
    reported = []
    kept = 0
    for rel in sorted(now):
        kind = now[rel][0]
        expected = rel in folders if kind == "dir" else rel in files
        if expected:
            continue
        if rel in before and before[rel][0] == kind:
            kept += 1  # there before the tests: compared below like everything recorded
            continue
        # One line for a whole folder the tests made, not one per file in it.
        if any(rel.startswith(top + "/") for top in reported):
            continue
        reported.append(rel)
        inside = ""
        if kind == "dir":
            count = sum(1 for other in now if other.startswith(rel + "/"))
            inside = " (%d entries inside)" % count
        problems.append("written by the tests, not made by the build: %s%s" % (rel, inside))
    for rel in sorted(before):
        kind = before[rel][0]
        if kind != "file":
            continue
        whose = "made by the build" if rel in files else "there before the tests"
        if rel not in now:
            problems.append("%s, gone after the tests: %s" % (whose, rel))
        elif now[rel] != before[rel]:
            problems.append("%s, changed by the tests: %s" % (whose, rel))

    if problems:
        print("%s does not hold after the tests what it held before them:" % folder)
        for line in problems:
            print("  " + line)
        print("Every test writes under a data root of its own (testutil::TempDataRoot): the test that wrote"
              " there is at fault, not the folder.")
        return 1
    note = ""
    if kept:
        note = "; %d entries the build does not make (the program's own use) left as they were" % kept
    print("%s holds what it held before the tests (%d entries%s)" % (folder, len(now), note))
    return 0


def empty(folder):
    if os.path.isdir(folder) and not os.path.islink(folder):
        shutil.rmtree(folder)
    elif os.path.lexists(folder):
        os.remove(folder)
    os.makedirs(folder)
    print("made %s empty" % folder)
    return 0


def left_empty(folder):
    now = scan(folder) if os.path.isdir(folder) else {}
    if not now:
        print("%s is empty after the tests" % folder)
        return 0
    print("The tests' home folder %s holds after the tests what a test wrote there:" % folder)
    for rel in sorted(now):
        if "/" not in rel:
            count = sum(1 for other in now if other.startswith(rel + "/"))
            print("  %s%s" % (rel, " (%d entries inside)" % count if now[rel][0] == "dir" else ""))
    print("Every test keeps its settings and files in its own temporary folder (tests/support/testmain.cpp).")
    return 1


def main(argv):
    if len(argv) == 3 and argv[1] == "empty":
        return empty(argv[2])
    if len(argv) == 3 and argv[1] == "left-empty":
        return left_empty(argv[2])
    if len(argv) == 4 and argv[1] == "record":
        return record(argv[2], argv[3])
    if len(argv) == 5 and argv[1] == "check":
        return check(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
