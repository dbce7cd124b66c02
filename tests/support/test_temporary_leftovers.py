#!/usr/bin/env python3
"""A test program fails when its tests leave something in its temporary folder, and names it."""
import os
import subprocess
import sys
import unittest

PROGRAM = sys.argv.pop(1)
FILTER = "--gtest_filter=BoundedFile.ReasonsForTheOperator"


def run(extra):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("KESTRIN_TEST_LEAVE_TEMPORARY", None)
    env.update(extra)
    return subprocess.run([PROGRAM, FILTER], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True, timeout=240)


class TemporaryLeftovers(unittest.TestCase):
    def test_passing_tests_that_leave_nothing_pass(self):
        done = run({})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("The temporary folder holds", done.stderr)

    def test_a_leftover_fails_the_program_though_every_test_passed(self):
        done = run({"KESTRIN_TEST_LEAVE_TEMPORARY": "forgotten.settings"})
        self.assertIn("[  PASSED  ] 1 test", done.stdout)
        self.assertNotEqual(done.returncode, 0, done.stderr)
        self.assertIn("forgotten.settings", done.stderr)


if __name__ == "__main__":
    unittest.main()
