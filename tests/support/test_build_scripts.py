#!/usr/bin/env python3
"""The scripts that build (scripts/run.sh, scripts/test.sh, scripts/bench.sh) share one build: each
one's call of scripts/build.sh, in any order on one build folder, leaves the compile commands of the
first, so a newcomer who runs the program and then the tests pays one build, not two. Warnings stay
errors in every one of them, as in CI.

Each script's call is read from the script itself. The calls run for real on fresh folders in a
temporary place, with a cmake in front of the real one on the search path that configures as the
real one does and builds nothing (a configure takes seconds, a build half an hour on two cores).

Usage: test_build_scripts.py PROJECT_ROOT
"""
import json
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPTS = ("run.sh", "test.sh", "bench.sh")
CALL = re.compile(r"^\s*bash scripts/build\.sh(.*)$", re.M)


def build_call(script):
    """The arguments the script gives scripts/build.sh (it calls it once)."""
    with open(os.path.join(ROOT, "scripts", script), encoding="utf-8") as f:
        calls = CALL.findall(f.read())
    assert len(calls) == 1, "%s calls scripts/build.sh %d times" % (script, len(calls))
    return shlex.split(calls[0].split("#")[0])


class BuildScriptsShareOneBuild(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kestrin-build-scripts-")
        self.addCleanup(shutil.rmtree, self.work, True)
        real = shutil.which("cmake")
        self.assertIsNotNone(real, "no cmake on the search path")
        tools = os.path.join(self.work, "tools")
        os.makedirs(tools)
        fake = os.path.join(tools, "cmake")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do [ "$a" = "--build" ] && exit 0; done\nexec %s "$@"\n'
                    % shlex.quote(real))
        os.chmod(fake, os.stat(fake).st_mode | stat.S_IXUSR)
        self.env = dict(os.environ)
        self.env["PATH"] = tools + os.pathsep + self.env.get("PATH", "")
        for name in ("KESTRIN_BUILD_TYPE", "KESTRIN_JOBS"):
            self.env.pop(name, None)

    def build(self, folder, script):
        env = dict(self.env, KESTRIN_BUILD_DIR=folder)
        r = subprocess.run(["bash", os.path.join(ROOT, "scripts", "build.sh"), *build_call(script)], env=env,
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, "%s's build call failed:\n%s%s" % (script, r.stdout, r.stderr))
        with open(os.path.join(folder, "compile_commands.json"), encoding="utf-8") as f:
            commands = {(c["file"], c["command"]) for c in json.load(f)}
        with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as f:
            werror = re.search(r"^KESTRIN_WERROR:BOOL=(\w+)$", f.read(), re.M)
        return commands, werror.group(1) if werror else None

    def test_every_order_keeps_the_first_scripts_compile_commands(self):
        for first in SCRIPTS:
            with self.subTest(first=first):
                folder = os.path.join(self.work, "after-" + first)
                commands, werror = self.build(folder, first)
                self.assertTrue(commands)
                self.assertEqual(werror, "ON", "%s builds with warnings as mere warnings" % first)
                for then in SCRIPTS:
                    again, werror = self.build(folder, then)
                    self.assertEqual(werror, "ON", "%s after %s" % (then, first))
                    changed = sorted(f for f, c in again ^ commands)
                    self.assertFalse(changed, "%s after %s compiles again: %s ..." % (then, first, changed[:3]))


if __name__ == "__main__":
    unittest.main()
