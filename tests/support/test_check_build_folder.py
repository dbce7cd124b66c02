#!/usr/bin/env python3
"""Runs tests/support/check_build_folder.py on small program folders in a temporary folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "check_build_folder.py")


class CheckBuildFolder(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work, True)
        self.bin = os.path.join(self.work, "bin")
        self.state = os.path.join(self.work, "before.json")
        self.manifest = os.path.join(self.work, "manifest.txt")
        made = {
            "kestrin": "program",
            "profiles/Template_mill/config.xml": "file",
            "profiles/Template_mill/scripts/m6.py": "file",
            "python/defaultScripts/___INIT.py": "file",
        }
        with open(self.manifest, "w") as out:
            for rel, kind in made.items():
                full = os.path.join(self.bin, rel)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(rel)
                out.write("%s %s\n" % (kind, full))
            # Made outside the folder: not the folder's business.
            out.write("program %s\n" % os.path.join(self.work, "elsewhere", "fuzz_target"))

    def write(self, rel, text="x"):
        full = os.path.join(self.bin, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def run_script(self, *args):
        result = subprocess.run([sys.executable, CHECK, *args], capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout

    def record(self):
        code, _ = self.run_script("record", self.bin, self.state)
        self.assertEqual(code, 0)

    def check(self):
        return self.run_script("check", self.bin, self.manifest, self.state)

    def test_the_folder_as_built_passes(self):
        self.record()
        code, out = self.check()
        self.assertEqual(code, 0, out)

    def test_a_program_or_file_not_built_this_time_is_not_missed(self):
        os.remove(os.path.join(self.bin, "kestrin"))
        shutil.rmtree(os.path.join(self.bin, "python"))
        self.record()
        code, out = self.check()
        self.assertEqual(code, 0, out)

    def test_what_the_tests_wrote_is_named_once_per_folder(self):
        self.record()
        self.write("profiles/config.xml")
        self.write("backup/20261218013440.hnprof")
        self.write("backup/20261218013442.hnprof")
        os.makedirs(os.path.join(self.bin, "dbg"))
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn("written by the tests, not made by the build: backup (2 entries inside)", out)
        self.assertIn("written by the tests, not made by the build: dbg (0 entries inside)", out)
        self.assertIn("written by the tests, not made by the build: profiles/config.xml", out)
        self.assertNotIn("20261218013440", out)

    def test_what_the_programs_own_use_left_before_the_tests_is_kept_and_compared(self):
        # A start, use and close of the program from the folder leaves a backup per close and the
        # script modules in the profile's scripts folder; they belong to the user.
        self.write("backup/Template_mill/20261218013440.hnprof", "first close")
        self.write("profiles/Template_mill/scripts/___INIT.py", "modules")
        self.write("profiles/Template_mill/config.xml", "saved at the close")
        self.record()
        code, out = self.check()
        self.assertEqual(code, 0, out)
        self.assertIn("4 entries the build does not make", out)  # two folders, two files
        self.assertNotIn("remove", out.lower())

        # Tests that add a backup beside the user's, change one of the user's files and remove
        # another are named; the user's own files are never asked to go.
        self.write("backup/Template_mill/20261218013442.hnprof", "written by a test")
        self.write("profiles/Template_mill/scripts/___INIT.py", "changed")
        os.remove(os.path.join(self.bin, "backup/Template_mill/20261218013440.hnprof"))
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn("written by the tests, not made by the build: backup/Template_mill/20261218013442.hnprof", out)
        self.assertIn("there before the tests, changed by the tests: profiles/Template_mill/scripts/___INIT.py", out)
        self.assertIn("there before the tests, gone after the tests: backup/Template_mill/20261218013440.hnprof",
                      out)
        self.assertNotIn("remove", out.lower())

    def test_a_shipped_file_changed_or_removed_fails(self):
        self.record()
        path = os.path.join(self.bin, "profiles/Template_mill/config.xml")
        with open(path, "a") as f:
            f.write("<changed/>")
        os.remove(os.path.join(self.bin, "profiles/Template_mill/scripts/m6.py"))
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn("made by the build, changed by the tests: profiles/Template_mill/config.xml", out)
        self.assertIn("made by the build, gone after the tests: profiles/Template_mill/scripts/m6.py", out)

    def test_a_file_in_place_of_a_folder_is_no_folder(self):
        self.record()
        self.write("screens")
        code, out = self.check()
        self.assertEqual(code, 1, out)
        self.assertIn("written by the tests, not made by the build: screens", out)


class CheckHome(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work, True)
        self.home = os.path.join(self.work, "test-home")

    def run_script(self, *args):
        result = subprocess.run([sys.executable, CHECK, *args], capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout

    def test_an_empty_home_passes_and_what_a_test_wrote_is_named(self):
        os.makedirs(os.path.join(self.home, ".config", "old"))  # a previous run's
        self.assertEqual(self.run_script("empty", self.home)[0], 0)
        self.assertEqual(os.listdir(self.home), [])
        code, out = self.run_script("left-empty", self.home)
        self.assertEqual(code, 0, out)
        for rel in (".config/Unknown Organization/test_editors_ui.conf", ".cache/openbox/openbox.log"):
            full = os.path.join(self.home, rel)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write("x")
        code, out = self.run_script("left-empty", self.home)
        self.assertEqual(code, 1, out)
        self.assertIn("  .cache (2 entries inside)", out)
        self.assertIn("  .config (2 entries inside)", out)


if __name__ == "__main__":
    unittest.main()
